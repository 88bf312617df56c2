// The record and table interfaces of the grading (Tabellenzugang.h) over the real tables of the
// data path: a table is opened by its OPENDB name (same checks and messages) into a table object
// of its own for the one operation, closed when it goes; the process-wide table objects of the
// table functions are left alone. Writes take the record lock (LOCK "R" with its retries and
// question), which re-reads the record, then change the field, write the record and unlock.
//
// Records are addressed by their record numbers; a record marked as deleted cannot be reached
// (goTo gives false), so the loops "for r = 1 to count(): if (!goTo(r)) continue" skip it. A
// record that cannot be read gives false too, with lesefehler() naming it: such a loop stops.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Tabellenzugang.h"
#include "common/tables/Funktionen_Datei.h"
#include "platform/ui/ui.h"

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace tables
{
class Db;
class Satzschreiber;
} // namespace tables

namespace edk
{

// One open table. Owns the table object; closes it on destruction.
class DbTabelle : public Tabelle
{
  public:
    DbTabelle(edk::RunContext& context, std::unique_ptr<tables::Db> db, QWidget* owner = nullptr);
    ~DbTabelle() override;

    QString text(const QString& field) const override;
    bool hasField(const QString& field) const override;
    int count() const override;
    bool goTo(int recno) override;
    QString lesefehler() const override { return lesefehler_; }
    int recno() const override;
    bool write(const QString& field, const QString& value) override;
    bool modify(const QString& field,
                const std::function<std::optional<QString>(const Satz& current)>& change) override;

    // The table itself; what is done to it is not known here, so the texts read are read anew.
    tables::Db& db()
    {
        vergiss();
        return *db_;
    }

  private:
    // Puts the value into the field of the current record and flushes; the caller holds the
    // lock.
    bool put(const tables::StructField& f, const QString& field, const QString& value);
    // A field's structure entry (null when the table has none) and its position for the reads
    // by position; looked up once per name (any case), because a run reads the same fields of
    // thousands of records.
    struct Feld {
        const tables::StructField* info = nullptr;
        int pos = -1;
    };
    const Feld& feld(const QString& name) const;
    // True when the table stands on a record (not before the first or after the last).
    bool aufSatz() const;
    // Forgets the texts read from the record (it was left, read again or written).
    void vergiss() const { satzDerTexte_ = 0; }

    edk::RunContext& context_;
    std::unique_ptr<tables::Db> db_;
    ui::Owner owner_;
    std::vector<tables::StructField> structure_;
    mutable QHash<QString, Feld> felder_;
    mutable uint32_t bekannteAnzahl_ = 0; // the record count as last read
    QString lesefehler_;                  // why the last goTo could not read its record
    // The field texts of record `satzDerTexte_` read since the table came onto it (by field, as
    // in `structure_`): a run reads the same fields of a record several times, and converting a
    // field's text costs more than keeping it. A text is of the current record when its `stand`
    // is `stand_`, which moves on with every record, so that nothing is cleared per record.
    struct Gelesen {
        uint64_t stand = 0;
        QString text;
    };
    mutable std::vector<Gelesen> texte_;
    mutable uint32_t satzDerTexte_ = 0;
    mutable uint64_t stand_ = 0;
};

// The current record of a table opened elsewhere (not owned), read through the grading's record
// interface: field texts as stored (db.str), empty for a missing field.
class DbSatz : public Satz
{
  public:
    explicit DbSatz(tables::Db& db) : db_(db) {}
    QString text(const QString& field) const override;
    bool hasField(const QString& field) const override;

  private:
    tables::Db& db_;
};

// The pass flag OK beside the parts it is decided from. Every writer of a part's points or
// results (the captures' saves, the manual Teil-1 value, the points import, the imports that
// write points, the repeat window) calls this after its own writes to the current record of
// `db` and before that record is flushed, under the same lock: the flag is decided from the
// record as it now stands (gespeichertBestanden), in both directions, so that it never stays
// beside results it was not decided from. Through `w` it is put back with the rest when the save
// fails. A table without the fields OK and PP_G (no candidate table) is left alone.
void bestehenFestlegen(tables::Db& db, tables::Satzschreiber& w);
// The same written straight into the record buffer (a writer that puts back its own fields);
// false when that write failed.
[[nodiscard]] bool bestehenFestlegen(tables::Db& db);

// The data path of the run as grading sees it.
class Tabellenadapter : public Tabellenzugang
{
  public:
    // `owner` owns the lock questions and messages of the tables opened here.
    explicit Tabellenadapter(edk::RunContext& context, QWidget* owner = nullptr);

    std::unique_ptr<Tabelle> open(const QString& name) override;
    bool exists(const QString& relativeFile) const override;
    std::optional<QDate> headerDate(const QString& relativeFile) const override;
    void zeitraumCopy(QWidget* owner, const QString& installPath, const QString& fileName,
                      const QString& period, const QDate& referenceDate) override;

  private:
    edk::RunContext& context_;
    ui::Owner owner_;
};

// The settings grading reads, taken from the values of the run (settings, the
// trade-area list, the age-check switch, the data and installation paths).
GradingSettings gradingSettings(edk::RunContext& context);

// Cuts a text to the width of a character field so that it can be stored; other types
// unchanged.
QString fitField(const QString& value, char type, int length);

} // namespace edk
