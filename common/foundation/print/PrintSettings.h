// The settings the printed lists lay out with: font, paper, margins and font heights, in tenths
// of a millimetre. printSettings() fills them from the run's settings and the run's page set-up;
// the defaults are the settings' defaults on A4 portrait.
#pragma once

#include "common/foundation/PageMargins.h"
#include "common/foundation/RunContext.h"
#include <QString>
#include <cstdint>

namespace edk
{

class AUSGABE;

struct PrintSettings {
    QString SName = QStringLiteral("ARIAL"); // font of the printed lists
    PageMargins margins;
    int paperWidth = 2100; // the paper as it lies
    int paperHeight = 2970;
    int SG1 = 55; // first font height
    int SG2 = 35; // second font height
    int SG3 = 28; // third font height

    // Usable width and height of the page between the margins.
    int usableWidth() const { return paperWidth - margins.LSR - margins.RSR; }
    int usableHeight() const { return paperHeight - margins.OSR - margins.USR; }

    // The scale (at most 1) the list's pages are drawn at, so that a list whose columns need
    // more than the usable width keeps inside the margins; beginListPage gives it to every page
    // and pageValues lays out on the page as the scaled list sees it.
    double scale = 1;
    // Sets `scale` for columns of `layoutWidth`: 1 where the usable width holds them.
    void fitToWidth(int layoutWidth);
};

// The line height of a list at font height `fontHeight`: the height and the whole part of a
// seventh of it (40 for 35).
constexpr int lineHeight(int fontHeight)
{
    return fontHeight + fontHeight / 7;
}

// The list settings of the run, as start-up read them into the context's settings(), with the
// paper and margins of the run's page set-up once the user made one.
PrintSettings printSettings(const edk::RunContext& context);

// The settings a printed list lays out with: those of the run in the face "ARIAL" that the lists
// print in, drawn at the scale that fits columns of `layoutWidth` between the side margins.
PrintSettings listPrintSettings(const edk::RunContext& context, int layoutWidth);

// The page of the list being laid out, in tenths of a millimetre: the current font height and the
// printable height and width between the margins. The print routine that lays out a list holds
// it; the grade key and the task-table print take it from there.
struct Druckseite {
    int DRUCK_SCHRIFTHOEHE = 0;
    int DRUCK_SEITENHOEHE = 0;
    int DRUCK_SEITENBREITE = 0;
};

// The page of the settings at font height `fontHeight`: the printable width (the paper less the
// side margins) and height (the paper less the top and bottom margins and one line of
// `lineHeight`), both as the list drawn at the settings' scale sees them.
Druckseite pageValues(const PrintSettings& settings, int fontHeight, int lineHeight);

// Starts a page of a list: a new page with the paper, the margins and the scale of the settings
// (A4 portrait by its paper number, any other paper by its size). Returns the first result above 0
// of the three calls, else 0.
std::int32_t beginListPage(AUSGABE& doc, const PrintSettings& settings);

} // namespace edk
