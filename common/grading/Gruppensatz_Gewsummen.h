// The examiners' weighted sums (GEWSUMMEN) in GGW (Teil 1) and GGW_G (Teil 2), 105 characters:
// slots of 7/2 numbers, seven blanks where the page shows no value.
//   GGW    21n-20..21n   group n: "Summe bereinigt" of examiners 1, 2, 3
//   GGW_G  1-21 area 1 weighted sums, 22-42 area 1 Fachgespräch points, 43-63, 64-84, 85-105
//          areas 2, 3, 4
#pragma once

#include <QString>
#include <QStringList>

namespace edk
{

// One value: seven blanks for an empty text or zero (whatever the zero display shows), else the
// value as 7/2.
QString gewsummeText(const QString& caption);

// The slot of three captions (21 characters).
QString gewsummenSlot(const QStringList& captions);

// The stored field (padded to 105) with `slot` put in from 1-based position `pos`.
QString gewsummenEinsetzen(const QString& stored, int pos, const QString& slot);

// Value `i` (1-based) of the slot that starts at `pos`, as a number (blanks are 0).
double gewsummeLesen(const QString& field, int pos, int i);

} // namespace edk
