// The packed area record of Teil 2 (fields G1_G..G4_G, 100 characters), written and read.
//
//   1-54  18 point entries as in Teil 1, 55-63 blanks, 64 "T"/"F" extra row held, 65-66 blanks,
//         67-70 area weight, 71 blank                     (the page's part: 71 characters)
//   72-79 points 8/4, 80 blank, 81-88 maximum 8/4, 89 blank, 90 grade ("x" for a WiSo-exempt
//   area without points), 91 blank, 92-95 the weight once more, 96-100 blank
// A candidate exempt from WiSo has "F" and 70 blanks in place of positions 1-71 of G4_G.
// Weights are written as gewichtText() writes them (Gruppensatz_Teil1.h).
#pragma once

#include <QString>
#include <array>

namespace edk
{

// Positions 1-71 of an area record; with `wisoExempt` "F" and 70 blanks.
QString gruppensatzKopfTeil2(const std::array<QString, 18>& entries, bool held,
                             const QString& weight, bool wisoExempt = false);

// The whole record: the page's 71 characters, points and maximum as 8/4, the grade character
// (blank when empty), a blank and the weight text of the area as 4/1.
QString gruppensatzTeil2(const QString& head71, double points, double maximum, const QString& grade,
                         const QString& weight);

// The weight text at 92-95 read back as a number.
double gruppensatzTeil2Gewichtstext(const QString& record);

} // namespace edk
