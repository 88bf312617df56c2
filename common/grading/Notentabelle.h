// The points-to-grade key ("Punkte-Notenschlüssel") at the foot of the printed result lists: a
// title and two tables of six columns, the grade names over their point ranges.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/foundation/print/PrintSettings.h"

#include <cstdint>

class QWidget;

namespace edk
{

class AUSGABE;

// The height of the key in the font height SG3 of the settings: its title line and its two rows.
std::int32_t notentabelleHoehe(const PrintSettings& settings);

// Draws the key into the open page of `doc`. The key always ends at the lowest printable line,
// DRUCK_SEITENHOEHE of `seite` (its top notentabelleHoehe above it), as wide as
// DRUCK_SEITENBREITE, the page values that the calling print routine has set; `y` and `owner`
// are not used. The key is written in
// the font SName at height SG3, after which the font SName at height SG2 is selected again and
// the page's DRUCK_SCHRIFTHOEHE left at SG2. Returns the top of the second table (the ranges).
// Errors of the print kit are reported by the print layer itself.
std::int32_t NOTENTABELLE(edk::RunContext& context, QWidget* owner, AUSGABE& doc, std::int32_t y,
                          const PrintSettings& settings, Druckseite& seite);

} // namespace edk
