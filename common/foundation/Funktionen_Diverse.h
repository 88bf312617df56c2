// Text and array helpers: arrays to text and back, the text form of any value, name
// rearrangement, the indentation of the xHandwerk XML export and two fixed notices.
//
// A "value of any kind" is a QVariant: QString (text), int/qlonglong (whole number), double
// (floating-point number), bool (logical), QDate (date); anything else (the invalid QVariant
// = the empty value, lists, objects) is "another kind". A two-dimensional array is a
// QVariantList of rows, each row a QVariantList. Positions count from 1 where a function takes
// a position.
#pragma once

#include "common/foundation/RunContext.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

class QWidget;

namespace edk
{

// The line break of every message text and text file the programs write.
inline const QString kCrLf = QStringLiteral("\r\n");

// The numeric value of the leading number of a text, as xBase's VAL reads it: leading blanks,
// an optional sign, digits and an optional decimal point with digits; anything else ends the
// number. A text without a number gives 0.
double leadingNumber(const QString& text);

// Text form of a value: texts unchanged, numbers with decimal comma, "True"/"False", dates as
// dd.mm.yyyy (the null date as the blank mask), other kinds their type number followed by
// " Datentyp unbekannt" (the empty value: "0 Datentyp unbekannt").
QString USUALTYPE2STRING(const QVariant& value);

// Writes a flat or two-dimensional array as text, one row per line (see the .cpp for the exact
// shape of numbering and separators).
QString ARRAY2STRINGX(QWidget* owner, const QVariantList& array,
                      const QString& lineEnd = QStringLiteral("\r\n"),
                      const QString& separator = QStringLiteral(";"), int column = 0,
                      bool quotes = false, bool numbering = false);

// Splits a text at a one-character separator (default ";"). Trailing blanks are dropped first;
// `lf` true removes every LF, false removes every CR LF pair; `dropEmpty` removes empty and
// all-blank parts.
QStringList STRING2ARRAY(const QString& text, const QString& separator = QStringLiteral(";"),
                         bool lf = false, bool dropEmpty = false);

// "First Family" -> "Family, First" (at the last separator); with a separator other than a
// blank every comma is removed from the result.
QString DREHNAME(const QString& name, const QString& separator = QStringLiteral(" "));
// Two search words of a company or person name: {word after the split point, word before it},
// in the tables' upper case ("ß" stays, as in the Windows-1252 files they are written to).
std::array<QString, 2> TRENNNAME(const QString& name);
// The n-th part of a separated text (n <= 1: the first; beyond the last: the last).
QString TOKEN(const QString& text, int n, const QString& separator = QStringLiteral(","));
// The text without blanks at both ends.
QString PROPERB(const QString& text);
// Indentation of the XML export: count * factor blanks once XML_EINRUECKUNG is set, else "".
QString CSP(edk::RunContext& context, int count, int factor = 1);
// Undoes the escapes and character entities of a quoted text value of a JSON-like line.
QString TEXTDECODE(const QString& text);

// Fixed notices.
void DUMMY(edk::RunContext& context, QWidget* owner, bool inDevelopment = false);
void UNFREI(edk::RunContext& context, QWidget* owner);

} // namespace edk
