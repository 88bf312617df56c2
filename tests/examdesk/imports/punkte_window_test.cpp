// The points import window offscreen: the file choice through the scripted file dialog, the
// list with its hidden record-number column, marks and radio buttons, the run from the button,
// the rights check of the menu command, and pictures of both import windows for review (saved
// in EDK_SCREENSHOT_DIR when it is set).
#include "common/foundation/RunContext.h"
#include "common/tables/Funktionen_Datei.h"
#include "examdesk/imports/Window_IMPORT.h"
#include "examdesk/imports/Window_PUNKTEIMP.h"
#include "examdesk/support/imports_fixture.h"
#include "ui_Import_wnd.h"
#include "ui_PunkteImp_wnd.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using namespace edk::imports;
using importstest::Satz;

namespace
{

// Shared setup for the points import tests: a source table of 30 records and a candidate table
// that knows just the first two, so a run over those two has a match for each.
class ImportsPunkteWindow : public importstest::ImportsTest
{
  protected:
    QString quelle;

    void SetUp() override
    {
        ImportsTest::SetUp();
        quelle = aus + QStringLiteral("PKT_T1.DBF");
        std::vector<Satz> recs;
        // Names count down while numbers count up: record 1 is AVNR 1001 with "Name 30", record 30
        // is AVNR 1030 with "Name 01". A sort by name therefore reverses the reading order, and a
        // mix-up of row and record number shows.
        for (int i = 1; i <= 30; ++i)
            recs.push_back(
                {{"AVNR", QString::number(1000 + i)},
                 {"NAME", QStringLiteral("Name %1").arg(31 - i, 2, 10, QLatin1Char('0'))},
                 {"BERUF", "1"},
                 {"JAHR", "2024SO"},
                 {"PNR", QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))},
                 {"PP", "12,00"}});
        pyDbf(quelle, QStringLiteral("fp"), recs);
        // Number, name, year and PNR repeat the values of source records 1 and 2.
        makePruefung(
            {{{"AVNR", "1001"}, {"NAME", "Name 30"}, {"JAHR", "2024SO"}, {"PNR", "00001"}},
             {{"AVNR", "1002"}, {"NAME", "Name 29"}, {"JAHR", "2024SO"}, {"PNR", "00002"}}});
    }

    // The ASSERT macros return from this helper alone; the calling test runs on after a failure
    // here. Without the environment variable the picture goes to the fixture's root folder.
    void save(QWidget& w, const QString& name)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull());
        const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                                   ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                                   : root.path();
        EXPECT_TRUE(image.save(QDir(folder).filePath(name)));
    }
};

TEST_F(ImportsPunkteWindow, ChooseMarkAndRun)
{
    context.settings().SichPath = aus;
    PUNKTEIMP_WND w(context, nullptr, gruppen);
    auto& f = w.form();
    EXPECT_FALSE(f.PSHOK->isEnabled());
    EXPECT_FALSE(f.LISTVIEW1->isEnabled());
    // The scripted answer has to be queued before the click, which opens the file dialog and takes
    // it.
    ui->paths.push_back(quelle);
    f.PSHDATEI->click();
    EXPECT_EQ(f.MLE1->toPlainText(), quelle);
    EXPECT_EQ(f.TXT104->text(), "Punkte-Import aus Teil1 erkannt");
    EXPECT_EQ(f.TXT101->text(), "30");
    EXPECT_EQ(f.TXT102->text(), "30");
    EXPECT_EQ(f.TXT103->text(), "Einlese-Folge");
    ASSERT_EQ(f.LISTVIEW1->columnCount(), 10);
    EXPECT_EQ(f.LISTVIEW1->headerItem()->text(3), "PrüfNr.T1");
    EXPECT_TRUE(f.LISTVIEW1->isColumnHidden(9));
    // Record numbers start at 1, in the order of reading; the hidden column keeps a row tied to
    // its record after a sort.
    EXPECT_EQ(f.LISTVIEW1->topLevelItem(0)->text(9), "1");
    // The stored BERUF "1" appears as the list entry at index 0.
    EXPECT_EQ(f.LISTVIEW1->topLevelItem(0)->text(8),
              testsupport::context().runTables().BERUFSLISTE[0]);
    EXPECT_TRUE(f.RB1->isChecked());
    EXPECT_TRUE(f.PSHOK->isEnabled());

    // The mouse clicks below need the laid-out positions of header and rows, so the window is
    // shown first.
    w.show();
    // Sort by name, then click two rows: "nur markierte übernehmen" is pressed.
    QHeaderView* h = f.LISTVIEW1->header();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(0) + 5, h->height() / 2));
    EXPECT_EQ(f.TXT103->text(), "Name");
    EXPECT_EQ(f.LISTVIEW1->topLevelItem(0)->text(0), "Name 01");
    // Scrolling comes before the rectangle is asked for, because visualItemRect gives viewport
    // coordinates and a row outside the viewport could not be hit.
    const auto click = [&](int row, Qt::KeyboardModifiers mod) {
        f.LISTVIEW1->scrollToItem(f.LISTVIEW1->topLevelItem(row));
        QTest::mouseClick(f.LISTVIEW1->viewport(), Qt::LeftButton, mod,
                          f.LISTVIEW1->visualItemRect(f.LISTVIEW1->topLevelItem(row)).center());
        QCoreApplication::processEvents();
    };
    click(28, Qt::NoModifier);      // Name 29 = AVNR 1002, record 2
    click(29, Qt::ControlModifier); // Name 30 = AVNR 1001, record 1
    EXPECT_EQ(f.TXT102->text(), "2");
    EXPECT_TRUE(f.RB2->isChecked());
    EXPECT_TRUE(f.PSHOK->isEnabled());
    // Records come in list order, not by number: row 28 holds record 2 and row 29 record 1.
    EXPECT_EQ(w.modell().markierteSaetze(), (std::vector<uint32_t>{2, 1}));

    // The edit names another file after a cancelled dialog; the run still takes the listed one.
    ui->paths.push_back(QString());
    f.PSHDATEI->click();
    EXPECT_EQ(f.MLE1->toPlainText(), "");
    // Answers the dialog that the run opens; like the paths, it must be queued before the click.
    ui->dialogHandlers.push_back([](QDialog&) { return 0; });
    f.PSHOK->click();
    EXPECT_EQ(f.TXT105->text(), "2");
    EXPECT_EQ(geoeffnet.size(), 1);
    EXPECT_TRUE(importstest::readAll(temp + "Prot_Ausl_IMP.txt")
                    .contains("AVNummer 1002 ** Name 29 gefunden, T1-Eintrag [12,00] "));

    // A new file: the last run's count goes with the file it came from.
    ui->paths.push_back(quelle);
    f.PSHDATEI->click();
    EXPECT_EQ(f.TXT105->text(), "");
    EXPECT_EQ(f.TXT102->text(), "30");

    // Starting from the top puts the last row out of sight, so the two checks after the click show
    // that CHK2 brought it fully into view.
    f.LISTVIEW1->scrollToTop();
    f.CHK2->click();
    const QTreeWidgetItem* letzte = f.LISTVIEW1->topLevelItem(29);
    EXPECT_LE(f.LISTVIEW1->visualItemRect(letzte).bottom(), f.LISTVIEW1->viewport()->height());
    EXPECT_GE(f.LISTVIEW1->visualItemRect(letzte).top(), 0);
    save(w, QStringLiteral("punkte_import.png"));
}

TEST_F(ImportsPunkteWindow, MenuCommandChecksTheRight)
{
    context.RECHTESTRING = QStringLiteral("NNNN");
    PUNKTEIMPORT(context, nullptr, gruppen);
    EXPECT_TRUE(ui->dialogs.empty());
    EXPECT_FALSE(ui->boxes.empty());
    context.RECHTESTRING = QStringLiteral("J ");
    PUNKTEIMPORT(context, nullptr, gruppen);
    // An assertion, since the next line reads the first entry.
    ASSERT_EQ(ui->dialogs.size(), 1u);
    EXPECT_EQ(ui->dialogs[0], "Punkte-Import");
}

TEST_F(ImportsPunkteWindow, PreviewScreenshot)
{
    CsvZeilen rows;
    for (int i = 1; i <= 25; ++i)
        rows.push_back({QString::number(4000 + i), QStringLiteral("Muster %1, Max").arg(i),
                        QStringLiteral("Hauptstr. %1").arg(i), "12345", "Musterstadt",
                        QDate(2004, 1, 1).addDays(i)});
    rows[11][0] = QStringLiteral("123");
    IMPORT_WND w(context, nullptr);
    w.SETUP({"AVNR", "NAME", "STRASSE", "PLZ", "ORT", "GEBDATUM"}, rows, "1",
            {tables::DBSTRUC_PRUEFUNG(), sys::CodePage::Oem850});
    // Called directly, so the pre-check's finding is there without waiting for a timer.
    w.timerTick();
    EXPECT_TRUE(
        w.form().MLE1->toPlainText().contains("Zeile >12< Spalte >AVNR< min. 4 Zeichen zwingend"));
    save(w, QStringLiteral("csv_vorschau.png"));
}

} // namespace
