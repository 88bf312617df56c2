// Writing imported values into a shared table: typed values written by their field's type, and new
// records appended and filled while the file lock is held, so that a failure never leaves a blank
// or half-filled record behind.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/grading/Feldwerte.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Tabellen_Engine.h"

#include <QStringList>
#include <QVariant>
#include <functional>

class QWidget;

namespace edk::imports
{

// A value written by its field's type, and the latest day of a date field: the rules every
// import shares (common/grading/Feldwerte.h).
using feldwerte::feldSchreiben;
using feldwerte::spaetesterTag;

// The field of that name in `s`, or nullptr.
const tables::StructField* feldIn(const tables::Structure& s, const QString& name);

// The file lock an import run keeps over many records of its table: while no other workstation
// holds a record, the run takes the file lock once and writes record after record under it
// (others meanwhile get their usual lock question), instead of a lock round-trip per record.
// It is given up before a box waits for the user, after a failed write and at the end.
class Laufsperre
{
  public:
    Laufsperre() = default;
    explicit Laufsperre(tables::Db* db) : db_(db) {}
    Laufsperre(const Laufsperre&) = delete;
    Laufsperre& operator=(const Laufsperre&) = delete;
    ~Laufsperre() { freigeben(); }
    // The table whose file lock is kept (the lock of a former table is given up first).
    void setzen(tables::Db* db);
    // Takes the file lock at one try when it is not held; true while held.
    bool versuchen();
    // Gives the file lock up: the records written under it reach the table here. When they
    // cannot be written, they count as lost (verloren()).
    void freigeben();
    bool gehalten() const { return gehalten_; }
    // After the current record was written under its record lock (or under the kept file
    // lock): its record lock goes, the kept file lock stays unless the write failed. False when
    // the record's own unlock failed: its write did not reach the table (and counts as lost).
    // `neu`: the record was appended (neuerSatz).
    [[nodiscard]] bool satzFertig(bool geschrieben, bool neu = false);
    // The records counted as written whose unlock failed, and why; the run takes them off its
    // counts and names them in its protocol.
    int verloren() const { return verloren_; }
    int verloreneNeue() const { return verloreneNeue_; } // of them: appended records
    const QString& verlorenGrund() const { return grund_; }

  private:
    tables::Db* db_ = nullptr;
    bool gehalten_ = false;
    int offen_ = 0, offeneNeue_ = 0; // written under the kept file lock since it was taken
    int verloren_ = 0, verloreneNeue_ = 0;
    QString grund_;
};

// The protocol line for the records of `sperre` whose writes did not reach the table (empty
// when there are none).
QString verlorenZeile(const Laufsperre& sperre);

// Takes the file lock (kept by `lauf` when given and free, else with the usual retries and
// question); when `vorher` (if given) agrees, appends a blank record, lets `fuellen` write its
// fields, flushes and unlocks (a lock kept by `lauf` stays). When `fuellen` or the flush fails,
// the record is marked deleted again and every lock goes. True when a filled record was stored;
// otherwise `warum` (when given) receives the cause in German for the protocol line (the lock
// refused, the append, a value or the write refused by the table), or stays empty when `vorher`
// did not agree.
bool neuerSatz(RunContext& context, QWidget* owner, tables::Db& db,
               const std::function<bool()>& fuellen, const std::function<bool()>& vorher = {},
               Laufsperre* lauf = nullptr, QString* warum = nullptr);

// The index file ending of the run's table driver: ".NTX" for DBFNTX, else ".CDX".
QString indexEndung(const RunContext& context);

// PRUEFUNG opened shared for an import run, with every index file of the data path attached so
// that appends and writes keep them current, ordered by AVNR. Without INAVNR, and for PERSNR when
// asked, working indexes are built in the temp path under names of this run; they are removed
// when the table is closed.
class ImportTabelle
{
  public:
    explicit ImportTabelle(RunContext& context) : context_(context) {}
    ImportTabelle(const ImportTabelle&) = delete;
    ImportTabelle& operator=(const ImportTabelle&) = delete;
    ~ImportTabelle() { schliessen(); }
    // False after the open's message or a failed AVNR index ("Fehler bei Indizierung").
    bool oeffnen(QWidget* owner, bool mitPersnr);
    void schliessen();
    // Stands on the first record whose trimmed AVNR equals `avnr` trimmed (Gefunden), or says
    // that none does (NichtGefunden). OrdnungFehlt when the AVNR order could not be read (a
    // damaged file; another program's lock after the question whether to try again): nobody can
    // tell then whether the candidate is stored, and the run stops before the row (it neither
    // adds him a second time nor takes him for another); ordnungFehlt() says why.
    tables::Suche suchen(const QString& avnr);
    // Why the last suchen() answered OrdnungFehlt: a text that names the index file.
    const QString& ordnungFehlt() const { return warum_; }
    // The exam-number check of row `n`, stored under the AV number `avnr` (a stored candidate
    // with it is the row's own record): empty when the numbers of `row` are free in their
    // periods (they count as taken from now on), else the protocol entry that names the row and
    // why it stays out. Moves the record pointer.
    QString nummerNehmen(const QString& avnr, int n, const tables::Pruefnummer& row);

    tables::Db* db = nullptr;
    // The orders attached: the data path's index files of PRUEFUNG, the run's own AVNR index
    // in place of INAVNR when that one could not be attached, and INPERSNR for the run's own
    // PERSNR index.
    tables::Ordnungen ordnungen;
    // The exam numbers taken per period, read from the table at the first check.
    std::unique_ptr<tables::Pruefnummern> nummern;
    int ordAvnr = 0, ordPersnr = 0;
    Laufsperre sperre; // the run's file lock on `db`, given up when the table closes

  private:
    RunContext& context_;
    // The run's own table: the import's questions and notices let other windows (the pick
    // list) open and close the table's shared slot meanwhile.
    std::unique_ptr<tables::Db> eigen_;
    QStringList arbeitsIndexe_;
    QWidget* owner_ = nullptr; // asks whether to try a lookup again
    QString warum_;
};

} // namespace edk::imports
