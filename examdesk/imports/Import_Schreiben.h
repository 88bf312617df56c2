// Writing imported values into a shared table: typed values cut to their field, and new records
// appended and filled while the file lock is held, so that a failure never leaves a blank or
// half-filled record behind.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"

#include <QStringList>
#include <QVariant>
#include <functional>

class QWidget;

namespace edk::imports
{

// Writes `v` into the field: a QDate, double or bool by its type, a text converted to the
// field's type (character fields cut to their width).
bool feldSchreiben(tables::Db& db, const tables::StructField& f, const QVariant& v);

// The field of that name in `s`, or nullptr.
const tables::StructField* feldIn(const tables::Structure& s, const QString& name);

// Takes the file lock (with the usual retries and question); when `vorher` (if given) agrees,
// appends a blank record, lets `fuellen` write its fields, flushes and unlocks. When `fuellen`
// or the flush fails, the record is marked deleted again. True when a filled record was stored.
bool neuerSatz(RunContext& context, QWidget* owner, tables::Db& db,
               const std::function<bool()>& fuellen, const std::function<bool()>& vorher = {});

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
    // False after OPENDB's message or a failed AVNR index ("Fehler bei Indizierung").
    bool oeffnen(QWidget* owner, bool mitPersnr);
    void schliessen();
    // Stands on the first record whose trimmed AVNR equals `avnr` trimmed; false when none.
    bool suchen(const QString& avnr);

    tables::Db* db = nullptr;
    int ordAvnr = 0, ordPersnr = 0;

  private:
    RunContext& context_;
    QStringList arbeitsIndexe_;
};

} // namespace edk::imports
