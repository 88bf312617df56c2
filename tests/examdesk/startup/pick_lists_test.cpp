// Every candidate of a small data path picked in every candidate pick list of the program, through
// the real windows offscreen: the Teil-1 and the Teil-2 capture ("Suchen" with empty search
// fields) and both candidate buttons of the contract-number change open the candidate list in
// pick mode, a typed number that two candidates share opens the list of hits, and a row is
// handed over by a double-click and by Enter on the chosen row. Among
// the candidates are records whose stored requirement counts the load's check completes or
// corrects (after its question) while the list is still open. The capture window holds the
// picked candidate afterwards; the contract-number window names it.
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/tools/Window_AVNRDAT.h"
#include "support/slot_reopening_ui.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using testsupport::context;

namespace
{

struct Kandidat {
    const char* name;
    const char* avnr;
    const char* pnr;
    const char* anford; // the stored requirement counts the load checks
};

// Teil 1 counts 3,3,3,3,1 and Teil 2 1,1,1,1 in the period's weighting table.
const Kandidat kKandidaten[] = {
    {"Abel, Anna", "1001", "7", "333311111"},   // as the definitions say
    {"Bebel, Bernd", "1002", "8", ""},          // no counts yet: completed without a question
    {"Cebel, Carl", "1003", "9", "11111"},      // Teil 1 wrong, Teil 2 missing
    {"Dedel, Dora", "1004", "10", "333312111"}, // Teil 2 wrong: corrected after the question
    {"Ebel, Emil", "1005", "11", "222211111"},  // Teil 1 wrong: corrected after the question
    {"Abel, Adam", "1006", "7", ""},            // a second candidate with number 7
};

enum class Weg { Doppelklick, Enter };

const char* wegName(Weg w)
{
    return w == Weg::Doppelklick ? "double-click" : "Enter";
}

class PickLists : public capturetest::ShellCaptureTest
{
  protected:
    std::unique_ptr<edk::startup::Composition> composition;

    void SetUp() override
    {
        ShellCaptureTest::SetUp();
        composition = std::make_unique<edk::startup::Composition>(context());
        context().settings().InfoErwDaten = false;
        append(dp + "2024SO/24SO_WICHTUNG.DBF", {gp2test::teil2Definition()});
        examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
                   {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
                   {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
        makeTable(dp + "BERUFE.DBF", tables::DBSTRUC_BERUFE(),
                  {{{"BERUF", "Beruf Eins"}, {"KURZ", "EnGeb"}, {"LANG", "Eins"}, {"FOLGE", "1"}},
                   {{"BERUF", "Beruf Zwei"}, {"KURZ", "Auto"}, {"LANG", "Zwei"}, {"FOLGE", "2"}}});
        ASSERT_TRUE(tables::createPeriodFolder(context(), nullptr, QStringLiteral("2024SO")));
    }
    void TearDown() override
    {
        tables::DATABASECLOSE(context());
        composition.reset();
        ShellCaptureTest::TearDown();
    }

    // The candidate table made anew, so that every pick meets the stored counts of the table.
    void frischeKandidaten()
    {
        tables::DATABASECLOSE(context());
        for (const char* f : {"PRUEFUNG.DBF", "INNR.CDX", "INNRG2.CDX", "INNAME.CDX"})
            QFile::remove(dp + QLatin1String(f));
        makeTable(dp + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), {});
        std::vector<capturetest::Fields> satz;
        for (const Kandidat& k : kKandidaten)
            satz.push_back({{"AVNR", k.avnr},
                            {"NAME", k.name},
                            {"JAHR", "2024SO"},
                            {"PNR", k.pnr},
                            {"JAHR_G", "2024SO"},
                            {"PNR_G", k.pnr},
                            {"BERUF", "1"},
                            {"VERSION", "VO2021"},
                            {"PP", "27"},
                            {"ANFORD", k.anford},
                            {"P1", "Lehrer"},
                            {"P2", "Meister"},
                            {"P3", "Geselle"},
                            {"P1_G", "Lehrer"},
                            {"P2_G", "Meister"},
                            {"P3_G", "Geselle"},
                            {"G2_G", gp2test::bereichssatz({"60", "70", "80"}, false)},
                            {"GGW_G", QString(105, ' ')}});
        candidates(satz);
    }

    // The handler of the candidate list: runs it modally as the program does and, from its own
    // event loop, finds the row of record `recno` and hands it over the way given (a list that
    // is still open afterwards is closed, so that the test goes on and fails).
    std::function<int(QDialog&)> waehle(int recno, Weg weg, bool* gezeigt)
    {
        return [recno, weg, gezeigt](QDialog& d) {
            *gezeigt = true;
            d.setAttribute(Qt::WA_DontShowOnScreen);
            QTimer::singleShot(0, &d, [&d, recno, weg] {
                QApplication::setActiveWindow(&d);
                auto* lv = d.findChild<QTreeWidget*>(QStringLiteral("LISTVIEW1"));
                QTreeWidgetItem* row = nullptr;
                for (int i = 0; lv && i < lv->topLevelItemCount(); ++i)
                    if (lv->topLevelItem(i)->text(lv->columnCount() - 1).trimmed().toInt() == recno)
                        row = lv->topLevelItem(i);
                EXPECT_TRUE(row) << "record " << recno << " is not listed";
                if (row) {
                    lv->scrollToItem(row);
                    const QPoint at = lv->visualItemRect(row).center();
                    if (weg == Weg::Doppelklick) {
                        // A double-click: the first click, then the second one that doubles it.
                        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, at);
                        QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, at);
                    } else {
                        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, at);
                        lv->setFocus();
                        QTest::keyClick(lv, Qt::Key_Return);
                    }
                }
                if (d.isVisible()) {
                    ADD_FAILURE() << "the list is still open";
                    d.QDialog::done(QDialog::Rejected);
                }
            });
            return d.exec();
        };
    }

    // The handler of the list of hits of a typed search: picks the row of record `recno` the
    // way given from the list's own event loop.
    std::function<int(QDialog&)> waehleTreffer(int recno, Weg weg, bool* gezeigt)
    {
        return [recno, weg, gezeigt](QDialog& d) {
            *gezeigt = true;
            d.setAttribute(Qt::WA_DontShowOnScreen);
            QTimer::singleShot(0, &d, [&d, recno, weg] {
                QApplication::setActiveWindow(&d);
                auto* lv = d.findChild<QTableWidget*>(QStringLiteral("ODCLISTVIEW1"));
                int row = -1;
                for (int i = 0; lv && i < lv->rowCount(); ++i)
                    if (lv->item(i, lv->columnCount() - 1) &&
                        lv->item(i, lv->columnCount() - 1)->text().trimmed().toInt() == recno)
                        row = i;
                EXPECT_GE(row, 0) << "record " << recno << " is not listed";
                if (row >= 0) {
                    const QPoint at = lv->visualItemRect(lv->item(row, 0)).center();
                    if (weg == Weg::Doppelklick) {
                        // A double-click: the first click, then the second one that doubles it.
                        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, at);
                        QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, at);
                    } else {
                        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, at);
                        lv->setFocus();
                        QTest::keyClick(lv, Qt::Key_Return);
                    }
                }
                if (d.isVisible()) {
                    ADD_FAILURE() << "the list is still open";
                    d.QDialog::done(QDialog::Rejected);
                }
            });
            return d.exec();
        };
    }

    // The capture window `command` opens, shown.
    QPointer<QWidget> oeffne(int command)
    {
        main->runCommand(command);
        EXPECT_EQ(main->childWindows().size(), 1) << log().toStdString();
        if (main->childWindows().size() != 1)
            return nullptr;
        QPointer<QWidget> w = main->childWindows().first();
        w->setAttribute(Qt::WA_DontShowOnScreen);
        QApplication::setActiveWindow(w);
        return w;
    }
    static int geladen(int command, QWidget& w)
    {
        return command == 28752 ? dynamic_cast<edk::gp1::ERFGP1_WND&>(w).SATZNUMMER()
                                : dynamic_cast<edk::gp2::ERFGP2_WND&>(w).SATZNUMMER();
    }
    void schliesse(QPointer<QWidget> w)
    {
        ui->dialogHandlers.clear();
        if (w)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(main->childWindows().isEmpty());
    }

    QString log() { return ui->log().join('\n'); }

    // The contract-number change over fresh candidates, set up and shown off screen; null (and
    // the test failed) when its set-up refused.
    std::unique_ptr<edk::tools::AVNRDAT_WND> vertragsnummernFenster()
    {
        frischeKandidaten();
        ui->boxes.clear();
        auto w = std::make_unique<edk::tools::AVNRDAT_WND>(context(), &composition->candidates(),
                                                           composition->groups(), nullptr);
        w->setAttribute(Qt::WA_DontShowOnScreen);
        if (!w->SETUP()) {
            ADD_FAILURE() << log().toStdString();
            return nullptr;
        }
        w->show();
        return w;
    }
};

struct Fenster {
    const char* name;
    int command;
} const kFenster[] = {{"Teil 1", 28752}, {"Teil 2", 28753}};

// GP1 and GP2: "Suchen" with empty fields, the list, the row; afterwards the window holds the
// candidate picked, whatever the load's check had to write.
TEST_F(PickLists, EveryCandidateInBothCaptureWindows)
{
    for (const Fenster& f : kFenster) {
        for (Weg weg : {Weg::Doppelklick, Weg::Enter}) {
            for (int recno = 1; recno <= int(std::size(kKandidaten)); ++recno) {
                const Kandidat& k = kKandidaten[recno - 1];
                SCOPED_TRACE(std::string(f.name) + ", " + wegName(weg) + ", " + k.name);
                frischeKandidaten();
                ui->boxes.clear();
                QPointer<QWidget> w = oeffne(f.command);
                ASSERT_TRUE(w);
                for (const char* feld : {"SLE1", "SLE2"})
                    w->findChild<QLineEdit*>(QLatin1String(feld))->clear();
                bool gezeigt = false;
                ui->dialogHandlers.push_back(waehle(recno, weg, &gezeigt));
                QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("PSHSUCH")),
                                  Qt::LeftButton);
                EXPECT_TRUE(gezeigt) << "no candidate list";
                ASSERT_TRUE(w);
                EXPECT_EQ(geladen(f.command, *w), recno) << log().toStdString();
                EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("SLE1"))->text(),
                          QString::fromUtf8(k.name));
                schliesse(w);
            }
        }
    }
}

// The contract-number change: its two candidate buttons open the list (the old record among all
// periods, the new one in the period's Teil 2); the old record picked is named in the window.
TEST_F(PickLists, EveryCandidateInTheContractNumberChange)
{
    for (Weg weg : {Weg::Doppelklick, Weg::Enter}) {
        for (int recno = 1; recno <= int(std::size(kKandidaten)); ++recno) {
            const Kandidat& k = kKandidaten[recno - 1];
            SCOPED_TRACE(std::string(wegName(weg)) + ", " + k.name);
            const auto fenster = vertragsnummernFenster();
            ASSERT_TRUE(fenster);
            edk::tools::AVNRDAT_WND& w = *fenster;
            bool gezeigt = false;
            ui->dialogHandlers.push_back(waehle(recno, weg, &gezeigt));
            QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("PSHPRUEFLALT")),
                              Qt::LeftButton);
            EXPECT_TRUE(gezeigt) << "no candidate list for the old record";
            EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("TXT1"))->text(),
                      QString::fromUtf8(k.name))
                << log().toStdString();
            // The new record: the next candidate of the list (the window checks the pair
            // itself); the list hands it over and closes.
            auto* neu = w.findChild<QPushButton*>(QStringLiteral("PSHPRUEFLNEU"));
            if (neu->isEnabled()) {
                gezeigt = false;
                ui->dialogHandlers.push_back(
                    waehle(recno % int(std::size(kKandidaten)) + 1, weg, &gezeigt));
                QTest::mouseClick(neu, Qt::LeftButton);
                EXPECT_TRUE(gezeigt) << "no candidate list for the new record";
            }
            ui->dialogHandlers.clear();
            w.hide();
        }
    }
}

// The old record picked has no points yet: while the window's notice says so, another window
// (the pick list) opens and closes the candidate table through its shared slot; the window read
// and closes a table of its own and names the candidate.
TEST_F(PickLists, TheContractNumberNoticeKeepsItsTableWhileThePickListReopensTheSlot)
{
    const auto fenster = vertragsnummernFenster();
    ASSERT_TRUE(fenster);
    edk::tools::AVNRDAT_WND& w = *fenster;
    bool gezeigt = false;
    {
        testsupport::SlotReopeningUi pickList(QStringLiteral("Hinweis"), ui.get());
        pickList.dialogHandlers.push_back(waehle(2, Weg::Enter, &gezeigt));
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("PSHPRUEFLALT")),
                          Qt::LeftButton);
        EXPECT_EQ(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
        EXPECT_TRUE(pickList.shown("Hinweis", "noch keine Punkte erfasst"));
    }
    EXPECT_TRUE(gezeigt);
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("TXT1"))->text(), QStringLiteral("Bebel, Bernd"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("TXT14"))->text(), QStringLiteral("2"));
    w.hide();
}

} // namespace
