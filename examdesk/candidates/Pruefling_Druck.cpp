/*
 * Prints the candidate list from a set of record numbers. kandidatenListeDrucken hands druckLauf a
 * drawing callback, which runs once the print dialog has yielded an output. The callback first
 * copies the records into plain rows and closes the table, then lays the rows out page by page.
 * Page set-up and row geometry derive from the same list settings, so the limit used for page
 * breaks fits the page drawn on.
 */
#include "examdesk/candidates/Pruefling_Druck.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/foundation/print/PrintSettings.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "platform/ui/ui.h"

#include <memory>

namespace edk::candidates
{

namespace
{
constexpr int kRechts = -200000;
// The width the columns of the list prints take.
constexpr int kSpaltenBreite = 1800;
} // namespace

// Must use the width that seitenAnfang hands to beginListPage, or page breaks would be computed
// for a differently scaled page. The step follows the row font size SG2, not the title size SG1.
DruckMasse druckMasse(const RunContext& context)
{
    const PrintSettings s = listPrintSettings(context, kSpaltenBreite);
    const Druckseite seite = pageValues(s, s.SG2, lineHeight(s.SG2));
    DruckMasse m;
    m.schritt = lineHeight(s.SG2);
    m.breite = seite.DRUCK_SEITENBREITE;
    m.unten = seite.DRUCK_SEITENHOEHE;
    return m;
}

void seitenAnfang(const RunContext& context, AUSGABE& doc)
{
    const Settings& s = context.settings();
    beginListPage(doc, listPrintSettings(context, kSpaltenBreite));
    doc.WAEHLE_SCHRIFT(s.SName, s.SG1, 48, 1);
    // A missing logo would stop the whole print in the kit: it is left out instead.
    PageHeadLogo(context).draw(doc, druckMasse(context).breite);
}

// alle outranks nurJahr, which outranks the half-year. Winter 2024 with wiederholer set gives
// "WINTER 2024(Wiederholer)".
QString kandidatenUntertitel(const KandidatenKopf& k)
{
    QString t;
    if (k.alle)
        t = QStringLiteral("Alle Prüflinge");
    else if (k.nurJahr)
        t = QString::number(k.jahr); // the list holds both half-years of the year
    else
        t = (k.winter ? QStringLiteral("WINTER ") : QStringLiteral("SOMMER ")) +
            QString::number(k.jahr);
    if (k.wiederholer)
        t += QStringLiteral("(Wiederholer)");
    return t;
}

int kandidatenSeite(const RunContext& context, AUSGABE& doc, const KandidatenKopf& k)
{
    const Settings& s = context.settings();
    const DruckMasse m = druckMasse(context);
    seitenAnfang(context, doc);
    doc.TXT_GERICHTET(0, 1,
                      QStringLiteral("Prüflingsliste  Gesellenprüfung Teil ") +
                          (k.teil2 ? QStringLiteral("2") : QStringLiteral("1")));
    doc.TXT_GERICHTET(0, 2, kandidatenUntertitel(k));
    headLineBesideLogo(doc, 75, m.breite, s.SG1,
                       QStringLiteral("Fachrichtung ") + berufName(context, s.Beruf).trimmed());
    // This size also serves the rows, since kandidatenZeichnen selects no font itself.
    doc.WAEHLE_SCHRIFT(s.SName, s.SG2, 48, 1);
    const int y1 = 250, y2 = 250 + m.schritt;
    doc.TXT_BEREICH(5, y1, 400, y2, 1, QStringLiteral("ABVtr.Nr"));
    doc.TXT_BEREICH(410, y1, 500, y2, 1, QStringLiteral("T/W"));
    doc.TXT_BEREICH(510, y1, 1180, y2, 1, QStringLiteral("Prüfling"));
    // kandidatenZeichnen picks its cells by the same test. Headings and cells share their right
    // edges (1600 and 1800, or 1300, 1600 and 1800), so a column moved here must move there too.
    if (k.alle) {
        doc.TXT_BEREICH(1200, y1, 1600, y2, 2, QStringLiteral("P-GP1"));
        doc.TXT_BEREICH(1600, y1, 1800, y2, 2, QStringLiteral("P-GP2"));
    } else {
        doc.TXT_BEREICH(1100, y1, 1300, y2, 2, QStringLiteral("PrüfNr"));
        doc.TXT_BEREICH(1300, y1, 1600, y2, 2, QStringLiteral("Gruppe"));
        doc.TXT_BEREICH(1600, y1, 1800, y2, 2, QStringLiteral("Punkte"));
    }
    doc.GDI_LINE(0, y2 + 10, kRechts, y2 + 10);
    return 300;
}

void kandidatenZeichnen(const RunContext& context, AUSGABE& doc, const KandidatenKopf& k,
                        const std::vector<KandidatenDruckZeile>& rows)
{
    const DruckMasse m = druckMasse(context);
    // Handed to roomFor for the page breaks. The first call comes before the loop, so an empty
    // list still gets a page with its head and "0 Datensätze".
    const auto neueSeite = [&] { return kandidatenSeite(context, doc, k); };
    int y = neueSeite();
    for (const KandidatenDruckZeile& r : rows) {
        y = roomFor(y, m.schritt, m.unten, neueSeite);
        const int y2 = y + m.schritt;
        doc.TXT_BEREICH(5, y, 400, y2, 1, r.avnr);
        doc.TXT_BEREICH(410, y, 500, y2, 1, r.wh);
        doc.TXT_BEREICH(510, y, 1200, y2, 1, r.name);
        if (k.alle) {
            doc.TXT_BEREICH(1300, y, 1600, y2, 2, r.pp);
            doc.TXT_BEREICH(1600, y, 1800, y2, 2, r.ppG);
        } else {
            doc.TXT_BEREICH(1200, y, 1300, y2, 2, r.pnr);
            doc.TXT_BEREICH(1300, y, 1600, y2, 2, r.pgrp);
            doc.TXT_BEREICH(1600, y, 1800, y2, 2, r.punkte);
        }
        y = y2;
    }
    // The count line one line below the last row.
    y = roomFor(y, 2 * m.schritt, m.unten, neueSeite) + m.schritt;
    // Two steps were requested, one blank and one for this line; asking for one could put the
    // count below the lowest line. With a step of 40 and a last row ending at 500, it stands from
    // 540 to 580.
    doc.TXT_BEREICH(5, y, 400, y + m.schritt, 1,
                    QString::number(rows.size()) + QStringLiteral(" Datensätze"));
}

// Appends to out in the order of recnos without clearing it. Number 0 (the placeholder row) and
// numbers that cannot be reached are skipped, so fewer rows than recnos can result.
bool kandidatenLesen(RunContext& context, const std::vector<uint32_t>& recnos, bool teil2,
                     std::vector<KandidatenDruckZeile>& out)
{
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
        return false;
    tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
    auto t = [&](const char* f) { return db.str(QLatin1String(f)).trimmed(); };
    for (uint32_t n : recnos) {
        if (n == 0 || !db.goTo(n))
            continue;
        const QString wh = t("WH");
        // A WH of "21" prints as "2/1"; an empty one stays empty instead of showing a lone slash.
        out.push_back({t("AVNR"),
                       wh.isEmpty() ? QString() : wh.left(1) + QLatin1Char('/') + wh.right(1),
                       t("NAME"), t("PP"), t("PP_G"), teil2 ? t("PNR_G") : t("PNR"),
                       teil2 ? t("PGRP_G") : t("PGRP"), teil2 ? t("PP_G") : t("PP")});
    }
    db.closeUnchanged();
    return true;
}

void druckLauf(RunContext& context, QWidget* owner, const QString& name,
               const std::function<void(AUSGABE&)>& zeichnen)
{
    // Set before drawing because the page functions take the face from the context's settings; it
    // stays set after the print.
    context.settings().SName = QStringLiteral("ARIAL");
    auto doc = std::make_shared<AUSGABE>(context, name);
    QWidget* hauptfenster = context.mainWindow().window();
    if (doc->DOC_DRUCKER_DIALOG(hauptfenster ? hauptfenster : owner, 1022, nullptr) &&
        doc->DOC_DRUCKEN_TRUE()) {
        doc->DOC_SEITEN_MODUS();
        zeichnen(*doc);
    }
    doc->DOC_VERARBEITEN();
}

bool ungespeichertVorDruck(RunContext& context, QWidget* owner, bool unsaved)
{
    if (unsaved)
        context.ui().information(
            owner, QStringLiteral("Hinweis"),
            QStringLiteral("Es wurden Änderungen in den Eingabefeldern durchgeführt "
                           "!\r\nBitte speichern Sie erst die aktuellen Daten, dann "
                           "drucken Sie die Liste."));
    return unsaved;
}

// Reading inside the callback means a cancelled dialog opens no table. If PRUEFUNG cannot be
// opened, no page is started, yet druckLauf still finishes the document.
void kandidatenListeDrucken(RunContext& context, QWidget* owner, const KandidatenKopf& k,
                            const std::vector<uint32_t>& recnos)
{
    druckLauf(context, owner, QStringLiteral("Prüflinge"), [&](AUSGABE& doc) {
        std::vector<KandidatenDruckZeile> rows;
        if (kandidatenLesen(context, recnos, k.teil2, rows))
            kandidatenZeichnen(context, doc, k, rows);
    });
}

} // namespace edk::candidates
