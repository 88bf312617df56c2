// The examination report: grading of the selected candidates with the correction of stored
// group grades (read back with dbfread), the grade distribution and statuses, and the printed
// report read back with pdftotext: positions, the counts as DisplayNull says, the forms texts.
#include "common/foundation/RunContext.h"
#include "examdesk/printing/Berichtsbogen.h"
#include "examdesk/printing/Window_STATISTIK.h"
#include "printing_fixture.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QLabel>

using namespace printingtest;
using edk::printing::HOLERESULT;
using edk::printing::STAT_WND;

namespace
{

// Origin of the report's own coordinates in the PDF: an expected y of 137 is looked for at 237,
// and an x of 790 at 990. If the page margins change, these two values move all position checks
// together.
constexpr int kTop = 100;
constexpr int kLeft = 200;
using ui::Reply;

// Builds on the shared printing fixture with candidates whose five groups carry one and the same
// stored result, so a test varies just the total, the points or the stored grade digit.
class BerichtTest : public PrintingTest
{
  protected:
    // A Teil-1 candidate: all groups complete at `punkte` of 300 with the stored grade `note`.
    int teil1Kandidat(const char* name, const char* pp100, double pts = 250, char note = '2')
    {
        // Each candidate made here has examination number 1, which is why the question about
        // stored grades later names "Zwei (Prüf-Nr. 1)".
        Fields f = teil1(QLatin1String(name), QStringLiteral("1"));
        f["PP100"] = QLatin1String(pp100);
        // The entries stay at 80 whatever `pts` and `note` are. The default of 250 of 300 is about
        // 83 percent and counts as grade 2, so passing another digit as `note` makes a stored
        // grade that disagrees.
        for (int g = 1; g <= 5; ++g)
            f[QStringLiteral("G%1").arg(g)] = mitErgebnis(gruppe(punkte(80)), pts, 300, note);
        // Gives back the record number counted from 1. dbfread counts records from 0, hence the
        // `zwei - 1` in the tests.
        return kandidat(f);
    }
};

} // namespace

// Writes ten candidates of Teil 1, selects them and evaluates them without printing. The totals
// 95, 85, 70, 55, 40 and 20 give one candidate for each grade from 1 to 6; the others are the
// special cases: a missing entry, a total of 0, a locked part and no total.
TEST_F(BerichtTest, Teil1GradesCorrectionsAndDistribution)
{
    teil1Kandidat("Eins", "95");
    const int zwei = teil1Kandidat("Zwei", "85", 250, '5'); // stored grade disagrees
    teil1Kandidat("Drei", "70");
    teil1Kandidat("Vier", "55");
    Fields fuenf = teil1(QStringLiteral("Fuenf"), QStringLiteral("1"));
    fuenf["PP100"] = "40";
    // Group 5 gets 60 of 300, which is 20 percent and grade 6, although its entries are 80 as in
    // the other groups. The distribution below counts it as a 6, so the grade follows the stored
    // points and not the entries.
    for (int g = 1; g <= 5; ++g)
        fuenf[QStringLiteral("G%1").arg(g)] =
            mitErgebnis(gruppe(punkte(80)), g == 5 ? 60 : 250, 300, g == 5 ? '6' : '2');
    kandidat(fuenf);
    teil1Kandidat("Sechs", "20");
    Fields lueckig = teil1(QStringLiteral("Lücke"), QStringLiteral("1"));
    lueckig["PP100"] = "70";
    // The stored result of group 2 stays complete at 250 of 300 while its first entry is -1. This
    // separates the group's grade, which is still given, from the overall grade, which is not.
    for (int g = 1; g <= 5; ++g) {
        std::vector<int> e = punkte(80);
        if (g == 2)
            e[0] = -1; // one required entry missing
        lueckig[QStringLiteral("G%1").arg(g)] = mitErgebnis(gruppe(e), 250, 300, '2');
    }
    kandidat(lueckig);
    teil1Kandidat("Null", "0");
    Fields gesperrt = teil1(QStringLiteral("Gesperrt"), QStringLiteral("1"));
    gesperrt["ZU1"] = "T";
    kandidat(gesperrt);
    teil1Kandidat("Ohne", ""); // every group graded, Teil 1 without a result

    const auto auswahl = edk::printing::berichtKandidaten(testsupport::context(), nullptr,
                                                          QStringLiteral("2024SO"), false);
    ASSERT_TRUE(auswahl);
    ASSERT_EQ(auswahl->liste.size(), 9) << "the locked part is not selected";
    const auto a = HOLERESULT(testsupport::context(), nullptr, auswahl->liste,
                              QStringLiteral("2024SO"), false);
    // Index 0 to 5 are the grades 1 to 6, index 6 is "no result": the candidate with the gap and
    // the one without a total. With the total of 0 left out, the counts add up to 8 of the 9
    // listed.
    EXPECT_EQ(a.spiegel.gesamt, (std::array<int, 7>{1, 1, 1, 1, 1, 1, 2}))
        << "a stored total of 0 is counted nowhere";
    // Group 5 across all nine listed: eight times grade 2, the gap's candidate included, and the
    // one 6 of "Fuenf".
    EXPECT_EQ(a.spiegel.gruppen[4], (std::array<int, 7>{0, 8, 0, 0, 0, 1, 0}));
    // "gleich/besser Note 4" counts among the examinations carried out in full only (not the
    // gap's nor the one without a result of Teil 1): never more than "kpl. ausgeführte".
    EXPECT_EQ(a.spiegel.alleBis4, 6);
    // Nine listed less the two without a result leave seven carried out in full. "Fuenf" drops out
    // through the 6 in group 5, which leaves the six expected above; "Sechs" and "Null" do count,
    // as their group grades are all 2.
    EXPECT_LE(a.spiegel.alleBis4, int(auswahl->liste.size()) - a.spiegel.gesamt[6]);
    ASSERT_EQ(a.zeilen.size(), 9u);
    // Rows keep the order of the list, so index 6 is the seventh candidate written. An overall
    // grade of 0 stands for "none".
    const auto& luecke = a.zeilen[6];
    EXPECT_EQ(luecke.noten, (std::vector<int>{2, 2, 2, 2, 2}));
    EXPECT_EQ(luecke.gesamtnote, 0);
    EXPECT_EQ(a.zeilen[0].pruefnummer, "    1  ");
    // 95 points at the 30 percent of Teil 1 are 28,50, written with a decimal comma and padded on
    // the left.
    EXPECT_EQ(a.zeilen[0].anrechnung, " 28,50");
    // The evaluation counts the recomputed grade and lists the wrong stored digits of "Zwei"
    // (one per group) without writing them.
    EXPECT_EQ(a.zeilen[1].noten, (std::vector<int>{2, 2, 2, 2, 2}));
    ASSERT_EQ(a.abweichungen.size(), 5u);
    EXPECT_EQ(a.abweichungen[0].recno, zwei);
    EXPECT_EQ(a.abweichungen[0].feld, "G1");
    EXPECT_EQ(a.abweichungen[0].gespeichert, "5");
    EXPECT_EQ(a.abweichungen[0].berechnet, 2);
    // The grade digit stands at offset 89 of the group field. Reading it from the file shows that
    // the evaluation alone leaves the stored 5 in place.
    EXPECT_EQ(dbfread(zwei - 1, "G1").mid(89, 1), "5");
}

// The report asks once before it corrects stored grades and prints the recomputed grades
// whatever the answer; "No" leaves the table as it was (read back with dbfread), "Yes" corrects
// the wrong digits only.
TEST_F(BerichtTest, DisagreeingStoredGradesAreCorrectedOnlyWhenTheUserAgrees)
{
    teil1Kandidat("Eins", "95");
    const int zwei = teil1Kandidat("Zwei", "85", 250, '5');
    const QString vorher = dbfread(zwei - 1, "G1");
    // "No" has to come first: both rounds use the same table, and after a "Yes" no digit would
    // disagree any more, so the second round would have nothing to ask.
    for (const Reply antwort : {Reply::No, Reply::Yes}) {
        SCOPED_TRACE(antwort == Reply::Yes ? "Ja" : "Nein");
        ui->boxes.clear();
        ui->replies.push_back(antwort);
        STAT_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        // With CHK5 clicked the overview is printed as page 1, where the grades are looked up
        // below.
        w.findChild<QCheckBox*>("CHK5")->click();
        const QString pdf = root.file(antwort == Reply::Yes ? "ja.pdf" : "nein.pdf");
        druckInDatei(pdf);
        w.PSHDRUCK();
        int fragen = 0;
        for (const auto& b : ui->boxes)
            if (b.caption == QLatin1String("Gespeicherte Noten")) {
                ++fragen;
                EXPECT_TRUE(b.text.contains(
                    QStringLiteral("Zwei (Prüf-Nr. 1), G1: gespeichert 5, berechnet 2\r\n")))
                    << b.text.toStdString();
                EXPECT_TRUE(b.text.contains(QStringLiteral("G5: gespeichert 5, berechnet 2")));
                // "Eins" has stored digits that agree with the computed ones, so it must not
                // appear in the question.
                EXPECT_FALSE(b.text.contains(QStringLiteral("Eins")));
            }
        EXPECT_EQ(fragen, 1) << log().toStdString();
        const pdfprobe::Layout l = pdfprobe::read(pdf);
        ASSERT_TRUE(l.ok);
        // The overview shows the recomputed grades either way: no 5 among Zwei's grades.
        const pdfprobe::Box* name = l.word(1, QStringLiteral("Zwei"));
        ASSERT_TRUE(name);
        QStringList noten;
        // Collects the words on the line of the name (y within 6) whose x lies between 990 and
        // 1260, the columns of the five group grades. The words come in reading order, so they can
        // be joined and compared as one text.
        for (const pdfprobe::Box& b : l.words)
            if (b.page == 1 && std::abs(b.yMin - name->yMin) < 6 && b.xMin > kLeft + 790 &&
                b.xMax < kLeft + 1060)
                noten << b.text;
        EXPECT_EQ(noten.join(' '), "2 2 2 2 2");
        const QString g1 = dbfread(zwei - 1, "G1");
        if (antwort == Reply::No) {
            EXPECT_EQ(g1, vorher);
            EXPECT_EQ(dbfread(zwei - 1, "G5").mid(89, 1), "5");
        } else {
            // The whole field is compared, not just the digit: the correction may change the one
            // character at offset 89 and must keep everything before and after it.
            EXPECT_EQ(g1, vorher.left(89) + QStringLiteral("2") + vorher.mid(90));
            EXPECT_EQ(dbfread(zwei - 1, "G5").mid(89, 1), "2");
        }
        EXPECT_EQ(dbfread(0, "G1").mid(89, 1), "2");
    }
}

// Seven candidates of Teil 2, one per way to reach a status, except that two share a regulation
// for which no weights exist.
TEST_F(BerichtTest, Teil2StatusesExemptionAndMissingRegulation)
{
    // Stores 200 of 300, about 67 percent and grade 3, in each area. A field that begins with F
    // marks an exempt area and is left as it is; a result written there would undo the exemption
    // under test.
    auto mitPunkten = [](Fields f) {
        for (int g = 1; g <= 4; ++g) {
            const QString k = QStringLiteral("G%1_G").arg(g);
            if (!f[k].startsWith(QLatin1Char('F')))
                f[k] = mitErgebnis(f[k], 200, 300, '3');
        }
        return f;
    };
    kandidat(mitPunkten(teil2(QStringLiteral("Bestanden"), QStringLiteral("1"))));
    Fields frei = mitPunkten(teil2(QStringLiteral("Befreit"), QStringLiteral("2"), 70, true));
    kandidat(frei);
    // Failed: the Kundenauftrag graded 5 (its flag says so too).
    Fields nicht = mitPunkten(teil2(QStringLiteral("Nicht"), QStringLiteral("3")));
    nicht["G1_G"] = mitErgebnis(nicht["G1_G"], 120, 300, '5');
    nicht["OK"] = "F";
    kandidat(nicht);
    Fields leer = mitPunkten(teil2(QStringLiteral("Leer"), QStringLiteral("4")));
    leer["PP_G"] = "";
    leer["OK"] = "F";
    kandidat(leer);
    // Two candidates with the same unknown regulation, so that the count of boxes at the end can
    // tell one box per regulation from one per candidate.
    for (const char* n : {"Alt1", "Alt2"}) {
        Fields alt = mitPunkten(teil2(QLatin1String(n), QStringLiteral("5")));
        alt["VERSION"] = "VO1999";
        kandidat(alt);
    }
    // A pass flag stored with Teil 1's result but without the total: no examination carried out
    // in full, so it is counted as no pass.
    Fields ohneSumme = mitPunkten(teil2(QStringLiteral("Ohne Summe"), QStringLiteral("6")));
    ohneSumme["PP_G"] = "";
    kandidat(ohneSumme);
    const auto auswahl = edk::printing::berichtKandidaten(testsupport::context(), nullptr,
                                                          QStringLiteral("2024SO"), true);
    ASSERT_TRUE(auswahl);
    const auto a =
        HOLERESULT(testsupport::context(), nullptr, auswahl->liste, QStringLiteral("2024SO"), true);
    ASSERT_EQ(a.zeilen.size(), 7u);
    QStringList status;
    for (const auto& z : a.zeilen)
        status << z.status;
    EXPECT_EQ(status,
              (QStringList{"bestanden", "bestanden", "nicht bestanden", "Punktesumme fehlt",
                           "nicht kpl. erfasst", "nicht kpl. erfasst", "Punktesumme fehlt"}));
    EXPECT_EQ(a.spiegel.bestanden, 2) << "counted among the examinations carried out in full";
    EXPECT_EQ(a.zeilen[1].noten[3], 0) << "the exempt WiSo area has no grade";
    // Index 6 counts those without a grade. The exempt candidate is the one case in area 4; the
    // two whose regulation has no weights do not add to it.
    EXPECT_EQ(a.spiegel.gruppen[3][6], 1);
    // The plain sum of both parts, 18 + 44. The exempt candidate below has the 18 divided by 0,9
    // first, which makes 20 + 44 = 64.
    EXPECT_EQ(a.zeilen[0].punkte, "62");
    // The exempt candidate's total as the verdict forms it: PP 18 / 0,9 + PP_G 44.
    EXPECT_EQ(a.zeilen[1].punkte, "64");
    int boxen = 0;
    for (const auto& b : ui->boxes)
        boxen += b.caption.startsWith(QLatin1String("Fehlende Wichtungs-Parameter")) ? 1 : 0;
    EXPECT_EQ(boxen, 1) << "one box per regulation";
}

TEST_F(BerichtTest, PrintedReportWithOverviewFormsTextsAndDisplayNull)
{
    teil1Kandidat("Eins", "95");
    teil1Kandidat("Zwei", "85");
    QDir().mkpath(dp + QStringLiteral("formular"));
    QFile text(dp + QStringLiteral("formular/BERICHTSBOGEN.TXT"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The bytes are "öß" in Windows-1252, as the forms text is stored. The literal is split before
    // the "e" because a hex escape takes in all hex digits that follow, and "\xDFe" would be read
    // as one escape.
    text.write("Schlusstext Gr\xF6\xDF"
               "e\r\n");
    // Seventy paragraphs are more than the rest of the report page holds, so the text has to run
    // on to a further page.
    for (int i = 1; i <= 70; ++i)
        text.write(QByteArray("Absatz ") + QByteArray::number(i) + " mit\tTab und etwas Text\r\n");
    text.close();

    for (bool displayNull : {false, true}) {
        SCOPED_TRACE(displayNull);
        testsupport::context().settings().DisplayNull = displayNull;
        ui->boxes.clear();
        STAT_WND w(testsupport::context(), nullptr);
        ASSERT_TRUE(w.SETUP());
        EXPECT_EQ(w.findChild<QLabel*>("TXT1")->text(), "2");
        w.findChild<QCheckBox*>("CHK5")->click();
        const QString pdf = root.file(QStringLiteral("bericht%1.pdf").arg(displayNull));
        druckInDatei(pdf);
        w.PSHDRUCK();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        const pdfprobe::Layout l = pdfprobe::read(pdf);
        ASSERT_TRUE(l.ok) << log().toStdString();
        ASSERT_GE(l.pageCount(), 3) << "overview, report page, the text runs on";
        EXPECT_TRUE(l.line(1, QStringLiteral("Prüfnr./WH")));
        EXPECT_TRUE(l.line(1, QStringLiteral("30%")));
        EXPECT_FALSE(l.line(1, QStringLiteral("Berichtsbogen")));
        const struct {
            const char* text;
            int y;
        } at[] = {{"Berichtsbogen", 0},
                  {"Fachrichtung", 137},
                  {"Name der Prüfinstitution", 350},
                  {"02.05.2024", 390},
                  {"Notenspiegel zur Prüfung", 540},
                  {"Anforderungsgruppen", 590},
                  {"Gesamtzahl der Prüflinge: 2", 990},
                  {"kpl. ausgeführte Prüfungen: 2", 1040}};
        // Each text must start within 6 of its place on page 2; "kpl. ausgeführte Prüfungen: 2" at
        // 1040, for example, is expected at 1140.
        for (const auto& e : at) {
            const pdfprobe::Box* b = l.line(2, QString::fromUtf8(e.text));
            ASSERT_TRUE(b) << e.text;
            EXPECT_NEAR(b->yMin, kTop + e.y, 6) << e.text;
        }
        EXPECT_TRUE(l.line(2, QStringLiteral("gleich/besser Note 4: 2")));
        EXPECT_TRUE(l.line(2, QStringLiteral("Schlusstext Größe")));
        EXPECT_TRUE(l.line(2, QStringLiteral("in Ordnung")));
        // The last paragraph on the last page shows that nothing was cut off. The text searched
        // ends before the tab, so it does not depend on how a tab is printed.
        EXPECT_TRUE(l.pageText(l.pageCount()).contains(QStringLiteral("Absatz 70 mit")));
        // Zero counts: empty cells, or "0" with DisplayNull.
        int zeros = 0;
        // Counts words that are exactly "0" on the report page; a 0 inside a number such as 30%
        // does not match.
        for (const pdfprobe::Box& b : l.words)
            zeros += b.page == 2 && b.text == QLatin1String("0") ? 1 : 0;
        if (displayNull)
            EXPECT_GT(zeros, 30);
        else
            EXPECT_EQ(zeros, 0);
        // Holds for the words of every page, the run-on text included: none may reach below 2780,
        // with the usual tolerance of 6.
        for (const pdfprobe::Box& b : l.words)
            EXPECT_LE(b.yMax, kTop + 2680 + 6) << b.text.toStdString();
    }
}

TEST_F(BerichtTest, WithoutInstallationTradeAreaTheSelectionStopsAtTheFirstCandidateWithOne)
{
    Fields ohne = teil1(QStringLiteral("Ohne"), QStringLiteral("1"));
    ohne["BERUF"] = "";
    kandidat(ohne);
    kandidat(teil1(QStringLiteral("Mit"), QStringLiteral("2")));
    kandidat(teil1(QStringLiteral("Auch"), QStringLiteral("3")));
    indizieren();
    // With no trade area set, the candidate whose BERUF is empty fits and the second one does not.
    // The third is there to show that the selection ends at the mismatch instead of skipping it.
    testsupport::context().settings().Beruf = QString();
    const auto auswahl = edk::printing::berichtKandidaten(testsupport::context(), nullptr,
                                                          QStringLiteral("2024SO"), false);
    ASSERT_TRUE(auswahl);
    EXPECT_EQ(auswahl->liste, QList<int>{1});
    EXPECT_EQ(auswahl->anzahl, 1); // the count of the listed candidates the report prints
    EXPECT_TRUE(ui->shown(QStringLiteral("Fehler"),
                          QStringLiteral("passt nicht zum gewählten Fachbereich")));
}

TEST_F(BerichtTest, WithoutTheRightTheReportNeitherPrintsNorCorrects)
{
    // The stored 5 disagrees with the computed 2. Without such a digit the last check would pass
    // even if the report did correct grades.
    const int rec = teil1Kandidat("Zwei", "85", 250, '5');
    testsupport::context().RECHTESTRING = QStringLiteral("NJNN"); // capture only
    STAT_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    const QString pdf = root.file(QStringLiteral("ohne.pdf"));
    druckInDatei(pdf);
    w.PSHDRUCK();
    EXPECT_TRUE(ui->shown(QStringLiteral("Zugriffsrechte")));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(dbfread(rec - 1, "G1").mid(89, 1), "5");
}
