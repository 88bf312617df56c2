// Checks both capture windows and the imports apply to a typed or imported value, and the
// period caption the capture windows show.
#pragma once

#include <QString>
#include <QStringList>

namespace edk
{

// True when `text` is a number from 0 to `grenze`, both included: a part result against its part
// weight, a percentage against 100. A text that is no number is refused (it would be stored as 0).
bool wertZulaessig(const QString& text, double grenze);

// True when `text` is what a points field of the capture windows takes for one examiner: nothing,
// or up to three digits 0-9 with a value of at most 100, with blanks around as a packed group
// record stores an entry. A letter, a sign, a decimal separator or a blank inside is refused:
// read as a number it would count as its leading digits.
bool prueferwertZulaessig(QStringView text);

// The packed group fields of a candidate record that hold examiner entries: G1..G5 of Teil 1,
// G1_G..G4_G of Teil 2.
const QStringList& gruppenfelder(bool teil2);

// The examiner entries of the packed group record `gruppensatz` of field `feld` (one of
// gruppenfelder) that fail prueferwertZulaessig, in entry order, each named for a protocol as
// "Feld G2 Prüferwert 1 Wert >8a0<" (entries 1..21, three per row: examiners 1, 2, 3 of row 1,
// then row 2, ...). Empty when every entry passes. The G4_G record of a candidate exempt from
// WiSo ("F" at its first position) holds no entries.
QStringList unzulaessigePrueferwerte(const QString& feld, const QString& gruppensatz);

// "SOMMER " or "WINTER " followed by the year of a period.
QString zeitraumText(const QString& period);

} // namespace edk
