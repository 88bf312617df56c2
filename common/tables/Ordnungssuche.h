// Lookups through the program's orders (index files) of an open table.
//
// A lookup that decides whether a save may go on (is this exam number, contract number or name
// taken already?) needs its order: an order whose index file is missing, or which the open
// refused (another order's copy under its name, a file with a second name, a damaged file), is
// not an empty order. Nor is an order whose index file lags behind its table (an older copy of
// the file put back, records appended by a program that does not keep it): the engine's seek
// tells it from a current one (Db::indexBehind). The lookup tells them apart, and its callers
// stop the save with a box that names the file and what rebuilds it, instead of taking "no
// order" for "no record".
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class QWidget;

namespace tables
{

// The orders one open of a table was asked to attach: each attached one's number, and the file
// of every one asked for (attached or not).
struct Ordnungen {
    std::map<QString, int> nummer; // order name (INNR, INAVNR, ...) -> order number
    std::map<QString, QString> datei;
    // The order number of `name`, 0 when it is not attached.
    int von(const QString& name) const;
};

// Attaches the index files of the orders `names` of the data path to `db`, in that order, so that
// every write through `db` keeps them current. A missing file is not attached (and not made);
// a file the open refuses shows the open's box. Both stay in `datei`, so that a lookup through
// them is told apart from one that found nothing.
Ordnungen ordnungenAnhaengen(const edk::RunContext& context, Db& db, const QStringList& names);
// The same for every order of the table `table` (PRUEFUNG, PRUEFER) that the program keeps
// (tables::indexOrders), in that list's order.
Ordnungen ordnungenDerTabelle(const edk::RunContext& context, Db& db, const QString& table);

enum class Suche {
    Gefunden, // stands on the first record whose key begins with the key sought
    NichtGefunden,
    OrdnungFehlt // the order is not attached or cannot be read: nothing can be said
};
// Seeks `key` in the order `name` of `db` (which controls the order afterwards). A lookup refused
// for a cause that waiting can end (Db::lockRefusedCause: another program's lock keeps an index
// file from the rebuild a dead writer left it to) is not a missing order: the user is asked
// whether to try again, as LOCK asks for the file (askLockRetry, naming that cause), and each Yes
// seeks anew. After a No the lookup is OrdnungFehlt, and ordnungFehltText names that cause.
Suche suche(edk::RunContext& context, QWidget* owner, Db& db, const Ordnungen& orders,
            const QString& name, const QString& key);

// Walks the records of the order `name` of `db` from the first key that begins with `key` (an
// empty key: from the order's first record) in the order's sequence while `imBereich(db)` holds
// (no test: to the order's end), and calls `jeder(db)` for each record. NichtGefunden when no
// key begins with `key`. OrdnungFehlt when the walk could not go to its end through its order
// (the order not attached, refused, or a read of it failing at any step): what `jeder` saw is
// then a part of the records only, and the caller uses none of it (a list is not half made).
Suche durchlaufe(Db& db, const Ordnungen& orders, const QString& name, const QString& key,
                 const std::function<bool(Db&)>& imBereich, const std::function<void(Db&)>& jeder);

// Walks the records of `db` in record order (not through an order), from the first to the last
// the table held when the walk began, and calls `jeder(db)` for each record not deleted; a
// `jeder` that answers false ends the walk there (a run the user cancelled). False when a record
// could not be read: the walk stops on it, `warum` names the record and the table
// (satzNichtLesbarText), and what `jeder` saw is a part of the records only, which the caller
// uses for no write, no paper and no list. True (and `warum` empty) otherwise.
bool jederSatz(Db& db, const std::function<bool(Db&)>& jeder, QString& warum);

// Calls `jeder(db)` for every record not deleted whose trimmed field `feld` equals `wert`
// (trimmed): through the order `name` when it is attached (its keys that begin with `wert`, after
// suche's question when another program's lock holds it up), else by a pass that reads every
// record (the order missing, or refused at the open: a pass that reads all is a whole answer).
// Gefunden when at least one record was met. OrdnungFehlt when the order could not be read or a
// record of the pass could not be read: what `jeder` saw is then no answer, and `warum` says why
// (naming the file); empty otherwise.
Suche gleicheSaetze(edk::RunContext& context, QWidget* owner, Db& db, const Ordnungen& orders,
                    const QString& name, const QString& feld, const QString& wert,
                    const std::function<void(Db&)>& jeder, QString& warum);

// Why a lookup through the order `name` could not be made: a German text that names its index
// file (missing or not usable), what cannot be searched for without it, and that "Index neu" or
// the next start builds it anew.
QString ordnungFehltText(const Ordnungen& orders, const QString& name);
// The same after a lookup through `db`: the cause of its refusal when waiting could have ended it
// (Db::lockRefusedCause), for that is no damage that a rebuild puts right; for an index file the
// lookup found behind its table (Db::indexBehind: an older copy put back, records appended
// without it), a text that names that file and says so; else, for an order that is attached, the
// engine's reason (the file or the record that could not be read) first.
QString ordnungFehltText(const Db& db, const Ordnungen& orders, const QString& name);
// The same after a lookup or walk that answered `s`: empty unless it answered OrdnungFehlt.
QString ordnungFehltText(Suche s, const Db& db, const Ordnungen& orders, const QString& name);

// Why the record `satz` of `db` could not be read, right after the read failed: a German text
// that names the record, the table and the engine's reason.
QString satzNichtLesbarText(const Db& db, uint32_t satz);

// Shows `warum` (ordnungFehltText after the lookup through `db`, read before the table closes:
// the cause of a refusal lives with the open table) in the box "Problem" (owned by `owner`),
// followed by the line `folge` that says what became of the run.
void ordnungFehltMelden(const edk::RunContext& context, QWidget* owner, const QString& warum,
                        const QString& folge);
// The line `folge` of a run that lists records: no list was made.
QString listeNichtErstellt();
// The line `folge` of a print that met a record it cannot read: nothing was printed.
QString druckNichtErstellt();
// The line `folge` of an export that met a record it cannot read: no file was written.
QString dateiNichtErstellt();
// The line `folge` of an import whose lookup of row `satz` could not be made: the run stopped
// there; that row and the ones after it were not read in (the rows before it were looked up
// through the order and stay as written). Read in again after the index files were built anew,
// the rows already stored are found and updated, not added a second time.
QString importAngehalten(int satz);

} // namespace tables
