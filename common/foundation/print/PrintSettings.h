// The settings the printed lists lay out with: font, margins and font heights, in tenths of a
// millimetre. Filled from the settings store by the caller; the defaults are the settings'
// defaults.
#pragma once

#include <QString>
#include <cstdint>

namespace edk
{

class AUSGABE;

struct PrintSettings {
    QString SName = QStringLiteral("ARIAL"); // font of the printed lists
    int OSR = 100;                           // top margin
    int USR = 150;                           // bottom margin
    int LSR = 200;                           // left margin
    int RSR = 100;                           // right margin
    int SG1 = 55;                            // first font height
    int SG2 = 35;                            // second font height
    int SG3 = 28;                            // third font height

    // Usable width and height of an A4 portrait page between the margins.
    int usableWidth() const { return 2100 - LSR - RSR; }
    int usableHeight() const { return 2970 - OSR - USR; }
};

// Starts a page of a list: a new page, A4 portrait and the margins of the settings. Returns the
// first result above 0 of the three calls, else 0.
std::int32_t beginListPage(AUSGABE& doc, const PrintSettings& settings);

} // namespace edk
