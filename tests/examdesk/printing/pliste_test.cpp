// The candidate list: the window's count and box rules, and the print run into a PDF read back
// with pdftotext: every data block, repeat chains, locked records, the ranking with ties, a note
// longer than a page, Esc during a run and a missing table.
#include "common/foundation/RunContext.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "printing_fixture.h"
#include "support/bestandene_teile.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>

using namespace printingtest;
using edk::printing::PLISTE_WND;

namespace
{

// Each test writes candidates into a temporary table, opens the window on it and works its widgets
// by object name, then judges the run by the words and positions found in the printed file. The
// table must be filled before SETUP, and the answer to the print dialog queued before PSHDRUCK,
// because the run asks for its target while it is under way. Positions are in tenths of a
// millimetre. kTop is the offset, 10 mm here, that is added to each expected height, so a line
// expected at kTop + 150 sits 25 mm down the page.
constexpr int kTop = 100;

class PListeTest : public PrintingTest
{
  protected:
    // Looks a widget up by type and object name together. findChild gives null when either differs
    // and the tests use the result unchecked, so renaming a widget or changing its class in the
    // window has to be followed here.
    template <class T> static T* c(PLISTE_WND& w, const char* name)
    {
        return w.findChild<T*>(QLatin1String(name));
    }
    // Runs the print of the window into a PDF and reads it back.
    pdfprobe::Layout drucke(PLISTE_WND& w)
    {
        // The counter gives each run within a test its own file, so a second run cannot be judged
        // by the PDF of the first.
        const QString pdf = root.file(QStringLiteral("liste%1.pdf").arg(++runs_));
        // The handler has to be waiting before PSHDRUCK starts, as the print dialog takes its
        // answer from that queue.
        druckInDatei(pdf);
        w.PSHDRUCK();
        return pdfprobe::read(pdf);
    }
    // Joins the pages in order, so comparing two indexOf positions in the result compares print
    // order even when the names stand on different pages.
    static QString text(const pdfprobe::Layout& l)
    {
        QString all;
        for (int p = 1; p <= l.pageCount(); ++p)
            all += l.pageText(p) + QLatin1Char('\n');
        return all;
    }

  private:
    int runs_ = 0;
};

} // namespace

TEST_F(PListeTest, WindowCountsAndSwitchesItsBoxes)
{
    kandidat(teil1(QStringLiteral("A"), QStringLiteral("1")));
    Fields wh = teil1(QStringLiteral("B"), QStringLiteral("2"));
    // This is the record the repeater filter must find: with CHK3 ticked the count falls from 2 to
    // 1, because A has no WH entry.
    wh["WH"] = "11";
    kandidat(wh);
    Fields del = teil1(QStringLiteral("C"), QStringLiteral("3"));
    // The key "*" makes kandidat mark the record as deleted, and its value is ignored. The record
    // stays in the table, so the expected count of 2 shows that the window skips it.
    del["*"] = "";
    kandidat(del);
    indizieren();
    PLISTE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_EQ(c<QLabel>(w, "TXT101")->text(), "2") << "all-mode counts no deleted record";
    EXPECT_TRUE(c<QPushButton>(w, "PSHDRUCK")->isEnabled());
    EXPECT_FALSE(c<QCheckBox>(w, "CHK3")->isEnabled());
    c<QRadioButton>(w, "RDB2")->click();
    EXPECT_EQ(c<QLabel>(w, "TXT101")->text(), "2");
    // click() does nothing on a disabled box, so the count of 1 also proves that RDB2 enabled
    // CHK3, which was disabled just before.
    c<QCheckBox>(w, "CHK3")->click();
    EXPECT_EQ(c<QLabel>(w, "TXT101")->text(), "1") << "only repeaters";
    // Both filters now apply together. No candidate meets both, and a count of 0 must disable the
    // print button.
    c<QCheckBox>(w, "CHK2")->click();
    EXPECT_EQ(c<QLabel>(w, "TXT101")->text(), "0");
    EXPECT_FALSE(c<QPushButton>(w, "PSHDRUCK")->isEnabled());

    // RDB6 selects the ranking, where these four boxes have no effect. They are disabled but keep
    // their ticks, so the choice is still there on return to another mode.
    c<QRadioButton>(w, "RDB6")->click();
    for (const char* n : {"CHK11", "CHK13", "CHK14", "CHK15"})
        EXPECT_FALSE(c<QCheckBox>(w, n)->isEnabled()) << n;
    EXPECT_TRUE(c<QCheckBox>(w, "CHK11")->isChecked()) << "ticks stay";
    // PSHMARK works as a toggle: the first call ticks CHK10 to CHK16, including those disabled at
    // the moment, and the second clears them. CHK20 is left out, which is why the test of all
    // blocks clicks it separately.
    w.PSHMARK();
    for (const char* n : {"CHK10", "CHK11", "CHK12", "CHK13", "CHK14", "CHK15", "CHK16"})
        EXPECT_TRUE(c<QCheckBox>(w, n)->isChecked()) << n;
    EXPECT_FALSE(c<QCheckBox>(w, "CHK20")->isChecked());
    w.PSHMARK();
    EXPECT_FALSE(c<QCheckBox>(w, "CHK14")->isChecked());
    c<QRadioButton>(w, "RDB3")->click();
    EXPECT_TRUE(c<QCheckBox>(w, "CHK14")->isEnabled());
}

TEST_F(PListeTest, OrderedListWithAllBlocks)
{
    // Zora is stored first and Anton second, so record order and name order are opposite and the
    // comparison at the end can only pass if the list was sorted.
    Fields a = teil1(QStringLiteral("Zora Zeta"), QStringLiteral("1"));
    a["INNUNG"] = "Innung Nord";
    // The number is split at its last underscore: "47_11_0815" prints as "47_11" and "0815".
    // Anton's "ohne" has no underscore, and both parts print empty.
    a["PERSNR"] = "47_11_0815";
    a["WH"] = "12";
    // Prints as "vorheriger Satz 5" beside the record's own number 1, which is the repeat chain in
    // the expected texts.
    a["VRECNO"] = "5";
    // Each of the two flags brings its own "abgeschlossen" line for its part of the examination.
    a["ZU1"] = "T";
    a["ZU2"] = "T";
    testsupport::alsBestandenGespeichert(a); // passed: the stored results with the flag
    a["NOTIZ"] = "Kurze Notiz";
    kandidat(a);
    Fields b = teil1(QStringLiteral("Anton Alt"), QStringLiteral("2"));
    // An empty trade must print as "kein Eintrag" instead of dropping the line. The different
    // VERSION on the next line makes both regulation dates appear in one run.
    b["BERUF"] = "";
    b["VERSION"] = "VO2008";
    b["PERSNR"] = "ohne";
    kandidat(b);
    PLISTE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.PSHMARK();
    c<QCheckBox>(w, "CHK20")->click();
    const pdfprobe::Layout l = drucke(w);
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    EXPECT_EQ(w.result(), 2) << "the window closes after the run";
    const QString all = text(l);
    for (const char* s : {"Prüflingsliste",
                          "Alle Prüflinge",
                          "Sortiert nach: Name alphabethisch",
                          "Persönliche Daten:",
                          "Zusatz: Innung Nord",
                          "Firmen-Daten:",
                          "Prüfungs-Daten im Beruf: kein Eintrag",
                          "Juli 2008",
                          "März 2021",
                          "aktueller Satz 1",
                          "Prüfung Teil 1 - 2.Wiederholungsprüfung",
                          "vorheriger Satz 5",
                          "Datensatz gesperrt",
                          "Gesamtprüfung bestanden !",
                          "Prüfung T1 abgeschlossen, keine Änderung mehr möglich.",
                          "Prüfung T2 abgeschlossen, keine Änderung mehr möglich.",
                          "ESCAPE-Personalnummer: 47_11 - Prüfungsnummer: 0815",
                          "ESCAPE-Personalnummer: - Prüfungsnummer:",
                          "Notiz zum Prüfling:",
                          "Kurze Notiz",
                          "Satz 2",
                          "2 Datensätze"})
        EXPECT_TRUE(all.contains(QString::fromUtf8(s))) << s;
    // Name order: Anton before Zora.
    EXPECT_LT(all.indexOf(QStringLiteral("Anton Alt")), all.indexOf(QStringLiteral("Zora Zeta")));
    // Checks the layout as well as the text: the print date must stand 25 mm from the top, with
    // 0.6 mm of tolerance for font metrics.
    const pdfprobe::Box* regel = l.word(1, QStringLiteral("Druckdatum:"));
    ASSERT_TRUE(regel);
    EXPECT_NEAR(regel->yMin, kTop + 150, 6);
    EXPECT_TRUE(l.line(1, QStringLiteral("Seite 1 von")));
}

TEST_F(PListeTest, RankingKeepsRecordOrderForEqualTotals)
{
    // The totals are 61,5, 91,99, 61,5, none and 92. Erster and Dritter tie with different
    // summands, so only record order can separate them. Fuenfter is stored last but must come
    // first, and Vierter, who has no points, must come last.
    const struct {
        const char *name, *pp, *ppg;
    } rows[] = {{"Erster", "20", "41,5"},
                {"Zweiter", "30", "61,99"},
                {"Dritter", "21,5", "40"},
                {"Vierter", "", ""},
                {"Fuenfter", "30", "62"}};
    for (const auto& r : rows) {
        Fields f = teil1(QLatin1String(r.name), QStringLiteral("1"));
        f["PP"] = QLatin1String(r.pp);
        f["PP_G"] = QLatin1String(r.ppg);
        kandidat(f);
    }
    PLISTE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    c<QRadioButton>(w, "RDB6")->click();
    const pdfprobe::Layout l = drucke(w);
    ASSERT_TRUE(l.ok);
    const QString all = text(l);
    const QStringList order{"Fuenfter", "Zweiter", "Erster", "Dritter", "Vierter"};
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(all.indexOf(order[i - 1]), all.indexOf(order[i])) << order[i].toStdString();
    for (const char* s : {"Folge", "Teil1+2", "bestanden", "92", "91,99", "61,5"})
        EXPECT_TRUE(all.contains(QLatin1String(s))) << s;
    // The leader's row fixes where the table body starts, 43 mm from the top of the page.
    const pdfprobe::Box* top = l.word(1, QStringLiteral("Fuenfter"));
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->yMin, kTop + 330, 6);
    // Grades 1 (92) and 2 (91,99) on their rows; no count line in the ranking.
    auto gradeOf = [&l](const char* name) {
        // Finds the grade by place: a word on the same row, within 0.6 mm, whose left edge lies in
        // the grade column between 1444 and 1600. The result is empty when the column is blank or
        // the name is not on page 1.
        const pdfprobe::Box* n = l.word(1, QLatin1String(name));
        for (const pdfprobe::Box& b : l.words)
            if (n && b.page == 1 && std::abs(b.yMin - n->yMin) < 6 && b.xMin > 1250 + 200 - 6 &&
                b.xMin < 1400 + 200)
                return b.text;
        return QString();
    };
    EXPECT_EQ(gradeOf("Fuenfter"), "1");
    // 91,99 lies just below the limit of 92. Rounding the total to one decimal before grading
    // would turn this 2 into a 1.
    EXPECT_EQ(gradeOf("Zweiter"), "2");
    EXPECT_EQ(gradeOf("Vierter"), "");
    EXPECT_FALSE(all.contains(QStringLiteral("Datensätze")));
}

namespace
{

// A candidate record of the fixture's fields, read as the grading reads a record.
class FelderSatz : public edk::Satz
{
  public:
    explicit FelderSatz(Fields f) : f_(std::move(f)) {}
    QString text(const QString& field) const override
    {
        const auto it = f_.find(field);
        // A missing field reads as empty text, the same as a blank one; hasField is what tells the
        // two apart.
        return it == f_.end() ? QString() : it->second;
    }
    bool hasField(const QString& field) const override { return f_.count(field) > 0; }

  private:
    Fields f_;
};

// The cells of the row that shows `name` on page 1, left to right.
QStringList rangZeile(const pdfprobe::Layout& l, const QString& name)
{
    const pdfprobe::Box* n = l.word(1, name);
    if (!n)
        return {};
    std::vector<pdfprobe::Box> row;
    for (const pdfprobe::Box& b : l.words)
        if (b.page == 1 && std::abs(b.yMin - n->yMin) < 6)
            row.push_back(b);
    // The order of the words in the layout is not relied on; sorting by left edge lets callers
    // address a cell by its column index.
    std::sort(row.begin(), row.end(),
              [](const pdfprobe::Box& a, const pdfprobe::Box& b) { return a.xMin < b.xMin; });
    QStringList out;
    for (const pdfprobe::Box& b : row)
        out << b.text;
    return out;
}

} // namespace

// The ranking's Teil-1 credit, total, grade and order are the verdict's: for a candidate exempt
// from WiSo the stored Teil-1 credit counts divided by 0.9, as in the result list and the
// examination report.
TEST_F(PListeTest, RankingTotalsAndGradesAreTheVerdictsForExemptCandidates)
{
    // Frei-A has 24,03 / 0.9 = 26,7, plus 46,38 = 73,08; Frei-C has 20 / 0.9 = 22,22, plus 45 =
    // 67,22. Without the division the totals would be 70,41 and 65, which puts each exempt
    // candidate behind the full one stored just before. The rows are stored in exactly that wrong
    // order, so a list that is unsorted or sorted by the raw credits fails.
    const struct {
        const char *name, *pp, *ppg;
        bool befreit;
        const char *teil1, *summe, *note;
    } rows[] = {
        {"Voll-B", "25", "47", false, "25", "72", "3"},
        {"Frei-A", "24,03", "46,38", true, "26,7", "73,08", "3"},
        {"Voll-D", "20", "46", false, "20", "66", "4"},
        {"Frei-C", "20", "45", true, "22,22", "67,22", "3"},
    };
    for (const auto& r : rows) {
        Fields f = teil1(QLatin1String(r.name), QStringLiteral("1"));
        f["PP"] = QLatin1String(r.pp);
        f["PP_G"] = QLatin1String(r.ppg);
        // An exempt candidate's WiSo record holds only "F" in its first character and blanks after
        // it; the others get real entries and the weight 10.
        f["G4_G"] = r.befreit ? QStringLiteral("F").leftJustified(91)
                              : gruppe({80, 80, 80}, QStringLiteral("FF"), QStringLiteral("10"));
        kandidat(f);
        // The verdict on the same record forms the same total and grade.
        const FelderSatz satz(f);
        const double summe =
            edk::entscheide(edk::gespeicherteErgebniswerte(satz), 0, edk::wisoBefreit(satz), false)
                .summe;
        EXPECT_EQ(edk::NULLTRIM(edk::rounded(summe, 2), false), QLatin1String(r.summe)) << r.name;
        // NOTE expects three times the percentage, so 72 goes in as 216. It gets the unrounded
        // total; rounding to two decimals is only for the printed text.
        EXPECT_EQ(edk::NOTE(3 * summe), QLatin1String(r.note)) << r.name;
    }
    PLISTE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    c<QRadioButton>(w, "RDB6")->click();
    const pdfprobe::Layout l = drucke(w);
    ASSERT_TRUE(l.ok);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QStringList zeile = rangZeile(l, QLatin1String(r.name));
        // The indices below hold only if each cell is one word and none is blank, hence the names
        // without spaces. Another count would mean shifted columns, so the test stops here.
        ASSERT_EQ(zeile.size(), 7) << zeile.join(' ').toStdString();
        EXPECT_EQ(zeile[2], QLatin1String(r.teil1));
        EXPECT_EQ(zeile[3], QLatin1String(r.ppg));
        EXPECT_EQ(zeile[4], QLatin1String(r.summe));
        EXPECT_EQ(zeile[5], QLatin1String(r.note));
    }
    const QString all = text(l);
    const QStringList order{"Frei-A", "Voll-B", "Frei-C", "Voll-D"};
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(all.indexOf(order[i - 1]), all.indexOf(order[i])) << order[i].toStdString();
}

TEST_F(PListeTest, LongNoteRunsOnOnTheNextPages)
{
    QString note;
    // 120 lines are enough to need at least three pages, so the note has to continue over more
    // than one page break.
    for (int i = 1; i <= 120; ++i)
        note += QStringLiteral("Zeile %1 der langen Notiz mit einigen Worten\r\n").arg(i);
    Fields a = teil1(QStringLiteral("Nora Notiz"), QStringLiteral("1"));
    a["NOTIZ"] = note;
    kandidat(a);
    PLISTE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    // PSHMARK is not used here: this click alone switches the note block on.
    c<QCheckBox>(w, "CHK14")->click();
    const pdfprobe::Layout l = drucke(w);
    ASSERT_TRUE(l.ok);
    ASSERT_GE(l.pageCount(), 3);
    const QString all = text(l);
    EXPECT_TRUE(all.contains(QStringLiteral("Zeile 1 der langen Notiz")));
    EXPECT_TRUE(all.contains(QStringLiteral("Zeile 120 der langen Notiz")));
    // The text area ends at kTop + 2680, 278 mm down. Words that start below it and the "Seite"
    // words belong to the footer and are left out; every other word must end within 0.6 mm of that
    // edge.
    for (const pdfprobe::Box& b : l.words)
        if (!b.text.startsWith(QLatin1String("Seite")) && b.yMin < kTop + 2680 - 6) {
            EXPECT_LE(b.yMax, kTop + 2680 + 6) << b.text.toStdString();
        }
}

TEST_F(PListeTest, EscDuringARunStopsItAndTheWindowClosesAfterwards)
{
    for (int i = 1; i <= 3; ++i)
        kandidat(teil1(QStringLiteral("Kandidat%1").arg(i), QString::number(i)));
    PLISTE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    bool visibleDuringRun = false;
    // The hook runs between records with the number of the one about to be printed. Pressing Esc
    // at 2 therefore leaves Kandidat1 in the list and keeps Kandidat2 out.
    w.nachEreignissen = [&](int i) {
        if (i == 2) {
            QTest::keyClick(&w, Qt::Key_Escape);
            visibleDuringRun = w.result() == 0;
        }
    };
    const pdfprobe::Layout l = drucke(w);
    ASSERT_TRUE(l.ok);
    EXPECT_TRUE(visibleDuringRun) << "Esc does not end the window under the run";
    EXPECT_EQ(w.result(), 2);
    const QString all = text(l);
    EXPECT_TRUE(all.contains(QStringLiteral("Kandidat1")));
    EXPECT_FALSE(all.contains(QStringLiteral("Kandidat2")));
    // The closing line counts the records printed, not the three that were selected.
    EXPECT_TRUE(all.contains(QStringLiteral("1 Datensätze")));
    // The stop request must be gone after the run, or it would still be pending for whatever asks
    // next.
    EXPECT_FALSE(w.abbruch().requested());
}

// While the run lets events through, another window (the pick list) opens and closes the
// candidate table through its shared slot: the list goes on with its own table.
TEST_F(PListeTest, TheRunKeepsItsTableWhileThePickListReopensTheSlot)
{
    for (int i = 1; i <= 3; ++i)
        kandidat(teil1(QStringLiteral("Kandidat%1").arg(i), QString::number(i)));
    PLISTE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    // Reopening and closing at record 2 leaves the shared slot closed while two records are still
    // to come. A run that read through the slot would lose Kandidat2 and Kandidat3.
    w.nachEreignissen = [](int i) {
        if (i == 2) {
            tables::OPENDB(testsupport::context(), QStringLiteral("PRUEFUNG"), true, false);
            tables::DATABASECLOSE(testsupport::context());
        }
    };
    const pdfprobe::Layout l = drucke(w);
    ASSERT_TRUE(l.ok);
    const QString all = text(l);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("Kandidat%1").arg(i))) << i;
    EXPECT_TRUE(all.contains(QStringLiteral("3 Datensätze")));
}

TEST_F(PListeTest, MissingTableEndsWithoutOutput)
{
    kandidat(teil1(QStringLiteral("A"), QStringLiteral("1")));
    PLISTE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    // The table goes only after SETUP has succeeded, so it is the print run that meets the missing
    // file.
    QFile::remove(tables::tableFile(testsupport::context(), QStringLiteral("PRUEFUNG")));
    const QString pdf = root.file(QStringLiteral("none.pdf"));
    // An answer is queued although no output is expected: if the run did get as far as the dialog,
    // the PDF would exist and the next check would fail.
    druckInDatei(pdf);
    w.PSHDRUCK();
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_EQ(w.result(), 2);
    EXPECT_TRUE(ui->shown(QStringLiteral("Tabelle fehlt"), QStringLiteral("ist nicht vorhanden")))
        << log().toStdString();
    // The missing table has a message of its own; the general error box must not appear on top of
    // it.
    EXPECT_FALSE(ui->shown(QStringLiteral("Fehler")));
}

// "Name alphabethisch" prints the names in German order: umlauts with their base letters, not
// after Z as the byte order of the name index would have them.
TEST_F(PListeTest, NameOrderIsGerman)
{
    int pnr = 0;
    // The names are stored unsorted with rising exam numbers, so neither record order nor number
    // order can pass for name order. They hold umlauts as UTF-8, which is why fromUtf8 is used and
    // not QLatin1String.
    for (const char* name : {"Ünal", "Özil", "Krüger", "Ulm", "Köhler", "Ohm", "Zeh"})
        kandidat(teil1(QString::fromUtf8(name), QString::number(++pnr)));
    PLISTE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    const pdfprobe::Layout l = drucke(w);
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    const QString all = text(l);
    QList<qsizetype> at;
    // Köhler before Krüger is the telling pair: with ö read as o it comes first, while by byte
    // value ö comes after r.
    for (const char* name : {"Köhler", "Krüger", "Ohm", "Özil", "Ulm", "Ünal", "Zeh"}) {
        at << all.indexOf(QString::fromUtf8(name));
        // A name that was not printed gives -1, which could still look sorted at the front of the
        // list, so each name must be found first.
        ASSERT_GE(at.last(), 0) << name;
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << all.toStdString();
}
