// What grading needs of the tables, as small interfaces, so that the grading functions stay pure
// and testable and do not depend on the table engine's own classes. The table layer implements
// them with thin adapters over its table objects (OPENDB, field access by name, LOCK).
//
// Field texts are the stored texts: character fields untrimmed, logical fields "T" or "F", date
// fields "dd.mm.yyyy" (an adapter may also hand "yyyymmdd"; readDate() takes both), empty when
// the field is blank or the table has no such field.
#pragma once

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace edk
{

// Read access to one record by field name.
class Satz
{
  public:
    virtual ~Satz() = default;
    virtual QString text(const QString& field) const = 0;
    virtual bool hasField(const QString& field) const = 0;
};

// A table opened for one operation and positioned on one record at a time (records 1..count(),
// in record-number order, records marked as deleted hidden by the adapter).
class Tabelle : public Satz
{
  public:
    virtual int count() const = 0;
    // Moves to the record; false when there is no such record, when it is marked as deleted, or
    // when it cannot be read (then lesefehler() says so).
    virtual bool goTo(int recno) = 0;
    // After a goTo that gave false because the record could not be read: a German text that
    // names the record, the table and the reason (satzNichtLesbarText). Empty after a goTo that
    // reached its record or gave false for a record that is deleted or not there. A walk that
    // meets such a record stops: it is never passed over like a deleted one.
    virtual QString lesefehler() const { return {}; }
    virtual int recno() const = 0;
    // Writes one field of the current record. The implementation takes the record lock (with
    // its retries and question), re-reads the record, writes the field and releases the lock.
    // Logical fields take "T" or "F". False when nothing was written; the user has been told.
    virtual bool write(const QString& field, const QString& value) = 0;
    // Read-modify-write of one field of the current record: under the record lock the record is
    // re-read and `change` computes the new value from it as it is stored now; nullopt leaves
    // the record untouched. False when the lock was refused or the write failed (the user has
    // been told) or `change` declined. The default serves tables without locks (test doubles).
    virtual bool modify(const QString& field,
                        const std::function<std::optional<QString>(const Satz& current)>& change)
    {
        const std::optional<QString> value = change(*this);
        return value && write(field, *value);
    }
};

// Where grading finds its tables and files. Paths are relative to the data path, with "/".
class Tabellenzugang
{
  public:
    virtual ~Tabellenzugang() = default;
    // Opens the table `name` (without ".DBF") of the data path shared, without index, for one
    // operation (OPENDB). nullptr when it is missing or cannot be opened; the opening function
    // has shown its own box then.
    virtual std::unique_ptr<Tabelle> open(const QString& name) = 0;
    // Whether the file exists below the data path.
    virtual bool exists(const QString& relativeFile) const = 0;
    // The date of last update in the dBase header of the table file; nullopt when the header
    // cannot be read.
    virtual std::optional<QDate> headerDate(const QString& relativeFile) const = 0;
    // Copies the period folder from the installation data path when the installation's
    // weighting table is current, and reports the outcome itself (ZEITRAUMCOPY).
    virtual void zeitraumCopy(QWidget* owner, const QString& installPath, const QString& fileName,
                              const QString& period, const QDate& referenceDate) = 0;
};

// Reads a date given as "dd.mm.yyyy" or "yyyymmdd"; an invalid QDate otherwise.
QDate readDate(const QString& text);

// The characters at 1-based position `pos`, `len` of them, as far as the text reaches.
QString slice(const QString& text, int pos, int len);
// The same characters without a copy (valid while `text` is).
QStringView sliceView(QStringView text, int pos, int len);

} // namespace edk
