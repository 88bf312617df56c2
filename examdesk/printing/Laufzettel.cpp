/*
 * Prints an empty form with one block of tables per examination group. LAUFZETTEL reads the
 * definitions of all groups through HOLEGRUPPE first and draws only afterwards: kopf starts a page
 * and returns the height at which a block may stand, and the running height y then moves down
 * block by block. blockZeilen is the common source of the row count, for blockHoehe in the
 * page-break test as well as for the frames in block, so test and drawing agree. The document goes
 * out only through DOC_VERARBEITEN at the very end; every earlier return leaves ausgegeben false.
 */
#include "examdesk/printing/Laufzettel.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/foundation/print/PrintSettings.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Noten.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Berufe.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "platform/ui/ui.h"

#include <algorithm>
#include <stdexcept>

namespace edk::printing
{

namespace
{
constexpr int kRechts = -200000;
// The width the blocks take: the title box ends at 180 mm.
constexpr int kBreite = 1800;

// Begins the page itself, so it serves for the first page and as the page-change callback of
// roomFor alike. It leaves the plain SG2 face selected and returns the start height for the first
// block.
int kopf(edk::RunContext& context, Druckseite& seite, AUSGABE& doc, const PrintSettings& ps,
         PageHeadLogo& logo, const QString& period, bool teil2)
{
    const int h = lineHeight(ps.SG2);
    beginListPage(doc, ps);
    seite.DRUCK_SCHRIFTHOEHE = ps.SG1;
    doc.WAEHLE_SCHRIFT(ps.SName, ps.SG1, 48, 1);
    logo.draw(doc, seite.DRUCK_SEITENBREITE);
    // Only the ending WI makes a winter period, any other ending prints as summer: "2024WI" gives
    // "WINTER 2024".
    headLinePair(doc, 0, seite.DRUCK_SEITENBREITE, ps.SG1,
                 QStringLiteral("Gesellenprüfung Teil ") +
                     (teil2 ? QStringLiteral("2") : QStringLiteral("1")),
                 (period.right(2) == QLatin1String("WI") ? QStringLiteral("WINTER ")
                                                         : QStringLiteral("SOMMER ")) +
                     period.left(4));
    // The trade code counts from 1, the list from 0. A setting that is no number becomes 0 and,
    // like a code beyond the list, leaves the name empty instead of reading outside the list.
    const int code = context.settings().Beruf.toInt();
    headLineBesideLogo(doc, 75, seite.DRUCK_SEITENBREITE, ps.SG1,
                       QStringLiteral("Fachrichtung ") +
                           (code >= 1 && code <= context.runTables().BERUFSLISTE.size()
                                ? context.runTables().BERUFSLISTE[code - 1].trimmed()
                                : QString()));
    seite.DRUCK_SCHRIFTHOEHE = ps.SG2;
    doc.WAEHLE_SCHRIFT(ps.SName, ps.SG2, 48, 1);
    doc.TXT_GERICHTET(250, 1, QStringLiteral("Name:"));
    doc.TXT_BEREICH(800, 250, 1000, 250 + h, 1, QStringLiteral("Prüf-Nr.:"));
    // The heights build on each other: with h = 40 the first rule lies at 300, the examiner line
    // at 350 and the second rule at 400. The returned start height is fixed and does not follow h.
    const int y1 = 250 + h + 10;
    doc.GDI_LINE(0, y1, kRechts, y1);
    const int y2 = y1 + 10 + h;
    doc.TXT_GERICHTET(y2, 1, QStringLiteral("Prüfer 1:"));
    doc.TXT_BEREICH(600, y2, 800, y2 + h, 1, QStringLiteral("Prüfer 2:"));
    doc.TXT_BEREICH(1200, y2, 1400, y2 + h, 1, QStringLiteral("Prüfer 3:"));
    doc.WAEHLE_SCHRIFT(ps.SName, ps.SG2, 48, 0);
    const int y3 = y2 + h + 10;
    doc.GDI_LINE(0, y3, kRechts, y3);
    return 500;
}

// The rows of group g's tables: the caption and the sub-areas, for every group but the first
// also the oral rows.
int blockZeilen(const Textzeilen& apr, int g, bool teil2)
{
    // Row 7, column 3 of a definition holds the number of sub-areas. With 4 of them the first
    // group has 5 rows; a later group has 7 in Teil 2 and 8 in Teil 1.
    const int n = static_cast<int>(zellwert(apr, 7, 3));
    return g == 1 ? n + 1 : n + (teil2 ? 3 : 4);
}

// What group g's block takes below its top: its rows, at least the two lines of its title box.
int blockHoehe(const Textzeilen& apr, int g, bool teil2)
{
    // A first group without sub-areas has one row of 50, yet its title box is 100 high; without
    // the minimum the next block would start too close to that box.
    return std::max(50 * blockZeilen(apr, g, teil2), 100);
}

// Draws one group at height y as four tables side by side and then writes the sub-areas over the
// empty rows. It never changes the page, so the caller must have made room for blockHoehe before.
void block(edk::RunContext& context, Druckseite& seite, AUSGABE& doc, const PrintSettings& ps,
           const Textzeilen& apr, int g, bool teil2, int y)
{
    const int n = static_cast<int>(zellwert(apr, 7, 3));
    const int r = blockZeilen(apr, g, teil2);
    // Row of the second caption, 0 when there is none. With n = 4 the caption is row 1, the
    // sub-areas are rows 2 to 5, the oral caption is row 6 and row 7 stays empty for the entry. In
    // Teil 1 the extra rows get no caption.
    const int l = teil2 && g > 1 ? n + 2 : 0;
    seite.DRUCK_SCHRIFTHOEHE = 40;
    doc.WAEHLE_SCHRIFT(ps.SName, 40, 48, 1);
    {
        DOC_TABELLE t(doc, 0, y, 1, r);
        t.TAB_ZEILENHOEHE(50);
        t.TAB_SPALTENBREITE(150);
        t.TAB_RAHMEN(1, 1, 1, r, 0, 0, 2, 3);
        // Shading first: the kit paints in call order, so the caption stays readable.
        schattiere(t, 1, 1, 1, 1);
        t.TAB_SETZE_ZELLE(1, 1, 5, QStringLiteral("Nr."), 1);
    }
    {
        // The left edges follow from the widths before them: 0 + 150 = 150, 150 + 600 = 750, and
        // the four point columns end at 750 + 4 * 130 = 1270. A changed width must be carried into
        // the next table and into the text boxes of the loop below.
        DOC_TABELLE t(doc, 150, y, 1, r);
        t.TAB_ZEILENHOEHE(50);
        t.TAB_SPALTENBREITE(600);
        t.TAB_RAHMEN(1, 1, 1, r, 0, 0, 2, 3);
        schattiere(t, 1, 1, 1, 1);
        t.TAB_SETZE_ZELLE(1, 1, 5, QStringLiteral("Teilbereiche"), 1);
        if (l > 0) {
            schattiere(t, 1, l, 1, l);
            t.TAB_SETZE_ZELLE(1, l, 5, QStringLiteral("mündl.Ergänzungsprüfung"), 1);
        }
    }
    {
        DOC_TABELLE t(doc, 750, y, 4, r);
        t.TAB_ZEILENHOEHE(50);
        t.TAB_SPALTENBREITE(130);
        t.TAB_RAHMEN(1, 1, 4, r, 0, 0, 2, 3);
        for (int c = 1; c <= 4; ++c) {
            schattiere(t, c, 1, c, 1);
            if (l > 0)
                schattiere(t, c, l, c, l);
        }
        static const char* const captions[] = {"%", "P1", "P2", "P3"};
        for (int c = 1; c <= 4; ++c) {
            t.TAB_SETZE_ZELLE(c, 1, 0, QLatin1String(captions[c - 1]), 3);
            if (l > 0)
                t.TAB_SETZE_ZELLE(c, l, 0, QLatin1String(captions[c - 1]), 3);
        }
    }
    {
        // This box ends at 1450 + 350 = 1800, which is kBreite; widening it means raising that
        // constant too.
        DOC_TABELLE t(doc, 1450, y, 1, 1);
        t.TAB_ZEILENHOEHE(100);
        t.TAB_SPALTENBREITE(350);
        // Two lines in the box: the group title and its weight.
        t.TAB_SETZE_ZELLEEX(1, 1, 5, 0, 16,
                            zelltext(apr, 8, 2) + QStringLiteral("\r\nWichtung ") +
                                zelltext(apr, 8, 3) + QStringLiteral("%"));
        t.TAB_RAHMEN(1, 1, 1, 1, 0, 0, 5, 9);
    }
    // Back from the bold caption size to the plain face for the texts of the rows.
    seite.DRUCK_SCHRIFTHOEHE = ps.SG2;
    doc.WAEHLE_SCHRIFT(ps.SName, ps.SG2, 48, 0);
    // Row k of the definition lands k steps below the top because the caption takes the first
    // step. P1 to P3 are left blank to be filled in by hand.
    for (int k = 1; k <= n; ++k) {
        const int yk = y + 50 * k;
        doc.TXT_BEREICH(5, yk, 150, yk + 50, 1, zelltext(apr, k, 1));
        doc.TXT_BEREICH(155, yk, 745, yk + 50, 1, zelltext(apr, k, 2));
        doc.TXT_BEREICH(750, yk, 870, yk + 50, 3,
                        NULLTRIM(zelltext(apr, k, 3), context.settings().DisplayNull));
    }
}

} // namespace

LaufzettelErgebnis LAUFZETTEL(edk::RunContext& context, QWidget* owner, const QString& period,
                              bool teil2)
{
    LaufzettelErgebnis res;
    Tabellenadapter db(context, owner);
    const GradingSettings gs = gradingSettings(context);
    // Checked before the print dialog opens, so a period that fails the check does not ask for a
    // printer first.
    if (!PRUEFGRUPPE(context, owner, db, gs, period, teil2))
        return res;
    auto doc = std::make_shared<AUSGABE>(context, QStringLiteral("GPLauf"));
    // A declined dialog is no failure: the result keeps both flags false.
    if (!doc->DOC_DRUCKER_DIALOG(owner, 1022, nullptr) || !doc->DOC_DRUCKEN_TRUE())
        return res;
    // The page set-up as the print dialog leaves it ("Eigenschaften..." may have changed it).
    const PrintSettings ps = listPrintSettings(context, kBreite);
    context.settings().SName = ps.SName; // in memory only
    Druckseite seite = pageValues(ps, ps.SG2, lineHeight(ps.SG2));
    PageHeadLogo logo(context);
    doc->DOC_SEITEN_MODUS();
    try {
        // All groups first: a group without parameters prints nothing at all.
        std::vector<Textzeilen> gruppen;
        // Teil 2 has four groups, Teil 1 five. The definitions are kept in group order, so group g
        // is found again at index g - 1.
        for (int g = 1; g <= (teil2 ? 4 : 5); ++g) {
            bool abbruch = false;
            GruppenAbfrage q;
            q.gruppe = QString::number(g);
            q.zeitraum = period;
            q.teil2 = teil2;
            const Textzeilen apr = HOLEGRUPPE(context, db, gs, abbruch, q);
            if (apr.empty())
                return res;
            gruppen.push_back(apr);
        }
        int y = kopf(context, seite, *doc, ps, logo, period, teil2);
        for (int g = 1; g <= static_cast<int>(gruppen.size()); ++g) {
            const Textzeilen& apr = gruppen[static_cast<size_t>(g - 1)];
            // A block that would run past the footer line starts on a new page.
            y = roomFor(y, blockHoehe(apr, g, teil2), seite.DRUCK_SEITENHOEHE,
                        [&] { return kopf(context, seite, *doc, ps, logo, period, teil2); });
            block(context, seite, *doc, ps, apr, g, teil2, y);
            // The 100 is the gap between blocks: a block of 7 rows starting at 500 takes 350, so
            // the next one starts at 950.
            y += blockHoehe(apr, g, teil2) + 100;
        }
    } catch (const std::exception&) {
        // The return below skips DOC_VERARBEITEN, so pages already built are dropped; fehler lets
        // the caller tell this from a cancelled dialog.
        res.fehler = true;
        context.ui().error(
            owner, QStringLiteral("Fehler"),
            QStringLiteral("Beim Aufbau des Laufzettels ist ein Fehler aufgetreten.\r\n"
                           "Es wird nichts ausgegeben."));
        return res;
    }
    res.ausgegeben = doc->DOC_VERARBEITEN();
    return res;
}

} // namespace edk::printing
