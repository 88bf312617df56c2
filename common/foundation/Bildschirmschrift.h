// The font of the programs' windows. The forms are laid out for an 8-point sans font with the
// widths of the common Windows dialog font; Liberation Sans has those widths, the desktop's own
// sans font (often DejaVu Sans) is wider and cuts the forms' texts.
#pragma once

#include <QFont>

namespace edk
{

// The family the forms are measured in.
inline constexpr const char* kFormFontFamily = "Liberation Sans";
// The point size of the forms' texts.
inline constexpr int kFormFontPoints = 8;

// The windows' font: the forms' family and size, a sans face where the family is missing.
QFont formFont();
// Makes formFont() the application's font; run once at program start, before the first window.
void useFormFont();

} // namespace edk
