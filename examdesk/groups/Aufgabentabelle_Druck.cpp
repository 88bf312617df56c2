/*
 * Draws a task table page by page through the print document and works out how many task rows each
 * page can carry. The two kopf functions turn the texts of a capture page or of menu mode into a
 * DruckKopf, which tabelleDrucken hands to kopfZeichnen for each page. Coordinates are absolute
 * tenths of a millimetre, so the fixed positions in the drawing code and the heights in
 * tabellenHoehe must be changed together. Tables come from a TabellenFabrik, which lets a caller
 * substitute its own kind of table. The caller opens the document beforehand, as tabelleDrucken
 * begins pages in it but does not open it.
 */
#include "examdesk/groups/Aufgabentabelle_Druck.h"
#include "common/foundation/RunContext.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/grading/Notentabelle.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"

namespace edk::groups
{

namespace
{

constexpr std::int32_t kPitch = 48;
constexpr std::int32_t kRechts = -200000;
// The lower rule of the title block lies at 380 + 3 * line height, so it stays above the tables
// while the line height of SG2 is at most 73.
constexpr std::int32_t kTabelleY = 600;
// Used both for drawing the rows and for working out how many fit; the two must agree or the
// tables run into the grade key.
constexpr std::int32_t kZeile = 50;
// The main table's nine columns and the text table beside them.
constexpr std::int32_t kSpalte = 170;
constexpr std::int32_t kTextspalte = 300;
// 9 * 170 + 300 = 1830, the 183 mm to which the print settings are scaled.
constexpr std::int32_t kBreite = 9 * kSpalte + kTextspalte;

QString text(const QStringList& l, int i)
{
    // Lists shorter than expected give empty texts instead of an access past the end; a negative
    // index is not caught.
    return i < l.size() ? l.at(i) : QString();
}

// The lowest y the tables may reach: 1 mm above the grade key.
std::int32_t grenze(const Druckseite& seite, const PrintSettings& ps)
{
    // The room for the key is kept free on each page, although the key itself is drawn on the last
    // one.
    return seite.DRUCK_SEITENHOEHE - notentabelleHoehe(ps) - 10;
}

// What the tables of a page take below their top: the heading and `anzahl` task rows, on the last
// page of a table also the two sum rows and, for a candidate's table, a free row and the line on
// rounding.
std::int32_t tabellenHoehe(int anzahl, bool letzte, bool alle, const PrintSettings& ps)
{
    // Ten tasks take 50 * 11 = 550; as the last page of an empty master 650, of a candidate's
    // table 700 plus one line height.
    std::int32_t h = kZeile * (anzahl + 1);
    if (letzte)
        h += 2 * kZeile + (alle ? kZeile + lineHeight(ps.SG2) : 0);
    return h;
}

// The most task rows whose tables end above the grade key (at least one).
int zeilenBisZumSchluessel(const Druckseite& seite, const PrintSettings& ps, bool letzte, bool alle)
{
    // Starting at 1 without a test guarantees progress: with 0 rows per page the page loop in
    // tabelleDrucken would never end.
    int n = 1;
    while (kTabelleY + tabellenHoehe(n + 1, letzte, alle, ps) <= grenze(seite, ps))
        ++n;
    return n;
}

void kopfZeichnen(const Druckseite& seite, AUSGABE& doc, const DruckKopf& kopf, bool alle,
                  PageHeadLogo& logo, const PrintSettings& ps)
{
    beginListPage(doc, ps);
    doc.WAEHLE_SCHRIFT(ps.SName, ps.SG1, kPitch, 1);
    logo.draw(doc, seite.DRUCK_SEITENBREITE);
    headLinePair(doc, 0, seite.DRUCK_SEITENBREITE, ps.SG1, kopf.links, kopf.rechts);
    headLineBesideLogo(doc, 75, seite.DRUCK_SEITENBREITE, ps.SG1, kopf.zeile75);
    headLineBesideLogo(doc, 175, seite.DRUCK_SEITENBREITE, ps.SG1, kopf.zeile175);

    doc.WAEHLE_SCHRIFT(ps.SName, ps.SG2, kPitch, 1);
    const std::int32_t l = lineHeight(ps.SG2);
    // For a master the list is empty, so text() leaves the space after each label blank.
    const QStringList p = alle ? kopf.person : QStringList();
    const QString datum = alle ? jetzt().date().toString(QStringLiteral("dd.MM.yyyy"))
                               : QString(30, QLatin1Char(' '));
    // The name, the examination number and the date each in a box of its own: a long name is
    // set smaller in its box, never under the number.
    doc.TXT_BEREICH(0, 350, 780, 350 + l, 1, QStringLiteral("Name: ") + text(p, 0));
    doc.TXT_BEREICH(800, 350, 1150, 350 + l, 1, QStringLiteral("Prüf-Nr.: ") + text(p, 1));
    doc.TXT_BEREICH(1200, 350, seite.DRUCK_SEITENBREITE, 350 + l, 2,
                    QStringLiteral("Datum: ") + datum);
    // The y values follow the line height l. With l = 40 the first rule is at 400, the examiners'
    // line runs from 450 to 490 and the second rule is at 500, each rule 10 below its text.
    std::int32_t y = 350 + l + 10;
    doc.GDI_LINE(0, y, kRechts, y);
    y = 370 + 2 * l;
    doc.TXT_BEREICH(0, y, 550, y + l, 1, QStringLiteral("Prüfer 1: ") + text(p, 2));
    doc.TXT_BEREICH(600, y, 1150, y + l, 1, QStringLiteral("Prüfer 2: ") + text(p, 3));
    doc.TXT_BEREICH(1200, y, 1750, y + l, 1, QStringLiteral("Prüfer 3: ") + text(p, 4));
    doc.WAEHLE_SCHRIFT(ps.SName, ps.SG2, kPitch, 0);
    y = 380 + 3 * l;
    doc.GDI_LINE(0, y, kRechts, y);
}

void kopfzellen(DOC_TABELLE& t, int spalten)
{
    t.WAEHLE_FARBE(11);
    t.WAEHLE_FARB_PINSEL();
    t.WAEHLE_FARBE(7);
    for (int j = 1; j <= spalten; ++j)
        t.TAB_RAHMEN(j, 1, j, 1, 5, 5, 2, 17);
    t.WAEHLE_FARBE(6);
    t.WAEHLE_FARB_PINSEL();
    t.WAEHLE_FARBE(7);
}

// A cell shows its text only when its value is above 0 (zero points stay empty).
QString zellText(const QString& s)
{
    // Negative values stay empty too. A shown value keeps the wording it was stored with, apart
    // from outer blanks.
    return toDouble(s) > 0 ? s.trimmed() : QString();
}

} // namespace

DruckKopf kopfSeitenModus(const edk::RunContext& context, const QStringList& pruefung,
                          const QString& fenster, const QString& bezeichnung,
                          const QString& fensterTitel)
{
    DruckKopf k;
    k.links = berufsName(context);
    k.rechts = text(pruefung, 5);
    k.zeile75 = QStringLiteral("Bewertung der Einzelaufgaben aus ") + fenster;
    // Drops the first 25 characters of the window caption; a caption no longer than that leaves
    // nothing after "Zeile".
    k.zeile175 = bezeichnung + QStringLiteral(" Zeile ") + fensterTitel.mid(25);
    k.person = pruefung.mid(0, 5);
    return k;
}

// Takes the block from texte 1 (part, trade area and period in one string) and texte 2 (sub-area
// line). With fewer than four texts it falls back to the run's trade name and underscores, and the
// period stays empty.
DruckKopf kopfMenueModus(const edk::RunContext& context, const QStringList& texte)
{
    DruckKopf k;
    if (texte.size() >= 4) {
        QStringList teile = STRING2ARRAY(texte.at(1));
        // Padding to three parts keeps the fixed indexes 0 to 2 below valid when the string holds
        // fewer.
        while (teile.size() < 3)
            teile << QString();
        // For this trade area the part is printed under another name: GP1 becomes ZP and the area
        // is cut to the bare word, while GP2 becomes GP and keeps its full area text.
        if (teile[1].contains(QLatin1String("Informationstechnik"))) {
            if (teile[0] == QLatin1String("GP1")) {
                teile[0] = QStringLiteral("ZP");
                teile[1] = QStringLiteral("Informationstechnik");
            } else if (teile[0] == QLatin1String("GP2")) {
                teile[0] = QStringLiteral("GP");
            }
        }
        k.links = teile[1];
        k.rechts = teile[2];
        k.zeile75 = QStringLiteral("Bewertung der Einzelaufgaben aus ") + teile[0];
        k.zeile175 = texte.at(2);
    } else {
        k.links = berufsName(context);
        k.zeile75 = QStringLiteral("Bewertung der Einzelaufgaben aus _____________________");
        k.zeile175 = QStringLiteral("____________________________________________________");
    }
    k.person = QStringList(5, QString());
    return k;
}

TabellenFabrik standardTabellen()
{
    return [](AUSGABE& doc, std::int32_t x, std::int32_t y, std::int32_t c, std::int32_t r) {
        return std::make_unique<DOC_TABELLE>(doc, x, y, c, r);
    };
}

PrintSettings tabellenDruckEinstellungen(const edk::RunContext& context)
{
    return listPrintSettings(context, kBreite);
}

int zeilenProSeite(const Druckseite& seite, const PrintSettings& ps)
{
    // The last argument has no effect here, since tabellenHoehe looks at it for a last page alone.
    return zeilenBisZumSchluessel(seite, ps, false, false);
}

int tabelleDrucken(edk::RunContext& context, QWidget* owner, AUSGABE& doc, const DruckKopf& kopf,
                   const Zeilen& zeilen, DruckArt art, PageHeadLogo& logo, const PrintSettings& ps,
                   Druckseite& seite, const TabellenFabrik& fabrik)
{
    const bool alle = art.alle;
    // Two capacities are needed: a page without sums holds at least as many rows as the last one,
    // which also carries the sum rows.
    const int proSeite = zeilenProSeite(seite, ps);
    // The last page also holds the two sum rows and, for a candidate's table, the note below
    // them.
    const int letzteSeite = zeilenBisZumSchluessel(seite, ps, true, alle);
    const int gesamt = static_cast<int>(zeilen.size());
    int start = 0;
    int seiten = 0;
    static const char* const kopfTexte[] = {"Nr.",   "P1",  "P2",  "P3", "%",
                                            "Summe", "P1%", "P2%", "P3%"};
    // The body runs at least once, so a table without rows still gives one page with headings, sum
    // rows and grade key.
    do {
        const int rest = gesamt - start;
        int anzahl = std::min(rest, proSeite);
        // The remaining rows would fit an ordinary page but not together with the sums. This page
        // then takes the surplus and the next one is filled as the last. With capacities 20 and 17
        // and 19 rows left, 2 are drawn here and 17 on the following page.
        if (anzahl == rest && rest > letzteSeite)
            anzahl = rest - letzteSeite;
        const bool letzte = start + anzahl >= gesamt;
        kopfZeichnen(seite, doc, kopf, alle, logo, ps);
        ++seiten;

        doc.WAEHLE_SCHRIFT(ps.SName, 35, kPitch, 1);
        const int n = anzahl + 1;
        std::unique_ptr<DOC_TABELLE> haupt = fabrik(doc, 0, kTabelleY, 9, n);
        // Same top and row count as the main table, starting at x 1530 where its ninth column
        // ends, so both read as one table.
        std::unique_ptr<DOC_TABELLE> texte = fabrik(doc, 9 * kSpalte, kTabelleY, 1, n);
        haupt->TAB_ZEILENHOEHE(kZeile);
        haupt->TAB_SPALTENBREITE(kSpalte);
        haupt->TAB_RAHMEN(1, 1, 9, n, 0, 0, 2, 3);
        texte->TAB_ZEILENHOEHE(kZeile);
        texte->TAB_SPALTENBREITE(kTextspalte);
        texte->TAB_RAHMEN(1, 1, 1, n, 0, 0, 2, 3);
        kopfzellen(*haupt, 9);
        kopfzellen(*texte, 1);
        for (int j = 1; j <= 9; ++j)
            haupt->TAB_SETZE_ZELLE(j, 1, 0, QString::fromUtf8(kopfTexte[j - 1]), 3);
        texte->TAB_SETZE_ZELLE(1, 1, 5, QStringLiteral("Anforderung"), 3);
        for (int k = 2; k <= n; ++k) {
            // Row 1 is the heading, so table row 2 shows zeilen[start].
            const Zeile& z = zeilen[start + k - 2];
            for (int l = 1; l <= 9; ++l) {
                // A master shows the number and the "%" column, besides the task text; points and
                // sums stay blank.
                if (!alle && l != 1 && l != 5)
                    continue;
                const QString t = l == 1 ? z[NR] : zellText(z[l - 1]);
                haupt->TAB_SETZE_ZELLE(l, k, 5, t, l <= 5 ? 3 : 2);
            }
            texte->TAB_SETZE_ZELLE(1, k, 5, z[AUFG], 1);
        }
        if (letzte) {
            // Starts at x 680, directly below the last task row, so its five columns lie under
            // columns 5 to 9 of the main table and the labels stand under "%".
            std::unique_ptr<DOC_TABELLE> summe =
                fabrik(doc, 4 * kSpalte, kTabelleY + kZeile * n, 5, 2);
            summe->TAB_ZEILENHOEHE(kZeile);
            summe->TAB_SPALTENBREITE(kSpalte);
            summe->TAB_RAHMEN(1, 1, 5, 2, 0, 0, 2, 3);
            summe->TAB_SETZE_ZELLE(1, 1, 0, QStringLiteral("Summe"), 3);
            summe->TAB_SETZE_ZELLE(1, 2, 0, QStringLiteral("gerundet"), 3);
            if (alle) {
                for (int c = SUMME; c <= P3PROZ; ++c) {
                    double s = 0;
                    // Sums run over the rows of the whole table, not just those on this page.
                    for (const Zeile& z : zeilen)
                        s += toDouble(z[c]);
                    // Value index c stands in main column c + 1, and this table begins four
                    // columns further right, hence c - 3: index 5 goes to column 2, under main
                    // column 6.
                    summe->TAB_SETZE_ZELLE(c - 3, 1, 5, formatFixed(s, 3).trimmed(), 2);
                    // Rounded from the full sum, not from the three-decimal text above it.
                    summe->TAB_SETZE_ZELLE(c - 3, 2, 5, formatFixed(s, 0).trimmed(), 3);
                }
                doc.WAEHLE_SCHRIFT(ps.SName, ps.SG2, kPitch, 1);
                // n rows, two sum rows and one free row lie above the note, the same count that
                // tabellenHoehe reserves.
                doc.TXT_GERICHTET(kTabelleY + kZeile * (n + 3), 1,
                                  art.uebernommen
                                      ? QStringLiteral("die kfm.gerundeten Werte P1% P2% P3% "
                                                       "werden in die Anforderung übernommen")
                                      : QStringLiteral("die kfm.gerundeten Werte P1% P2% P3% "
                                                       "wurden nicht in die Anforderung "
                                                       "übernommen"));
            }
            NOTENTABELLE(context, owner, doc, kTabelleY + kZeile * (n + 4), ps, seite);
        }
        start += anzahl;
    } while (start < gesamt);
    return seiten;
}

} // namespace edk::groups
