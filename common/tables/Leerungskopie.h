// The kept copy of a table that a run empties and fills anew (the table browser's append with
// "empty first"). The run holds the table alone from before its copy is made until after the
// copy is gone: it puts a copy of the table's file and of its memo file beside them on the disk
// ("<file>.sich"), changes the table, builds every index file of it anew, brings all of it to the
// disk and only then removes the copies. A run cut off leaves the copies beside the table; the
// next open of the table through this program (the start's table check, the shared open of the
// program's tables, the browser) puts them back before anyone works on the table, or refuses and
// names them when the table cannot be had alone.
//
// A put-back never lets anyone in between the table as the run left it and the table as it was:
// the restored files are made under working names ("~BR_" + name) and the restored table is
// held alone there; its index files are built from it under working names; then they take the
// table's names (the table's own last) while the table under the old name is still held. Whoever
// waited for the table reads the restored one afresh; nothing saved into it is replaced.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QWidget;

namespace xbase
{
struct FileStepFailure;
}

namespace edk
{
class RunContext;
}

namespace tables
{

// A run that is going: it holds a lock on each of its copies from before the copy has its name
// until the run ends (the object goes), so that another workstation that finds the copies tells
// a run that is going (the lock held) from one that was cut off (its holder gone, and the lock
// with it), and never offers the copies of a run that is going as a leftover to put back.
class Leerungslauf
{
  public:
    Leerungslauf() = default;
    ~Leerungslauf();
    Leerungslauf(const Leerungslauf&) = delete;
    Leerungslauf& operator=(const Leerungslauf&) = delete;

    // Copies `datei` to its copy (leerungsKopie) as dateiKopieren does, the copy locked by this
    // run before it takes its name. `fehler` says which step failed.
    bool kopieren(const QString& datei, xbase::FileStepFailure* fehler);

  private:
    std::vector<int> gehalten_;
};

// Whether the copies beside `table` belong to a run that is going (see Leerungslauf): one of them
// is locked by another open.
bool leerungLaeuft(const QString& table);

// The table's file and its memo file (any letter case) where it has one.
QStringList leerungsDateien(const QString& table);
// The copy of one of them that the run keeps while it goes.
QString leerungsKopie(const QString& datei);

// Removes the copies of `dateien`, each removal on the disk; the German lines of those that
// could not be removed (empty when all went).
QString kopienEntfernen(const QStringList& dateien);

// The index files of `table` that this program keeps: the orders of a table of the data path
// (its candidates or examiners) and, beside the candidates, the imports' INPERSNR where it
// stands. As jobs for Db::createIndexes, each file built in its place; none for another table.
std::vector<Db::IndexJob> eigeneIndexe(edk::RunContext& context, const QString& table);

// Before a run renumbers the records of the table that `db` holds alone: each file of `jobs` is
// marked as in the middle of a change (removed where the mark cannot be written), so that no
// open takes it for the table's until it is built anew.
void indexeBeiseite(edk::RunContext& context, Db& db, const std::vector<Db::IndexJob>& jobs);

// Builds the files of `jobs` from the table `db` holds alone; false with `why` naming each file
// that could not be built and the reason.
bool indexeBauen(Db& db, std::vector<Db::IndexJob> jobs, QString& why);

// Puts the copies kept beside `table` back as described above. `gehalten` holds the table alone
// (it is closed here once the restored table stands under its name), or is null where the
// table's file is missing. True when the table is back, its index files built, and the copies
// gone (`rest` names a copy that could not be removed); false with `why` when it is not back:
// the copies stay for the next open then.
bool kopienZurueck(edk::RunContext& context, const QString& table, std::unique_ptr<Db> gehalten,
                   QString& why, QString& rest);

// The box text after a put-back of the copies of `dateien` (leerungsDateien) for the run that
// `anlass` names: the table back (with `grund` naming a copy left), or not back, why (`grund`),
// and the copies that keep the table as it was.
QString zurueckText(const QString& anlass, bool zurueck, const QString& grund,
                    const QStringList& dateien);

enum class Leerung {
    Keine,         // no run was cut off: the table is as it stands
    Zurueckgelegt, // the table was put back as it was before the cut-off run
    Verweigert     // copies stand beside it that could not be put back: the table is not used
};

// The check before `table` is opened: copies of a cut-off run are put back (with a box that says
// so, or why not: unless `melden` is false), copies a run left before it changed the table (not
// all of them made) go. Only while the table is held alone; a table that cannot be had alone
// while copies stand beside it is refused.
Leerung abgebrocheneLeerung(edk::RunContext& context, QWidget* owner, const QString& table,
                            bool melden = true);

} // namespace tables
