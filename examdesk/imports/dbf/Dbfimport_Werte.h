// The values of the DBF import: a source field read by its type, converted to the type of the
// target field, and the test for a value that leaves a new, blank record as it is.
#pragma once

#include "common/grading/Feldwerte.h"
#include "common/tables/Tabellen_Engine.h"

#include <QByteArray>
#include <QVariant>
#include <vector>

namespace edk::imports
{

// The QString a text value holds, read in place: the import asks for the text of every field of
// every row several times, and QVariant::toString converts a copy each time. nullptr for a value
// of any other type.
inline const QString* alsText(const QVariant& v)
{
    return feldwerte::textIn(v);
}

// True when writing `v` into the field of a new, blank record would leave its bytes as they are:
// a text of blanks only into a character field, the empty date into a date field.
bool schonLeer(const tables::StructField& f, const QVariant& v);

// A source value converted to the target field, and a field's value read by its type: the rules
// every import shares (common/grading/Feldwerte.h).
using feldwerte::lesen;
using feldwerte::umwandeln;

// A record's values as `lesen` read them, field by field of `s`, held in one block until its row
// is written (a run reads every chosen record before its first write): a date as its day number,
// a number as its eight bytes, a logical as one byte, a text as UTF-8 after its length.
// `entpacken` gives the same values back.
QByteArray packen(const tables::Structure& s, const std::vector<QVariant>& werte);
std::vector<QVariant> entpacken(const tables::Structure& s, const QByteArray& block);

} // namespace edk::imports
