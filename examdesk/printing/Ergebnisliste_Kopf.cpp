// The result list's page head (full or short) and the empty grid of one group's table.
#include "examdesk/printing/Ergebnisliste.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Zahl.h"
#include "common/tables/RunTables.h"

#include <QFileInfo>

namespace edk::printing
{

// Columns ending in _G hold the Teil 2 values, so feld2 picks by a_.teil2, while name, address and
// AVNR are the same columns for both parts. WH and JAHR stay untrimmed because seiteMitKopf cuts
// them by character position.
Ergebnisliste::Kopf Ergebnisliste::kopfVon(const Satz& record) const
{
    auto feld = [&](const char* name) { return record.text(QLatin1String(name)); };
    auto feld2 = [&](const char* t1, const char* t2) { return feld(a_.teil2 ? t2 : t1); };
    Kopf k;
    k.name = feld("NAME").trimmed();
    k.pnr = feld2("PNR", "PNR_G").trimmed();
    k.wh = feld("WH");
    k.jahr = feld2("JAHR", "JAHR_G");
    k.firma = feld("FIRMA").trimmed();
    k.innung = feld("INNUNG").trimmed();
    k.strasse = feld("STRASSE").trimmed();
    k.plzOrt = feld("PLZ") + QLatin1Char(' ') + feld("ORT").trimmed();
    k.avnr = feld("AVNR").trimmed();
    // A date that cannot be read leaves the text empty, so the head shows its label alone.
    const QDate datum = readDate(feld("DATUM"));
    k.datum = datum.isValid() ? DTOC(datum) : QString();
    k.pruefer = {feld2("P1", "P1_G"), feld2("P2", "P2_G"), feld2("P3", "P3_G")};
    return k;
}

// The texts are read afresh from the record here and live only for this call; a null record must
// be caught first, since kopfVon dereferences it.
int Ergebnisliste::SEITENEU(AUSGABE& doc, bool full, const Satz* record)
{
    if (!record)
        return seiteMitKopf(doc, full, nullptr);
    const Kopf kopf = kopfVon(*record);
    return seiteMitKopf(doc, full, &kopf);
}

// Row positions grow with the line height of font size SG2, so the body start has to be taken from
// the return value and never assumed. A null kopf draws the labels without values in both forms of
// the head. Each path leaves the regular SG2 font selected.
int Ergebnisliste::seiteMitKopf(AUSGABE& doc, bool full, const Kopf* kopf)
{
    beginListPage(doc, ps_);
    const int w = seite_.DRUCK_SEITENBREITE;
    const QString face = ps_.SName;
    // The height is stored along with the font choice because zeile sizes its text area from the
    // stored value; selecting a font directly would leave the two out of step.
    auto fontOn = [&](int h, std::uint32_t flags) {
        seite_.DRUCK_SCHRIFTHOEHE = h;
        doc.WAEHLE_SCHRIFT(face, h, 48, flags);
    };
    auto zeile = [&](int x1, int x2, int y, const QString& s) {
        doc.TXT_BEREICH(x1, y, x2, y + lineHeight(seite_.DRUCK_SCHRIFTHOEHE), 1, s);
    };
    const int lH = lineHeight(ps_.SG2);
    // The short head uses one row and leaves a second one blank before the body.
    if (!full) {
        fontOn(ps_.SG2, 1);
        doc.TXT_ABSOLUT(0, 0, QStringLiteral("Name:"));
        zeile(150, 750, 0, kopf ? kopf->name : QString());
        zeile(800, 945, 0, QStringLiteral("Prüf-Nr:"));
        zeile(950, 1100, 0, kopf ? kopf->pnr : QString());
        fontOn(ps_.SG2, 0);
        return 2 * lH;
    }
    fontOn(ps_.SG1, 1);
    const QString logo = context_.PROGRAMMPFAD + QStringLiteral("ruvo100.bmp");
    if (!logoDa_)
        logoDa_ = QFileInfo::exists(logo);
    if (*logoDa_)
        doc.DI_BITMAP_BLT(w - 100, 70, 100, 122, logo);
    QString titel = QStringLiteral("Gesellenprüfung Teil ") +
                    (a_.teil2 ? QStringLiteral("2") : QStringLiteral("1"));
    const QString wh = kopf ? kopf->wh : QString();
    // A first character above 0 marks a repeat, and the last character after trimming is the
    // number shown: "1 " gives "Wiederholung 1", while "0" leaves the title as it is.
    if (toDouble(wh.left(1)) > 0)
        titel += QStringLiteral("  Wiederholung ") + wh.trimmed().right(1);
    const QString jahr = kopf ? kopf->jahr : QString();
    // The period is split by position: "2024WI" becomes "WINTER 2024". Every ending other than
    // "WI" is shown as SOMMER.
    const QString zeit = kopf ? (jahr.right(2) == QLatin1String("WI") ? QStringLiteral("WINTER")
                                                                      : QStringLiteral("SOMMER")) +
                                    QLatin1Char(' ') + jahr.left(4)
                              : QString();
    headLinePair(doc, 0, w, ps_.SG1, titel, zeit);
    const int code = gs_.beruf.toInt();
    // The trade code counts from 1, the list from 0. Text that is not a number converts to 0,
    // fails the range check and leaves the name empty instead of indexing outside the list.
    const QString berufName = code >= 1 && code <= context_.runTables().BERUFSLISTE.size()
                                  ? context_.runTables().BERUFSLISTE[code - 1].trimmed()
                                  : QString();
    headLineBesideLogo(doc, 60, w, ps_.SG1, QStringLiteral("Fachrichtung ") + berufName);

    fontOn(ps_.SG2, 1);
    const struct {
        int row;
        QString left;
        QString mid;
    } labels[] = {{0, QStringLiteral("Name:"), QStringLiteral("Firma:")},
                  {1, QStringLiteral("Prüf-Nr:"), QStringLiteral("Zusatz:")},
                  {2, QStringLiteral("Strasse:"), QString()},
                  {3, QStringLiteral("Plz-Ort:"), QStringLiteral("Ausb.Nr:")},
                  {4, QStringLiteral("Erfasst:"), QString()}};
    for (const auto& l : labels) {
        const int y = 150 + l.row * lH;
        doc.TXT_ABSOLUT(0, y, l.left);
        // A null text marks a row without a middle label.
        if (!l.mid.isNull())
            zeile(800, 945, y, l.mid);
    }
    doc.TXT_GERICHTET(150 + 4 * lH, 2,
                      QStringLiteral("Datum: ") +
                          (a_.druckdatum.isValid() ? DTOC(a_.druckdatum) : QString()));
    // The rule lies below the five label rows and the examiners' row follows it. With a line
    // height of 50 the last label row is at 350, the rule at 410, the examiners at 420 and the
    // body starts at 520.
    doc.GDI_LINE(0, 160 + 5 * lH, kRechterRand, 160 + 5 * lH);
    const int yP = 170 + 5 * lH;
    zeile(0, 150, yP, QStringLiteral("Prüfer 1:"));
    zeile(600, 750, yP, QStringLiteral("Prüfer 2:"));
    zeile(1200, 1350, yP, QStringLiteral("Prüfer 3:"));
    if (!kopf) {
        fontOn(ps_.SG2, 0);
        return 150 + 2 * lH;
    }
    zeile(150, 750, 150, kopf->name);
    zeile(950, 1600, 150, kopf->firma);
    zeile(150, 750, 150 + lH, kopf->pnr);
    zeile(950, 1600, 150 + lH, kopf->innung);
    zeile(150, 750, 150 + 2 * lH, kopf->strasse);
    zeile(150, 750, 150 + 3 * lH, kopf->plzOrt);
    zeile(950, 1600, 150 + 3 * lH, kopf->avnr);
    zeile(150, 750, 150 + 4 * lH, kopf->datum);
    zeile(160, 580, yP, kopf->pruefer[0]);
    zeile(760, 1180, yP, kopf->pruefer[1]);
    zeile(1360, w, yP, kopf->pruefer[2]);
    fontOn(ps_.SG2, 0);
    return 170 + 7 * lH;
}

// With two or more rows the count is the caption, the rows, a blank row, the average and this row:
// 3 rows give 7. A single row has no average, so it follows directly as row 3.
// Gruppenblock::muendlich places its title by this number, so both must change together.
int Ergebnisliste::kopfzeileDerZusatzzeilen(int rows, bool extra)
{
    return rows == 0 ? (extra ? 4 : 3) : rows == 1 ? 3 : rows + 4;
}

int Ergebnisliste::TABELLE(AUSGABE& doc, int y, const QString& title, int rows,
                           const QString& flags, bool teil2, bool extra)
{
    int r = kopfzeileDerZusatzzeilen(rows, extra);
    // The extra-row title shares the row below the sub-area rows and their average with the
    // second caption row; the extra rows and their sums follow it.
    const int zweiteKopfzeile = flags.contains(QLatin1Char('T')) ? r : 0;
    if (zweiteKopfzeile) {
        // Room for the rows muendlich and ergebniszeile print below the title: the average and
        // "Gruppe bewertet" in Teil 2, plus four sum rows in Teil 1. Each set flag adds its own
        // oral row. Three task rows with flags "TT" give 7 + 6 + 2 = 15 rows in Teil 1 and 11 in
        // Teil 2.
        r += teil2 ? 2 : 6;
        if (flags.left(1) == QLatin1String("T"))
            ++r;
        if (flags.mid(1, 1) == QLatin1String("T"))
            ++r;
    }
    seite_.DRUCK_SCHRIFTHOEHE = 30;
    doc.WAEHLE_SCHRIFT(ps_.SName, 30, 48, 1);
    static const QString captions[] = {QStringLiteral("%"),    QStringLiteral("P1"),
                                       QStringLiteral("P2"),   QStringLiteral("P3"),
                                       QStringLiteral("PSum"), QString(),
                                       QStringLiteral("/3x%")};
    // Four tables side by side, each starting where the one before ends: 150, 650, 650 + 7 * 130 =
    // 1560, and 1560 + 240 = 1800, which is kSpaltenBreite. Gruppenblock's text positions rely on
    // these edges; P1, for instance, starts at 650 + 130 = 780.
    const struct {
        int x, cols, width, rows;
    } tabs[] = {{0, 1, 150, r}, {150, 1, 500, r}, {650, 7, 130, r}, {1560, 1, 240, 1}};
    for (int t = 0; t < 4; ++t) {
        DOC_TABELLE tab(doc, tabs[t].x, y, tabs[t].cols, tabs[t].rows);
        tab.TAB_SPALTENBREITE(tabs[t].width);
        tab.TAB_ZEILENHOEHE(50);
        // The narrow table at the right has a single row for the group title and skips the shading
        // and column captions.
        if (t == 3) {
            tab.TAB_RAHMEN(1, 1, 1, 1, 0, 0, 1, 15);
            tab.TAB_RAHMEN(1, 1, 1, 1, 5, 5, 5, 1 | 8);
            tab.TAB_SETZE_ZELLE(1, 1, 5, title, 1);
            continue;
        }
        tab.TAB_RAHMEN(1, 1, tabs[t].cols, tabs[t].rows, 0, 0, 1, 15);
        tab.TAB_RAHMEN(1, 1, tabs[t].cols, tabs[t].rows, 5, 5, 2, 1 | 2);
        // The second caption row (not in the number column) under the same shading.
        const bool zweite = t > 0 && zweiteKopfzeile > 0 && zweiteKopfzeile <= tabs[t].rows;
        schattiere(tab, 1, 1, tabs[t].cols, 1, zweite ? zweiteKopfzeile : 0);
        if (t == 0)
            tab.TAB_SETZE_ZELLE(1, 1, 5, QStringLiteral("Nr."), 1);
        else if (t == 1)
            tab.TAB_SETZE_ZELLE(1, 1, 5, QStringLiteral("Teilbereiche"), 1);
        else
            for (int c = 1; c <= 7; ++c) {
                tab.TAB_SETZE_ZELLE(c, 1, 0, captions[c - 1], 3);
                if (zweiteKopfzeile)
                    tab.TAB_SETZE_ZELLE(c, zweiteKopfzeile, 0, captions[c - 1], 3);
            }
    }
    // Leaves the regular font of height 40 selected in place of the bold caption font. The grid's
    // height is not reported, so the caller has to advance its own line.
    seite_.DRUCK_SCHRIFTHOEHE = 40;
    doc.WAEHLE_SCHRIFT(ps_.SName, 40, 48, 0);
    return y;
}

} // namespace edk::printing
