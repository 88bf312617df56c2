#include "common/grading/Notentabelle.h"
#include "common/foundation/RunContext.h"

#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"

#include <array>

namespace edk
{

namespace
{

struct KeyColumn {
    const char* heading; // the blanks place the words in the wrapped, centred cell
    const char* range;
};

const std::array<KeyColumn, 6> kColumns{{
    {"ungenügend (6)       von-bis", "0 - 29,99"},
    {"mangelhaft (5)       von-bis", "30 - 49,99"},
    {"ausreichend (4)      von-bis", "50 - 66,99"},
    {"befriedigend (3)     von-bis", "67 - 80,99"},
    {"           gut (2)            von-bis", "81 - 91,99"},
    {"        sehr gut (1)          von-bis", "92 - 100"},
}};

constexpr std::uint32_t kPitchAndFamily = 48;
constexpr std::uint32_t kCellFormat = 17; // centred, word wrap

// One row of six equal columns at x = 0, y with a frame around the row and lines between the
// columns; `text` picks the cell text of a column.
template <class Text>
void keyRow(const Druckseite& seite, AUSGABE& doc, std::int32_t y, std::int32_t rowHeight,
            Text text)
{
    DOC_TABELLE table(doc, 0, y, 6, 1);
    table.TAB_ZEILENHOEHE(rowHeight);
    table.TAB_SPALTENBREITE(seite.DRUCK_SEITENBREITE / 6);
    table.TAB_RAHMEN(1, 1, 6, 1, 0, 0, 2, 3);
    for (int c = 0; c < 6; ++c)
        table.TAB_SETZE_ZELLEEX(c + 1, 1, 0, 0, kCellFormat, text(kColumns[c]));
}

// The line height of the key's font and the height of its row of grade names (two lines).
std::int32_t zeile(const PrintSettings& settings)
{
    return lineHeight(settings.SG3);
}
std::int32_t namenszeile(const PrintSettings& settings)
{
    return 2 * zeile(settings) + 20;
}

} // namespace

std::int32_t notentabelleHoehe(const PrintSettings& settings)
{
    return zeile(settings) + namenszeile(settings) + zeile(settings);
}

std::int32_t NOTENTABELLE(edk::RunContext& /*context*/, QWidget* /*owner*/, AUSGABE& doc,
                          std::int32_t /*y*/, const PrintSettings& settings, Druckseite& seite)
{
    std::int32_t y = seite.DRUCK_SEITENHOEHE - notentabelleHoehe(settings);

    doc.WAEHLE_SCHRIFT(settings.SName, settings.SG3, kPitchAndFamily, 0);
    seite.DRUCK_SCHRIFTHOEHE = settings.SG3;

    doc.TXT_GERICHTET(y, 1, QStringLiteral("Punkte-Notenschlüssel"));
    y += zeile(settings);

    keyRow(seite, doc, y, namenszeile(settings),
           [](const KeyColumn& c) { return QString::fromUtf8(c.heading); });
    y += namenszeile(settings);
    keyRow(seite, doc, y, zeile(settings),
           [](const KeyColumn& c) { return QString::fromUtf8(c.range); });

    doc.WAEHLE_SCHRIFT(settings.SName, settings.SG2, kPitchAndFamily, 0);
    seite.DRUCK_SCHRIFTHOEHE = settings.SG2;
    return y;
}

} // namespace edk
