// Printing task tables: the drawing calls recorded by a fake print document (positions of the
// title block, the rules and the three tables, the cells of a master and of a candidate's
// table, continuation pages), and real PDFs from the window read back with pdftotext.
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/foundation/print_sample.h"
#include "common/grading/Notentabelle.h"
#include "examdesk/groups/Aufgabentabelle_Druck.h"
#include "examdesk/support/aufgabentabelle_fixture.h"
#include "support/pdf_probe.h"
#include "support/run_context.h"

#include <QCheckBox>
#include <QImage>
#include <QPushButton>

using namespace edk::groups;
using tasktest::StubErfassung;
using tasktest::TaskTest;

namespace
{

// Notes every drawing call as one text line.
class RecordingDoc : public edk::AUSGABE
{
  public:
    // Each entry is the call's name and its values, one blank apart, in the order the calls came.
    // The tests compare whole entries or split them at the blanks, so a change to a format string
    // here breaks their expected strings and field indexes.
    QStringList calls;
    // Counted apart from the log, so that a test can hold it against the page count that
    // tabelleDrucken returns.
    int pages = 0;
    RecordingDoc() : AUSGABE(testsupport::context(), QStringLiteral("Stapel")) {}
    std::int32_t SEITE_NEUE_SEITE() override
    {
        ++pages;
        calls << "page";
        return 0;
    }
    std::int32_t GDI_LINE(std::int32_t x1, std::int32_t y1, std::int32_t x2,
                          std::int32_t y2) override
    {
        calls << QString("line %1 %2 %3 %4").arg(x1).arg(y1).arg(x2).arg(y2);
        return 0;
    }
    // Here y is the first value after the word "text"; in "area", "table" and "bitmap" entries x
    // comes first. Code that reads a height from an entry has to tell these kinds apart.
    std::int32_t TXT_GERICHTET(std::int32_t y, std::int32_t align, const QString& t) override
    {
        calls << QString("text %1 %2 %3").arg(y).arg(align).arg(t);
        return 0;
    }
    // The unnamed fifth number is left out of the log, so no test can notice a change to it. The
    // text stands last because it may hold blanks itself and would otherwise shift the
    // coordinates.
    std::int32_t TXT_BEREICH(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2,
                             std::int32_t, const QString& t) override
    {
        calls << QString("area %1 %2 %3 %4 %5").arg(x1).arg(y1).arg(x2).arg(y2).arg(t);
        return 0;
    }
    std::int32_t DI_BITMAP_BLT(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                               const QString&) override
    {
        calls << QString("bitmap %1 %2 %3 %4").arg(x).arg(y).arg(w).arg(h);
        return 0;
    }
};

// Writes into the string list it is given instead of one of its own. The tests pass the document's
// list, so table, cell and page entries stand in one sequence and show which page a table belongs
// to.
class RecordingTable : public edk::DOC_TABELLE
{
  public:
    QStringList& calls;
    RecordingTable(edk::AUSGABE& d, int x, int y, int c, int r, QStringList& log)
        : DOC_TABELLE(d, x, y, c, r), calls(log)
    {
        // Creating a table is itself an entry: x, y, columns, rows. The last-page test works out
        // the table's lower edge from it.
        calls << QString("table %1 %2 %3 %4").arg(x).arg(y).arg(c).arg(r);
    }
    // The order logged is column, row, alignment, text; the unnamed third number is dropped. Rows
    // count from 1 and row 1 of the task table holds the headings, so task 1 is found in row 2.
    std::int32_t TAB_SETZE_ZELLE(std::int32_t c, std::int32_t r, std::int32_t, const QString& t,
                                 std::int32_t align) override
    {
        calls << QString("cell %1 %2 %3 %4").arg(c).arg(r).arg(align).arg(t);
        return 0;
    }
};

// The returned factory holds the list by reference, so the list must outlive every print that uses
// the factory.
TabellenFabrik recorder(QStringList& log)
{
    return [&log](edk::AUSGABE& d, std::int32_t x, std::int32_t y, std::int32_t c,
                  std::int32_t r) -> std::unique_ptr<edk::DOC_TABELLE> {
        return std::make_unique<RecordingTable>(d, x, y, c, r, log);
    };
}

// Tasks at even indexes get 80 points in P1 and those at odd indexes 0, so with two equally
// weighted tasks the P1 sum is 80 * 50 % + 0 * 50 % = 40. The zeros also serve the check that zero
// points print as an empty cell.
Zeilen beispiel(int n)
{
    Zeilen z = neueTabelle(n);
    for (int i = 0; i < n; ++i) {
        z[i][P1] = QString::number(i % 2 ? 0 : 80);
        z[i][P2] = "50";
        z[i][P3] = "60";
        z[i][AUFG] = QString("Aufgabe %1").arg(i + 1);
    }
    // Comes after the points are filled in, because the printed sums are expected to match them.
    RECHNE(z);
    return z;
}

} // namespace

class PrintTest : public TaskTest
{
  protected:
    // Has to stay declared before the page values, whose initialiser reads it.
    edk::PrintSettings ps;
    edk::Druckseite seite = edk::pageValues(ps, ps.SG2, ps.SG2 + ps.SG2 / 7);
};

TEST_F(PrintTest, PageLayoutOfAMasterAndOfACandidatesTable)
{
    const DruckKopf kopf = kopfSeitenModus(
        testsupport::context(), {"Anna", "0815", "E1", "E2", "E3", "SOMMER 2024", "7"}, "GP1",
        "Schaltplan", "Stapelerfassung zu Zeile 1 aus Planung");
    // Of the last argument only the words after "Stapelerfassung zu" remain, placed behind the
    // task title "Schaltplan".
    EXPECT_EQ(kopf.zeile175, "Schaltplan Zeile 1 aus Planung");
    struct Case {
        const char* name;
        bool alle;
        QString logo;
    } cases[] = {{"master", false, root.file("fehlt.bmp")},
                 {"candidate", true, printtest::makeLogo(root)}};
    // Both cases print the same two tasks, so what differs in the log comes from the flag alle and
    // from whether the logo file exists.
    for (const Case& c : cases) {
        RecordingDoc doc;
        QStringList& log = doc.calls;
        edk::PageHeadLogo logo(c.logo);
        EXPECT_EQ(tabelleDrucken(testsupport::context(), nullptr, doc, kopf, beispiel(2),
                                 {c.alle, true}, logo, ps, seite, recorder(log)),
                  1);
        // The joined text is searched for parts of entries, while log.contains matches only a
        // whole entry. That is why exact positions are tested on log and loose phrases on all.
        const QString all = log.join('\n');
        EXPECT_EQ(all.contains("bitmap"), c.alle) << c.name << ": drawn only when it exists";
        // 10 mm wide and 12.2 mm high, flush with the right margin.
        EXPECT_EQ(log.contains(QString("bitmap %1 70 100 122").arg(seite.DRUCK_SEITENBREITE - 100)),
                  c.alle)
            << all.toStdString();
        EXPECT_TRUE(log.contains("line 0 400 -200000 400")) << c.name;
        EXPECT_TRUE(log.contains("area 0 450 550 490 Prüfer 1: " + QString(c.alle ? "E1" : "")))
            << c.name;
        EXPECT_TRUE(log.contains("line 0 500 -200000 500")) << c.name;
        // Two tasks and the heading make three rows. At 50 per row the tables end at 600 + 3 * 50
        // = 750, which is where the sum table with its two rows is expected to start.
        EXPECT_TRUE(log.contains("table 0 600 9 3")) << c.name;
        EXPECT_TRUE(log.contains("table 1530 600 1 3")) << c.name;
        EXPECT_TRUE(log.contains("table 680 750 5 2")) << c.name;
        // The head line beside the logo ends before it.
        const auto kopfzeile = std::find_if(log.begin(), log.end(), [](const QString& l) {
            return l.startsWith(QStringLiteral("area 0 75 ")) &&
                   l.endsWith(QStringLiteral("Bewertung der Einzelaufgaben aus GP1"));
        });
        ASSERT_NE(kopfzeile, log.end()) << c.name;
        // Field 3 of an "area" entry is its right edge x2, counting the word "area" as field 0.
        EXPECT_LE(kopfzeile->section(QLatin1Char(' '), 3, 3).toInt(),
                  seite.DRUCK_SEITENBREITE - 100)
            << c.name << ": under the logo";
        EXPECT_TRUE(log.contains("area 0 350 780 390 Name: " + QString(c.alle ? "Anna" : "")))
            << all.toStdString();
        EXPECT_TRUE(all.contains("Punkte-Notenschlüssel")) << c.name << ": the grade key";
        EXPECT_EQ(all.contains("kfm.gerundeten"), c.alle) << c.name;
        EXPECT_EQ(log.contains("cell 2 2 3 80"), c.alle) << c.name;
        EXPECT_TRUE(log.contains("cell 5 2 3 50,000")) << c.name;
        // Task 2 stands in row 3 and has 0 points in P1. The whole entry is compared, so a cell
        // logged with empty text does not match.
        EXPECT_FALSE(log.contains("cell 2 3 3 0")) << c.name << ": zero points print empty";
        if (c.alle) {
            EXPECT_TRUE(log.contains("cell 3 1 2 40,000")) << "P1% sum";
            EXPECT_TRUE(log.contains("cell 3 2 3 40")) << "rounded";
            // The sum table ends at 750 + 2 * 50 = 850, and the note follows 50 below that.
            EXPECT_TRUE(log.contains("text 900 1 die kfm.gerundeten Werte P1% P2% P3% werden in "
                                     "die Anforderung übernommen"));
        }
    }
}

TEST_F(PrintTest, LongTablesContinueOnFurtherPages)
{
    RecordingDoc doc;
    const Zeilen z = beispiel(99);
    edk::PageHeadLogo ohneLogo(QString{});
    const int seiten = tabelleDrucken(testsupport::context(), nullptr, doc,
                                      kopfMenueModus(testsupport::context(), {}), z, {true, false},
                                      ohneLogo, ps, seite, recorder(doc.calls));
    EXPECT_GT(seiten, 1);
    EXPECT_EQ(doc.pages, seiten);
    // Joined in call order, so that a position in this text tells on which page something was
    // drawn.
    const QString all = doc.calls.join('\n');
    // Every task once, the headings and the title block on every page, the sums once at the end.
    for (int i = 1; i <= 99; ++i)
        EXPECT_EQ(doc.calls
                      .filter(QRegularExpression(
                          QString("^cell 1 \\d+ 3 %1$").arg(i, 2, 10, QLatin1Char('0'))))
                      .size(),
                  1)
            << i;
    // The filter counts entries that contain the text. Column 1, row 1 is the heading cell, drawn
    // anew for each page's table.
    EXPECT_EQ(doc.calls.filter("cell 1 1 3 Nr.").size(), seiten);
    EXPECT_EQ(doc.calls.filter("line 0 400").size(), seiten);
    EXPECT_EQ(doc.calls.filter("cell 1 1 3 Summe").size(), 1);
    EXPECT_EQ(all.count("Punkte-Notenschlüssel"), 1);
    // The first find lies behind the last page start, so the text cannot stand on an earlier page.
    // The newline in the search excludes a "page" entry at the very start of the log, which does
    // no harm once there are several pages.
    EXPECT_GT(all.indexOf("Punkte-Notenschlüssel"), all.lastIndexOf("\npage"));
    EXPECT_GT(all.indexOf("kfm.gerundeten"), all.lastIndexOf("\npage"));
    // No row reaches the grade key.
    const int rows = zeilenProSeite(seite, ps);
    // The added 1 is the heading row: 20 task rows, for example, would end at 600 + 50 * 21 =
    // 1650.
    EXPECT_LE(600 + 50 * (rows + 1), seite.DRUCK_SEITENHOEHE - edk::notentabelleHoehe(ps));
}

// The last page of a table holds, below its task rows, the two sum rows and (for a candidate's
// table) the note on rounding: whatever the number of rows, all of it ends above the grade key,
// and the grade key itself at the page's lowest line.
TEST_F(PrintTest, LastPageEndsAboveTheGradeKey)
{
    // The row counts tried run from four below a full page to one above it. They cover the cases
    // where the tasks still fit but the sums or the note below them may not, and the step to a
    // further page.
    const int proSeite = zeilenProSeite(seite, ps);
    const int lH = ps.SG2 + ps.SG2 / 7;
    for (const bool alle : {false, true})
        for (int n = proSeite - 4; n <= proSeite + 1; ++n) {
            SCOPED_TRACE(
                QString("%1 rows of a %2").arg(n).arg(alle ? "candidate" : "master").toStdString());
            RecordingDoc doc;
            edk::PageHeadLogo ohneLogo(QString{});
            // Each run prints with its own copy, so the page height used in the final comparison
            // is that of the untouched fixture value.
            edk::Druckseite s = seite;
            tabelleDrucken(testsupport::context(), nullptr, doc,
                           kopfMenueModus(testsupport::context(), {}), beispiel(n), {alle, false},
                           ohneLogo, ps, s, recorder(doc.calls));
            // The list search wants an entry equal to "page", so this takes the entries from the
            // last page start onwards.
            const QStringList letzte = doc.calls.mid(doc.calls.lastIndexOf("page"));
            int unten = 0, schluessel = 0;
            for (const QString& c : letzte) {
                const QStringList t = c.split(' ');
                // Field 2 is y and field 4 the number of rows: "table 0 600 9 3" gives 600 + 50 *
                // 3 = 750. The lowest edge of the tables and the note is kept.
                if (c.startsWith("table "))
                    unten = std::max(unten, t[2].toInt() + 50 * t[4].toInt());
                else if (c.contains("kfm.gerundeten"))
                    unten = std::max(unten, t[1].toInt() + lH);
                else if (c.contains("Punkte-Notenschlüssel"))
                    schluessel = t[1].toInt();
            }
            // The value stays 0 when no grade key was drawn on the last page, so this tells a
            // missing key from one placed too high.
            ASSERT_GT(schluessel, 0);
            EXPECT_LE(unten, schluessel);
            EXPECT_EQ(schluessel + edk::notentabelleHoehe(ps), seite.DRUCK_SEITENHOEHE);
        }
}

namespace
{

// Prints a new table of `n` tasks from the window on the stand-in page into `pdf`.
void drucke(StubErfassung& erf, ui::ScriptedUi& ui, int n, const QString& pdf)
{
    SLEGRP_WND w(testsupport::context(), testsupport::merkwerte(), erf.seite);
    ASSERT_TRUE(w.SETUP(erf.seite, "SLE1"));
    // The number of tasks must be in the field before TABELLECREATE builds the table from it.
    w.sle(5)->setText(QString::number(n));
    w.TABELLECREATE(nullptr);
    w.chk(5)->setChecked(true);
    // Replies and dialog answers are queued before the button is pressed, since PSHDRUCK asks its
    // questions while it runs.
    ui.replies = {ui::Reply::No}; // unsaved changes: do not save
    ui.dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
    w.PSHDRUCK();
}

} // namespace

TEST_F(PrintTest, WindowPrintsToPdf)
{
    StubErfassung erf;
    const QString pdf = root.file("tabelle.pdf");
    drucke(erf, ui.get(), 3, pdf);
    EXPECT_TRUE(erf.seite->updates.empty()) << "no hand-over without points";
    const pdfprobe::Layout l = pdfprobe::read(pdf);
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    ASSERT_EQ(l.pageCount(), 1);
    EXPECT_TRUE(l.line(1, "Name: Müller-Lüdenscheidt, Jörg"));
    EXPECT_TRUE(l.line(1, "Bewertung der Einzelaufgaben aus GP1"));
    EXPECT_TRUE(l.line(1, "Schaltplan Zeile 1 aus Planung"));
    EXPECT_TRUE(l.line(1, "kfm.gerundeten"));
    const pdfprobe::Box* nr = l.word(1, "Nr.");
    const pdfprobe::Box* pruefer = l.line(1, "Prüfer 1:");
    // A text that is not found gives a null pointer, so both are checked before their boxes are
    // read.
    ASSERT_TRUE(nr && pruefer);
    EXPECT_NEAR(nr->yMin, 100 + 600, 40) << "the tables start at 600 below the top margin";
    EXPECT_LT(pruefer->yMax, nr->yMin);
}

// The longest name the field holds, the examination number and the date each print whole in a
// box of their own: the name set smaller in its box, never under the number.
TEST_F(PrintTest, LongNamePrintsWholeBesideTheNumberAndTheDate)
{
    const QString name = QStringLiteral("Größenwahn-Übermäßig, Jürgen-Änne Öztürk");
    StubErfassung erf;
    // Name and number are set before the window is opened on the page.
    erf.pruefung[0] = name;
    erf.pruefung[1] = QStringLiteral("03");
    const QString pdf = root.file("lang_name.pdf");
    drucke(erf, ui.get(), 3, pdf);
    const QStringList fehler = pdfprobe::longTextFaults(
        pdf, {QStringLiteral("Name: ") + name, QStringLiteral("Prüf-Nr.: 03"),
              QStringLiteral("Datum: ") + edk::jetzt().date().toString("dd.MM.yyyy")});
    EXPECT_TRUE(fehler.isEmpty()) << fehler.join('\n').toStdString();
}

TEST_F(PrintTest, NinetyNineTasksContinueOnFurtherPdfPages)
{
    StubErfassung erf;
    const QString pdf = root.file("lang.pdf");
    drucke(erf, ui.get(), 99, pdf);
    const pdfprobe::Layout l = pdfprobe::read(pdf);
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    const int n = l.pageCount();
    ASSERT_GT(n, 1);
    for (int p = 1; p <= n; ++p) {
        EXPECT_TRUE(l.word(p, "Nr.")) << p << ": column headings on every page";
        EXPECT_TRUE(l.line(p, "Bewertung der Einzelaufgaben aus GP1")) << p;
        // Comparing with p == n tests both directions: present on the last page and absent from
        // the others.
        EXPECT_EQ(bool(l.line(p, "kfm.gerundeten")), p == n) << p;
        EXPECT_EQ(bool(l.line(p, "Punkte-Notenschlüssel")), p == n) << p;
    }
    EXPECT_TRUE(l.word(1, "01"));
    EXPECT_TRUE(l.word(n, "99"));
    // Every row above the grade key of its page.
    const pdfprobe::Box* key = l.line(n, "Punkte-Notenschlüssel");
    // Goes through all words, so that every "99" on the last page is checked and not just the
    // first one found.
    for (const pdfprobe::Box& b : l.words)
        if (b.page == n && b.text == "99") {
            EXPECT_LT(b.yMax, key->yMin);
        }
}

TEST_F(PrintTest, SeriesSkipsFilesWithoutTasksAndNamesThem)
{
    // Three of the five files count as printable: a, b and c, the last showing that a suffix in
    // small letters is accepted too.
    const QString a = root.file("24SO1GP1_A_1_LEER.TAB"), b = root.file("b.TAB"),
                  c = root.file("c.tab"), leer = root.file("leer.TAB"),
                  kein = root.file("notiz.txt");
    // Table b adds a fourth T line with a person and examiners to this head, table a uses it as it
    // is, and table c has none.
    const QByteArray head = "T;x\r\nT;GP1;Informationstechnik;WINTER 2024\r\nT;Zeile A\r\n";
    schreibe(a, tabelle({{{"", "", "", "100", "Nur eine"}}}, head));
    schreibe(b, tabelle({{{"80", "70", "60", "50", "Erste"}}, {{"1", "2", "3", "50", "Zweite"}}},
                        head + "T;Anna;1;E1;E2;E3\r\n"));
    schreibe(c, tabelle({{{"9", "9", "9", "100", "Klein"}}}, ""));
    schreibe(leer, "T;nur Kopf\r\n");
    // This file does hold a task line, so it is its name and not its content that keeps it out of
    // the series.
    schreibe(kein, "W;;;;;100\r\n");
    const QString pdf = root.file("serie.pdf");
    testsupport::merkwerte().CHK6_MERKER = false;
    SLEGRP_WND w(testsupport::context(), testsupport::merkwerte(), nullptr);
    ASSERT_TRUE(w.SETUP(nullptr, "Test"));
    // The scripted file choice returns several files as one string with line breaks between them.
    // Their order is also the order of the printed pages.
    ui->paths = {QStringList({a, leer, b, kein, c}).join('\n')};
    ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
    w.PSHDRUCKSERIE();
    EXPECT_TRUE(ui->shown("Hinweis", leer));
    EXPECT_FALSE(ui->shown("Hinweis", kein)) << "a name without .TAB is skipped silently";
    EXPECT_TRUE(w.button("PSHDRUCKSERIE")->isEnabled());
    // The folder of the chosen files is expected with a closing slash, both in the running
    // settings and in the stored value read next.
    EXPECT_EQ(testsupport::context().settings().TabPath, root.path() + "/");
    EXPECT_EQ(edk::GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(), "TabPath",
                                     false),
              root.path() + "/");

    const pdfprobe::Layout l = pdfprobe::read(pdf);
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    // Five files less the empty one and the one with the wrong suffix, each of the rest on a
    // single page.
    ASSERT_EQ(l.pageCount(), 3);
    // The master: no sums or note; the part name from its header.
    EXPECT_TRUE(l.line(1, "Bewertung der Einzelaufgaben aus ZP"));
    EXPECT_FALSE(l.line(1, "kfm.gerundeten"));
    EXPECT_TRUE(l.line(1, "Nur eine"));
    EXPECT_TRUE(l.line(2, "Erste"));
    EXPECT_TRUE(l.line(2, "kfm.gerundeten"));
    EXPECT_FALSE(l.line(2, "Anna")) << "menu mode prints no person";
    EXPECT_TRUE(l.line(3, "Klein"));
    // Without head lines there is no part name to print, and the title shows the blank line in its
    // place.
    EXPECT_TRUE(l.line(3, "Bewertung der Einzelaufgaben aus ____"));
    for (int p = 1; p <= 3; ++p)
        EXPECT_TRUE(l.line(p, "Punkte-Notenschlüssel")) << p;
}
