// The earlier Teil-2 pieces of a participant taken over from an xHandwerk file (field XHW_G of
// the candidate table). Written by the participant import, read by the repeat-examination
// record when the earlier attempt has no captured Teil-2 sums.
//
// Layout: 105 characters, five slots of 21, one per Teil-2 piece:
//   slot 1 "/PR/2/1" Kundenauftrag, first piece    slot 2 "/PR/2/2" Kundenauftrag, second piece
//   slot 3 "/PR/3" Systementwurf                    slot 4 "/PR/4" Funktions- und Systemanalyse
//   slot 5 "/PR/5" Wirtschafts- und Sozialkunde
// A slot holds its point value three times (one per examiner column), each right-aligned in six
// characters with two decimals and the decimal comma, followed by one blank. The start value
// holds 0,00 fifteen times; an empty field means that nothing was taken over.
#pragma once

#include <QString>
#include <array>

namespace edk
{

constexpr int XHW_G_LAENGE = 105;
constexpr int XHW_G_SLOTS = 5;

// The start value: every value 0,00.
QString XHW_G_START();

// The slot (1..5) of a piece by its reference, 0 when the reference names no Teil-2 piece (a
// Teil-1 piece "/PR/1" included). The references are tested in slot order; the first one the
// reference contains decides.
int XHW_G_SLOT(const QString& referenz);

// Points a slot can hold: 0 to 100 (six characters with two decimals).
bool XHW_G_PASST(double punkte);

// Writes `punkte` three times into `slot` of `feld` (which must hold 105 characters). False,
// and the field unchanged, for a slot outside 1..5 or points that XHW_G_PASST refuses.
bool XHW_G_SETZE(QString& feld, int slot, double punkte);

// The three values of `slot`; zeros for an empty or short field.
std::array<double, 3> XHW_G_WERTE(const QString& feld, int slot);

// True when the field holds a value other than 0 in any slot.
bool XHW_G_GEFUELLT(const QString& feld);

} // namespace edk
