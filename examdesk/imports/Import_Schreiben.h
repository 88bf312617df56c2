// Writing imported values into a shared table: typed values cut to their field, and new records
// appended and filled while the file lock is held, so that a failure never leaves a blank or
// half-filled record behind.
#pragma once

#include "common/tables/Tabellen_Engine.h"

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
bool neuerSatz(QWidget* owner, tables::Db& db, const std::function<bool()>& fuellen,
               const std::function<bool()>& vorher = {});

} // namespace edk::imports
