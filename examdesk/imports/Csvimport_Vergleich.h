// How the CSV import compares a row's value with a stored one: empty values, the texts of the
// question and the protocol, and the rule that a row never shortens a stored text.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <QVariant>

namespace edk::imports
{

// True for an empty text (blanks only), the empty date, 0 and false.
bool leer(const QVariant& v);
// A value as text for the protocol and the question: texts unchanged, numbers as digits,
// logicals "True"/"False", dates dd.mm.yyyy.
QString alsText(const QVariant& v);
// The field `feld` of type `typ` of the current record, typed as the row's values are.
QVariant lesen(tables::Db& db, const QString& feld, char typ);
// Equal values, texts compared trimmed.
bool textGleich(const QVariant& gespeichert, const QVariant& neu);
// Whether a row's value changes a stored one: a text only when the stored text does not begin
// with the row's text (its own case), so that a row holding the start of a stored text ("Größ"
// against "Größ, Änne") never shortens it; other values when they are unequal.
bool geaendert(const QVariant& gespeichert, const QVariant& neu);

} // namespace edk::imports
