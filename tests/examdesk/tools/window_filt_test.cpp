// The query window offscreen over a candidate table: a clause built by clicks runs and shows its
// result, a hand-edited garbage expression gives the "Filter" box and the window keeps working,
// the table stays open to other writers, a refused file choice leaves nothing to run on.
#include "examdesk/support/candidates_fixture.h"
#include "support/run_context.h"

#include "common/foundation/Funktionen_REG.h"
#include "examdesk/tools/Abfrage.h"
#include "examdesk/tools/Window_FILT.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace edk::tools;

namespace
{

class TableQueryWindow : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        add("PRUEFUNG", {kandidat("4711", "Müller; Hans"), kandidat("4712", "Berg, Bernd"),
                         kandidat("4713", "Müller, Eva")});
    }
    // Writes one field of PRUEFUNG as another workstation does: shared, under the record lock.
    void schreibe(int satz, const char* feld, const char* wert)
    {
        std::unique_ptr<tables::Db> other =
            testsupport::context().engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
        ASSERT_TRUE(other && other->isOpen());
        ASSERT_TRUE(other->goTo(satz) && other->lockRecord());
        ASSERT_TRUE(other->putStr(feld, wert) && other->flush());
        EXPECT_TRUE(other->unlockAll());
        EXPECT_TRUE(other->close());
    }
    static void pick(QListWidget* l, const QString& text)
    {
        const auto items = l->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << text.toStdString();
        l->setCurrentItem(items.first());
        emit l->itemClicked(items.first());
    }
};

TEST_F(TableQueryWindow, BuiltClauseRunsAndGarbageIsReported)
{
    FILT_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    EXPECT_TRUE(ui->shown("Hinweis", "Diagnose"));
    EXPECT_EQ(w.control<QLabel>("TXT3")->text(), "3");
    auto* ok = w.control<QPushButton>("PSHOK");
    EXPECT_FALSE(ok->isEnabled());

    pick(w.control<QListWidget>("LST1"), "NAME");
    EXPECT_EQ(w.control<QLabel>("TXT2")->text(), "Zeichenkette");
    w.control<QPlainTextEdit>("MLE1")->setPlainText("Müller");
    EXPECT_TRUE(w.control<QListWidget>("LST2")->isEnabled());
    pick(w.control<QListWidget>("LST2"), "gleich (fast)   =");
    EXPECT_EQ(w.control<QPlainTextEdit>("MLE2")->toPlainText(), " alltrim(NAME) = \"Müller\"");
    ASSERT_TRUE(ok->isEnabled());

    // Another workstation writes the table while the window holds it.
    schreibe(2, "ORT", "Neustadt");

    QString shown;
    ui->dialogHandlers.push_back([&](QDialog& d) {
        shown = d.findChild<QPlainTextEdit*>() ? d.findChild<QPlainTextEdit*>()->toPlainText()
                                               : QString();
        return 0;
    });
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(shown.contains("Resultat: 2 übereinstimmende Merkmale gefunden."))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains("NAME:Müller; Hans")) << shown.toStdString();

    for (const char* bad : {"NAME = \"x", "(NAME = \"x\"", "Upper(JAHR) + 1", "FOO()"}) {
        ui->boxes.clear();
        w.control<QPlainTextEdit>("MLE2")->setPlainText(bad);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(ui->shown("Filter")) << bad;
    }
    // Still usable: a connector and a logical-free second run.
    w.control<QPlainTextEdit>("MLE2")->setPlainText("AVNR = \"4712\"");
    ui->dialogHandlers.push_back([&](QDialog& d) {
        shown = d.findChild<QPlainTextEdit*>()->toPlainText();
        return 0;
    });
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(shown.contains("Resultat: 1 ")) << shown.toStdString();
    if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
        w.show();
        EXPECT_TRUE(w.grab().save(
            QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR")).filePath("FILT_WND.png")));
    }
}

// Enter in the input fields opens no table chooser, and a cancelled chooser keeps the table and
// its field list.
TEST_F(TableQueryWindow, EnterOpensNothingAndACancelledChoiceKeepsTheTable)
{
    FILT_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    w.show();
    pick(w.control<QListWidget>("LST1"), "NAME");
    const int felder = w.control<QListWidget>("LST1")->count();
    ASSERT_GT(felder, 5);
    ui->paths = {dp + "PRUEFUNG.DBF"}; // taken only when the chooser opens
    for (QWidget* feld : {static_cast<QWidget*>(w.control<QPlainTextEdit>("MLE1")),
                          static_cast<QWidget*>(w.control<QLineEdit>("SLE1")),
                          static_cast<QWidget*>(w.control<QLineEdit>("SLE2"))}) {
        feld->setFocus();
        QTest::keyClick(feld, Qt::Key_Return);
        EXPECT_EQ(ui->paths.size(), 1u) << feld->objectName().toStdString();
    }
    ui->paths.clear(); // the chooser is cancelled
    QTest::mouseClick(w.control<QPushButton>("PSHWAHL"), Qt::LeftButton);
    EXPECT_TRUE(w.tabelleOffen());
    EXPECT_EQ(w.control<QListWidget>("LST1")->count(), felder);
}

// "Ausgabe als CSV-Datei" through the window: a name that opens like a formula and holds ";" and
// quotes comes out guarded and quoted in the result file.
TEST_F(TableQueryWindow, CsvRunGuardsAFormulaName)
{
    schreibe(1, "NAME", "=Summe(A1); \"x\"");
    FILT_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    pick(w.control<QListWidget>("LST1"), "AVNR");
    w.control<QPlainTextEdit>("MLE1")->setPlainText("4711");
    pick(w.control<QListWidget>("LST2"), "gleich (fast)   =");
    w.control<QCheckBox>("CHK4")->setChecked(true);
    QTest::mouseClick(w.control<QPushButton>("PSHOK"), Qt::LeftButton);
    QFile f(edk::tools::ergebnisDatei(TEMPPATHREG(testsupport::context(), nullptr), true));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    EXPECT_TRUE(csv.contains(";\"'=Summe(A1); \"\"x\"\"\";")) << csv.toStdString();
    EXPECT_TRUE(csv.endsWith("\r\n1 \xfc"
                             "bereinstimmende Merkmale gefunden.\r\n"))
        << csv.toStdString();
}

TEST_F(TableQueryWindow, RefusedChoiceLeavesNothingToRunOn)
{
    FILT_WND w(testsupport::context(), nullptr);
    ASSERT_TRUE(w.SETUP());
    // (The file is named as it is: another letter case names another file here.)
    ui->paths = {root.path() + "/Prüf Ordner/zwei mal ä.txt"};
    QTest::mouseClick(w.control<QPushButton>("PSHWAHL"), Qt::LeftButton);
    EXPECT_TRUE(
        ui->shown("Fehler", "Falsche Datei " + root.path() + "/Prüf Ordner/zwei mal ä.txt"));
    EXPECT_FALSE(w.tabelleOffen());
    EXPECT_EQ(w.control<QListWidget>("LST1")->count(), 0);
    EXPECT_FALSE(w.control<QPushButton>("PSHOK")->isEnabled());
    ui->paths = {dp + "PRUEFUNG.DBF"};
    QTest::mouseClick(w.control<QPushButton>("PSHWAHL"), Qt::LeftButton);
    EXPECT_TRUE(w.tabelleOffen());
    EXPECT_GT(w.control<QListWidget>("LST1")->count(), 5);
}

} // namespace
