// The export window offscreen over a real data path: the candidate search by index, the
// captions and the date proposal, the place setting, the locked controls of a run and a whole
// run through the real tables.
#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/support/groups_fixture.h"
#include "examdesk/xhandwerk/Window_IN_XHW.h"
#include "examdesk/xhandwerk/Window_OUT_XHW.h"
#include "support/run_context.h"
#include "ui_BUE_WND.h"

#include <QTest>

using namespace edk;

namespace
{

// Gives each test a PRUEFUNG table without candidates, a group table for 2024SO, a known place and
// an export folder. A test fills the candidates first and builds its window afterwards, because
// the window's setup already searches them.
class XhwWindow : public groupstest::GroupsTest
{
  protected:
    void SetUp() override
    {
        // The base goes first because root and dp, used below, come from it.
        GroupsTest::SetUp();
        testsupport::context().settings().PruefOrt = QStringLiteral("Nordhafen");
        testsupport::context().settings().ImExportPath = root.path() + QStringLiteral("/export/");
        // The run tests count every file in this folder, so a fixture must not put anything else
        // there.
        QDir().mkpath(testsupport::context().settings().ImExportPath);
        ASSERT_TRUE(
            tables::DAT_CREATE(testsupport::context(), nullptr, dp + QStringLiteral("PRUEFUNG")));
        makeTable(table(QStringLiteral("2024SO")), standardRecords());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the tables are closed before the base takes its turn.
        tables::DATABASECLOSE(testsupport::context());
        GroupsTest::TearDown();
    }

    // Appends candidates (field -> text, "*" deletes) and builds the two number indexes.
    void candidates(const std::vector<groupstest::Fields>& records)
    {
        // Exclusive access means that no window may hold the table open while candidates are
        // added.
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen());
        // Records are numbered from 1 in the order given, deleted ones included. The lists the
        // tests expect from ALIST are these record numbers, so reordering the candidates changes
        // them.
        for (const groupstest::Fields& rec : records) {
            ASSERT_TRUE(db->appendBlank());
            for (const auto& [k, v] : rec) {
                // A deleted candidate is only marked and keeps his record number. ZU1 and ZU2 are
                // logical fields and need putLog; the other fields are written as text.
                if (k == QLatin1String("*"))
                    EXPECT_TRUE(db->deleteRecord());
                else if (k == QLatin1String("ZU1") || k == QLatin1String("ZU2"))
                    EXPECT_TRUE(db->putLog(k, v == QLatin1String("T")));
                else
                    ASSERT_TRUE(db->putStr(k, v)) << k.toStdString();
            }
        }
        // Period plus exam number is the key, JAHR and PNR for Teil 1, JAHR_G and PNR_G for Teil
        // 2. Both indexes are built after the last append and so cover all records.
        ASSERT_TRUE(db->createIndex(dp + "INNR.CDX", "JAHR+PNR", {}));
        ASSERT_TRUE(db->createIndex(dp + "INNRG2.CDX", "JAHR_G+PNR_G", {}));
        EXPECT_TRUE(db->close());
    }

    // A Teil-1 candidate whose points and stored sums are complete.
    static groupstest::Fields complete(const QString& pnr, const QString& name)
    {
        // The stored sum must fit the points: 75 of 100 at the Teil-1 weight of 30 gives 22,5,
        // written with a decimal comma.
        groupstest::Fields f{{"JAHR", "2024SO"},   {"PNR", pnr},    {"NAME", name},
                             {"AVNR", "AV" + pnr}, {"BERUF", "1"},  {"VERSION", "VO2021"},
                             {"PGRP", "3"},        {"PP100", "75"}, {"PP", "22,5"}};
        // Five groups with three numbers of seven characters each, 105 characters in all.
        QString ggw;
        for (int g = 0; g < 5; ++g)
            ggw += QStringLiteral("  70,00  75,00  80,00");
        f["GGW"] = ggw;
        // The weights of the five groups add up to 100.
        const char* weights[5] = {"20", "40", "20", "10", "10"};
        for (int g = 1; g <= 5; ++g) {
            // Positions count here: three points of three characters, then 54 blanks, put FF at
            // offset 63 and the weight at 66.
            QString rec = QStringLiteral(" 70 75 80") + QString(54, QLatin1Char(' ')) +
                          QStringLiteral("FF ") + QString::fromLatin1(weights[g - 1]);
            f[QStringLiteral("G%1").arg(g)] = rec;
        }
        return f;
    }
};

TEST_F(XhwWindow, SearchCaptionsAndDateProposal)
{
    auto other = complete("104", "Fremd");
    other["BERUF"] = "2";
    auto deleted = complete("105", "Weg");
    deleted["*"] = "";
    auto part2 = complete("106", "Zwei");
    part2["JAHR"] = "2023SO";
    part2["JAHR_G"] = "2024SO";
    part2["PNR_G"] = "201";
    // Cora becomes record 1, Anna 2, Fremd 3, Weg 4, Bert 5 and Zwei 6. The Teil-1 search leaves
    // out Fremd (other trade), Weg (deleted) and Zwei (Teil 1 in 2023SO), and exam numbers 101,
    // 102 and 103 give the order 2, 5, 1.
    candidates({complete("103", "Cora"), complete("101", "Anna"), other, deleted,
                complete("102", "Bert"), part2});

    xhw::BUE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    auto& f = w.form();
    EXPECT_EQ(w.zeitraum(), "2024SO");
    // The brackets name what a click switches to, so the caption and its bracket change places
    // after each click below.
    EXPECT_EQ(f.CHK1->text(), "SOMMER [W]");
    EXPECT_EQ(f.CHK2->text(), QStringLiteral("Gesellenprüfung Teil 1  [2]"));
    EXPECT_EQ(f.TXT102->text(), "3");
    EXPECT_EQ(w.ALIST(), (std::vector<int>{2, 5, 1})); // in exam-number order
    EXPECT_EQ(f.SLE2->text(), "Nordhafen");
    EXPECT_EQ(f.TXT105->text(), testsupport::context().runTables().BERUFSLISTE.at(0));
    EXPECT_TRUE(f.PSHOK->isEnabled());
    EXPECT_FALSE(f.PSHPROT->isEnabled());

    // SLE1 narrows the list by PGRP, which is 3 for all these candidates: "4" leaves none and
    // locks the OK button, "3" brings all three back.
    QTest::keyClicks(f.SLE1, "4");
    EXPECT_EQ(f.TXT102->text(), "0");
    EXPECT_FALSE(f.PSHOK->isEnabled());
    // keyClicks adds to the text already there; without clearing, the field would hold "43".
    f.SLE1->clear();
    QTest::keyClicks(f.SLE1, "3");
    EXPECT_EQ(f.TXT102->text(), "3");
    f.SLE1->clear();

    // A check box takes clicks on its box and caption only. The point near its left edge hits it
    // however wide the widget is laid out.
    QTest::mouseClick(f.CHK2, Qt::LeftButton, {}, QPoint(5, f.CHK2->height() / 2));
    EXPECT_EQ(f.CHK2->text(), QStringLiteral("Gesellenprüfung Teil 2  [1]"));
    EXPECT_EQ(w.ALIST(), (std::vector<int>{6}));

    QTest::mouseClick(f.CHK1, Qt::LeftButton, {}, QPoint(5, f.CHK1->height() / 2));
    EXPECT_EQ(f.CHK1->text(), "WINTER [S]");
    EXPECT_EQ(w.zeitraum(), "2024WI");
    // The winter period of 2024 is proposed with a date in January of the following year.
    EXPECT_EQ(f.DTP2->date(), QDate(2025, 1, 6));
    // DTP1 carries the year of the period. Changing it renews the proposal: 2025 in winter gives 6
    // January 2026.
    f.DTP1->setDate(QDate(2025, 1, 1));
    EXPECT_EQ(f.DTP2->date(), QDate(2026, 1, 6));
}

TEST_F(XhwWindow, PlaceIsStoredWhenLeftChanged)
{
    candidates({complete("101", "Anna")});
    xhw::BUE_WND w(testsupport::context(), nullptr);
    w.SETUP();
    // Focus changes need a visible window, and the place is stored when its field loses the focus.
    w.show();
    auto& f = w.form();
    f.SLE2->setFocus();
    QApplication::processEvents();
    // The text changes while SLE2 has the focus; moving to SLE1 is what triggers the storing.
    f.SLE2->setText(QStringLiteral("Südstadt"));
    f.SLE1->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(testsupport::context().settings().PruefOrt, QStringLiteral("Südstadt"));
    // Read back from the stored settings as well, since the value in memory alone would be gone at
    // the next start.
    EXPECT_EQ(GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", QString(), "PruefOrt"),
              QStringLiteral("Südstadt"));
}

TEST_F(XhwWindow, RunWritesTheFilesAndLocksTheWindowMeanwhile)
{
    candidates({complete("101", "Anna"), complete("102", "Bert")});
    xhw::BUE_WND w(testsupport::context(), nullptr);
    w.SETUP();
    auto& f = w.form();
    // While the run walks the list, its inputs are locked and a cancel only asks it to stop.
    w.SETCONTROLS(false);
    for (QWidget* c : {static_cast<QWidget*>(f.CHK1), static_cast<QWidget*>(f.SLE2),
                       static_cast<QWidget*>(f.DTP1), static_cast<QWidget*>(f.PSHPFAD),
                       static_cast<QWidget*>(f.PSHOK), static_cast<QWidget*>(f.PSHCANCEL)})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    w.SETCONTROLS(true);
    EXPECT_TRUE(f.SLE2->isEnabled());
    EXPECT_TRUE(f.DTP1->isEnabled());

    // Marks the window as running without a real run, so PSHCANCEL takes its other path and raises
    // the stop request.
    w.setLaeuft(true);
    w.PSHCANCEL();
    EXPECT_TRUE(w.abbruch().requested());
    EXPECT_EQ(w.result(), 0);
    w.setLaeuft(false);
    // Both marks are taken back so that the real run below does not start with a stop already
    // requested.
    w.abbruch().reset();

    w.PSHOK();
    const QStringList files =
        QDir(testsupport::context().settings().ImExportPath).entryList(QDir::Files);
    // One file is the log, found by "Export" in its name, the other the XML result.
    ASSERT_EQ(files.size(), 2) << files.join(",").toStdString();
    EXPECT_TRUE(ui->shown("", "Sie finden die Ergebnis-Export-Datei"));
    EXPECT_EQ(f.TXT103->text(), "2");
    EXPECT_TRUE(f.PSHPROT->isEnabled());
    const QByteArray log = groupstest::readAll(testsupport::context().settings().ImExportPath +
                                               files.filter("Export").first());
    // The stored decimal commas come out as points: PP100 of 75 as 75.00 and the first group's
    // 70,00 as 70.00.
    EXPECT_TRUE(log.contains("Anna | AV101 | \r\n75.00||\r\n70.00|75.00|80.00\r\n"));
    EXPECT_TRUE(log.contains("wurden bewertet 2"));

    // Outside a run the cancel button closes the window.
    w.PSHCANCEL();
    EXPECT_EQ(w.result(), int(QDialog::Rejected));
}

// A Teil-2 run in the window over the real tables: a candidate exempt from WiSo, stored as the
// capture stores him, is handed over beside one who is not, and the log names his exemption.
TEST_F(XhwWindow, Teil2RunHandsOverTheWisoExempt)
{
    // Builds a Teil-2 candidate whose Teil 1 lies a year back. The four weights add up to 70, so
    // 75 points in each area give the 52,5 in PP_G.
    const auto teil2 = [](const QString& pnr, const QString& name, bool befreit) {
        groupstest::Fields f{{"JAHR", "2023SO"},    {"JAHR_G", "2024SO"}, {"PNR_G", pnr},
                             {"NAME", name},        {"AVNR", "AV" + pnr}, {"BERUF", "1"},
                             {"VERSION", "VO2021"}, {"PGRP_G", "3"},      {"PP100", "75"},
                             {"PP", "22,5"},        {"PP_G", "52,5"},     {"G5_G", "0000"}};
        const char* weights[4] = {"36,0000", "12,0000", "12,0000", "10,0000"};
        // Room for five blocks of 21 characters, blank where no points are stored.
        QString ggw(105, QLatin1Char(' '));
        for (int g = 1; g <= 4; ++g) {
            // Area 4 is WiSo. For the exempt candidate its record starts with F instead of points,
            // its weight is 0,0000 and its block in GGW_G stays blank.
            const bool frei = befreit && g == 4;
            QString rec = frei ? QStringLiteral("F") : QStringLiteral(" 70 75 80");
            // FF goes to offset 63 and the weight to offset 91, both reached by padding, so the
            // short F record lines up with the full one.
            rec = rec.leftJustified(63, QLatin1Char(' ')) + QStringLiteral("FF");
            rec = rec.leftJustified(91, QLatin1Char(' ')) +
                  (frei ? QStringLiteral("0,0000") : QString::fromLatin1(weights[g - 1]));
            f[QStringLiteral("G%1_G").arg(g)] = rec;
            if (!frei)
                ggw.replace(g == 1 ? 0 : 21 * g, 21, QStringLiteral("  70,00  75,00  80,00"));
        }
        f["GGW_G"] = ggw;
        return f;
    };
    candidates({teil2("201", "Anna", false), teil2("202", "Bert", true)});
    xhw::BUE_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    auto& f = w.form();
    // The window opens on Teil 1; without this click neither candidate would be listed for 2024SO.
    QTest::mouseClick(f.CHK2, Qt::LeftButton, {}, QPoint(5, f.CHK2->height() / 2));
    ASSERT_EQ(w.ALIST(), (std::vector<int>{1, 2}));
    w.PSHOK();
    const QStringList files =
        QDir(testsupport::context().settings().ImExportPath).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 2) << files.join(",").toStdString();
    EXPECT_EQ(f.TXT103->text(), "2");
    const QByteArray log = groupstest::readAll(testsupport::context().settings().ImExportPath +
                                               files.filter("Export").first());
    EXPECT_TRUE(log.contains("Bert | AV202 | WISO befreit | \r\n")) << log.toStdString();
    // The log is written in the ANSI code page, where Ü is the byte DC. The literal is split
    // because the following b is a hex digit.
    EXPECT_FALSE(log.contains("keine \xDC"
                              "bergabe"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("wurden bewertet 2")) << log.toStdString();
    const QByteArray xml = groupstest::readAll(testsupport::context().settings().ImExportPath +
                                               files.filter("GPErgebnis").first());
    // The log alone does not show a handover; the exempt candidate's contract number must stand in
    // the XML too.
    EXPECT_TRUE(xml.contains("quellreferenz=\"AV202\"")) << xml.toStdString();
}

} // namespace

namespace
{

// Pictures of both exchange windows for review, saved in EDK_SCREENSHOT_DIR when it is set
// (for example under xvfb-run).
TEST_F(XhwWindow, Screenshots)
{
    candidates({complete("101", "Anna")});
    xhw::BUE_WND out(testsupport::context(), nullptr);
    out.SETUP();
    xhw::BUE_IN_WND in(testsupport::context(), nullptr);
    in.SETUP();
    for (QDialog* w : {static_cast<QDialog*>(&out), static_cast<QDialog*>(&in)}) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QImage image = w->grab().toImage();
        // Checked with or without the directory set, so the test also shows that both windows can
        // be opened and drawn.
        ASSERT_FALSE(image.isNull());
        if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
            // The file takes its name from the window's objectName, so the two names must differ
            // or the second picture replaces the first.
            EXPECT_TRUE(image.save(QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR"))
                                       .filePath(w->objectName() + QStringLiteral(".png"))));
        }
        w->hide();
    }
}

} // namespace
