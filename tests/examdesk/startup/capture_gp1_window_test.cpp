// ERFGP1_WND offscreen on a DBF data path: opened by command 28752 of the main window, search by
// number, name and list, load, typing, save and reload, the button states, the neighbours'
// call-backs through stand-ins, closing, a save refused for want of rights, and screenshots for
// review.
#include "common/foundation/RunContext.h"
#include "examdesk/support/capture_gp1_fixture.h"

#include "common/foundation/dialogs/AUSWAHL_WND.h"
#include "common/foundation/dialogs/SPOT_WND.h"
#include "common/foundation/help/Window_HILFE.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp1/Window_TC1_PAGE.h"
#include "examdesk/shell/Empty_Menu.h"
#include "examdesk/shell/Standard_Shell.h"
#include "support/help_pages.h"
#include "support/other_users.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include <sys/stat.h>

using namespace edk;
using namespace edk::gp1;
using namespace capturetest;

namespace
{

class WindowTest : public capturetest::ShellCaptureTest
{
  protected:
    QPointer<ERFGP1_WND> w;

    void TearDown() override
    {
        if (w)
            delete w.data();
        ShellCaptureTest::TearDown();
    }
    static Fields abel()
    {
        return {{"PNR", "1"},     {"NAME", "Abel"},  {"JAHR", "2024SO"},
                {"P1", "Lehrer"}, {"P2", "Meister"}, {"P3", "Geselle"}};
    }
    // The window as GP1ERFASSEN opens it, with the neighbouring areas' stand-ins.
    void open()
    {
        GP1ERFASSEN(context(), testsupport::merkwerte(), *main, groups, candidateServices);
        ASSERT_EQ(main->childWindows().size(), 1);
        w = qobject_cast<ERFGP1_WND*>(main->childWindows().first());
        ASSERT_TRUE(w);
        w->setAttribute(Qt::WA_DontShowOnScreen);
        QApplication::setActiveWindow(w);
    }
    template <class T = QWidget> T* c(const char* name) const
    {
        T* found = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString label(const char* name) const { return c<QLabel>(name)->text(); }
    bool on(const char* name) const { return c(name)->isEnabled(); }
    void search(const char* field, const QString& text)
    {
        c<QLineEdit>(field)->setFocus();
        QTest::keyClicks(c<QLineEdit>(field), text);
        QTest::keyClick(c<QLineEdit>(field), Qt::Key_Return);
    }
    // Types into a points field of page `page` and leaves it with Tab.
    void type(int page, int n, const QString& text)
    {
        QWidget* f = w->seite(page)->feld(n);
        f->setFocus();
        QTest::keyClicks(f, text);
        QTest::keyClick(f, Qt::Key_Tab);
    }
};

} // namespace

TEST_F(WindowTest, OpenSearchTypeSaveAndClose)
{
    Fields rec = abel();
    rec["NOTIZ"] = "Hinweis";
    candidates({rec});
    examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
               {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
               {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}},
               {{"PRNAME", "Joker"}, {"GRUPPE", " "}}});
    open();
    // opened: registered, menu locked except exit and help
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(main->menu().isEnabled(28797));
    EXPECT_TRUE(main->menu().isEnabled(28755));
    EXPECT_EQ(w->windowTitle(), "Gesellenprüfung-Teil1-Erfassungsfenster Fachrichtung: Beruf Eins");
    EXPECT_EQ(w->TAB()->tabText(4), "Übergabe");
    EXPECT_EQ(c<QComboBox>("CBEX1")->count(), 2); // teacher and the examiner of no group
    // the state "no candidate"
    for (const char* off : {"PSHSAVE", "PSHDRUCK", "PSHRECHNE", "PSHCLEAR", "PSHNOTIZ", "PSHSET",
                            "SLE3", "CBEX1", "CBEX2", "CBEX3"})
        EXPECT_FALSE(on(off)) << off;
    for (const char* enabled : {"PSHJAHR", "PSHSUCH", "PSHCANCEL", "SLE1", "SLE2"})
        EXPECT_TRUE(on(enabled)) << enabled;
    EXPECT_TRUE(c("TXT500")->isHidden());
    EXPECT_TRUE(c("TXT301")->isHidden());
    EXPECT_EQ(label("TXT300"), "Prüfling auswählen");
    EXPECT_EQ(c<QCheckBox>("CHK2")->text(), "SOMMER [W]");

    search("SLE2", "1");
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_EQ(c<QLineEdit>("SLE1")->text(), "Abel");
    EXPECT_EQ(c<QComboBox>("CBEX2")->currentText(), "Meister");
    EXPECT_EQ(label("TXT300"), "Daten: Erfassen/Drucken");
    EXPECT_EQ(label("TXT25"), "1");
    for (const char* enabled : {"PSHDRUCK", "PSHRECHNE", "PSHCLEAR", "PSHNOTIZ", "SLE3", "CBEX1"})
        EXPECT_TRUE(on(enabled)) << enabled;
    EXPECT_FALSE(on("PSHSAVE"));
    EXPECT_FALSE(c("TXT500")->isHidden()); // the note marker
    EXPECT_TRUE(c("TXT301")->isHidden());

    // type group 1 fully; the save button follows
    for (int n = 1; n <= 9; ++n)
        type(1, n, "90");
    EXPECT_TRUE(w->modell().eingabe().pending());
    EXPECT_TRUE(on("PSHSAVE"));
    EXPECT_EQ(w->seite(1)->findChild<QLabel*>("TXT141")->text(), "270,00");
    EXPECT_EQ(label("TXT14"), "54");
    EXPECT_EQ(label("TXT8"), "2");
    // "Drucken" with unsaved input only tells
    QTest::mouseClick(c<QPushButton>("PSHDRUCK"), Qt::LeftButton);
    EXPECT_TRUE(ui->shown("Hinweis", "Bitte speichern Sie erst die aktuellen Daten."));

    QTest::mouseClick(c<QPushButton>("PSHSAVE"), Qt::LeftButton);
    EXPECT_EQ(ui->dialogs.back(), "Speichern"); // the one-second notice
    EXPECT_FALSE(w->modell().eingabe().pending());
    EXPECT_EQ(record(1)["G1"].toString().left(27), QStringLiteral(" 90 90 90").repeated(3));
    // reloaded: the page shows what is stored, its tab turns green
    EXPECT_EQ(c<QLineEdit>("SLE1")->text(), "Abel");
    EXPECT_EQ(w->seite(1)->findChild<QLineEdit*>("SLE1")->text(), " 90");
    EXPECT_FALSE(on("PSHSAVE"));

    // "Ende" closes: out of the child list, menu released
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(main->childWindows().isEmpty());
    EXPECT_TRUE(main->menu().isEnabled(28797));
}

TEST_F(WindowTest, Command28752OpensTheWindow)
{
    main->runCommand(28752);
    ASSERT_EQ(main->childWindows().size(), 1);
    w = qobject_cast<ERFGP1_WND*>(main->childWindows().first());
    EXPECT_TRUE(w);
}

TEST_F(WindowTest, ListPickAndNeighbourCallBacks)
{
    candidates({{{"PNR", "7"}, {"NAME", "Mayer"}, {"JAHR", "2024SO"}, {"AVNR", "A1"}},
                {{"PNR", "7"}, {"NAME", "Mayerhofer"}, {"JAHR", "2024SO"}, {"ZU1", "T"}},
                {{"PNR", "3"}, {"NAME", "Zander"}, {"JAHR", "2023WI"}}});
    QStringList calls;
    std::vector<bool> picksOfPartTwo;
    candidateServices.pick = [&](QWidget* owner, int, const QString& period, bool part2) {
        picksOfPartTwo.push_back(part2);
        calls << "such " + period;
        // the candidate window hands back the pick as its issue describes
        auto* win = qobject_cast<ERFGP1_WND*>(owner);
        win->UPDATEZEIT("2023WI");
        win->UPDATESLE2("3");
        win->setProperty("SUCHRECNO", "3");
    };
    candidateServices.note = [&](QWidget*, int recno) {
        calls << QStringLiteral("notiz %1").arg(recno);
    };
    groups.entryMode = [&](QWidget*) {
        context().settings().ErfassModus = "1";
        calls << "erfmod";
    };
    open();
    // two records with number 7: the list opens; the first row is picked
    QStringList listed;
    ui->dialogHandlers.push_back([&](QDialog& d) {
        auto* lv = d.findChild<QTableWidget*>("ODCLISTVIEW1");
        for (int r = 0; r < lv->rowCount(); ++r)
            listed << lv->item(r, 0)->text();
        lv->selectRow(0);
        static_cast<AUSWAHL_WND&>(d).LISTVIEWMOUSEBUTTONDOUBLECLICK();
        return d.result();
    });
    search("SLE2", "7");
    EXPECT_EQ(listed, QStringList({"A1", "*"})); // a closed record is marked
    EXPECT_EQ(w->SATZNUMMER(), 1);

    // both search fields empty: the candidate window picks, the period follows the pick
    ui->replies = {ui::Reply::No};
    QTest::mouseClick(c<QPushButton>("PSHCLEAR"), Qt::LeftButton);
    QTest::mouseClick(c<QPushButton>("PSHSUCH"), Qt::LeftButton);
    EXPECT_EQ(calls.first(), "such 2024SO");
    // the pick lists the Teil-1 candidates
    EXPECT_EQ(picksOfPartTwo, std::vector<bool>{false});
    EXPECT_EQ(w->ZEITRAUM(), "WINTER 2023");
    EXPECT_EQ(c<QCheckBox>("CHK2")->text(), "WINTER [S]");
    EXPECT_TRUE(ui->shown("Fehlende Wichtungs-Parameter-Datei")); // no table for 2023WI

    // "Drucken" hands the loaded record and the chosen period to the main window's print dialog
    QStringList printed;
    main->setPrintWindowFactory([&](QWidget*, int recno, const QString& period, bool part2) {
        printed << QStringLiteral("%1 %2 %3").arg(recno).arg(period).arg(part2);
    });
    QTest::mouseClick(c<QPushButton>("PSHDRUCK"), Qt::LeftButton);
    EXPECT_EQ(printed, QStringList({"3 2023WI 0"}));
    // "Info zur Person" opens the note window for the record; its save sends MACHROT
    QTest::mouseClick(c<QPushButton>("PSHNOTIZ"), Qt::LeftButton);
    EXPECT_TRUE(calls.contains("notiz 3"));
    w->MACHROT(0);
    EXPECT_TRUE(c("TXT500")->isHidden());
    w->MACHROT(5);
    EXPECT_FALSE(c("TXT500")->isHidden());
    // F1 opens the program's help window at the window's page
    testsupport::installHelp(env->programDir);
    QTest::keyClick(w, Qt::Key_F1);
    ASSERT_NE(main->help().window(), nullptr);
    EXPECT_EQ(main->help().window()->currentPage(), "ErfassungGP1.html");

    QTest::mouseClick(c<QPushButton>("PSHERFMODUS"), Qt::LeftButton);
    EXPECT_EQ(label("TXT50"), "1");
    EXPECT_TRUE(calls.contains("erfmod"));

    // the main window minimises and restores its children for a print preview
    main->SENDTOCHILDREN("ICONIZECHILD");
    EXPECT_TRUE(w->isMinimized());
    main->SENDTOCHILDREN("RESIZECHILD");
    EXPECT_FALSE(w->isMinimized());
}

TEST_F(WindowTest, ScreenshotsForReview)
{
    Fields rec = abel();
    rec["G1"] = packed({"80", "80", "85", "70", "75", "80", "90", "90", "85", "", "", "", "", "",
                        "", "70", "80", "75"},
                       true);
    rec["G2"] = packed({"50", "45", "40", "55", "50", "45", "60", "50", "45"});
    candidates({rec});
    open();
    search("SLE2", "1");
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_TRUE(w->seite(1)->findChild<QCheckBox*>("CHK1")->isChecked());
    EXPECT_FALSE(label("TXT21").isEmpty()); // group 2 lies just below a grade limit: red "X"
    const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                               ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                               : root.path();
    EXPECT_TRUE(w->grab().save(QDir(folder).filePath("erfgp1_wnd.png")));
    SPOT_WND spot(w, "Speichern", "Geänderte Daten wurden gespeichert !");
    EXPECT_TRUE(spot.grab().save(QDir(folder).filePath("spot_wnd.png")));
    // the notice closes by itself
    SPOT_WND quick(w, "Speichern", "x", 20);
    quick.show();
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !quick.isVisible(); }, 2000));
}

TEST_F(WindowTest, EntryModeJumpMovesTheRealFocus)
{
    candidates({abel()});
    open();
    search("SLE2", "1");
    ASSERT_EQ(w->SATZNUMMER(), 1);
    context().settings().ErfassModus = "2";
    type(1, 4, "70");
    QApplication::processEvents();
    EXPECT_EQ(w->seite(1)->findChild<QLineEdit*>("SLE5")->text(), "70");
    EXPECT_EQ(QApplication::focusWidget(), w->seite(1)->feld(6));
    // 101 is refused and the field keeps the focus
    type(1, 7, "101");
    QApplication::processEvents();
    EXPECT_TRUE(ui->shown("Fehler", "Sie haben mehr als 100 Punkte vergeben"));
    EXPECT_EQ(QApplication::focusWidget(), w->seite(1)->feld(7));
    EXPECT_EQ(w->seite(1)->findChild<QLineEdit*>("SLE7")->text(), "");
}

// The title-bar close box (a close event that reaches the window's native window, as a window
// manager sends it) takes the road of "Ende": unsaved points are warned about and stay.
TEST_F(WindowTest, CloseBoxWarnsAboutUnsavedPoints)
{
    Fields rec = abel();
    rec["G1"] = packed({"29", "29", "29"});
    candidates({rec});
    open();
    search("SLE2", "1");
    ASSERT_EQ(w->SATZNUMMER(), 1);
    QLineEdit* f = w->seite(1)->findChild<QLineEdit*>("SLE1");
    f->setFocus();
    f->selectAll();
    QTest::keyClicks(f, "30");
    ASSERT_TRUE(w->windowHandle());
    QCloseEvent closeBox;
    QApplication::sendEvent(w->windowHandle(), &closeBox);
    EXPECT_TRUE(ui->shown("Hinweis", "Bitte speichern Sie erst die aktuellen Daten."));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(main->childWindows().size(), 1);
}

// Points typed for a candidate without examiners: "Speichern" can be clicked and says why nothing
// is stored.
TEST_F(WindowTest, SavingWithoutExaminersSaysWhy)
{
    candidates({{{"PNR", "1"}, {"NAME", "Abel"}, {"JAHR", "2024SO"}}});
    open();
    search("SLE2", "1");
    ASSERT_EQ(w->SATZNUMMER(), 1);
    type(1, 1, "90");
    ASSERT_TRUE(on("PSHSAVE"));
    QTest::mouseClick(c<QPushButton>("PSHSAVE"), Qt::LeftButton);
    EXPECT_TRUE(ui->shown("Prüfer", "Es müssen 3 Prüfer erfasst sein !"));
    EXPECT_TRUE(w->modell().eingabe().pending()); // the input stays
    EXPECT_EQ(record(1)["G1"].toString().trimmed(), "");
}

// Closing over typed points of a candidate without examiners: the question alone, whatever the
// answer; the examiner check speaks only when the user saves.
TEST_F(WindowTest, ClosingQuestionAloneWithoutExaminers)
{
    candidates({{{"PNR", "1"}, {"NAME", "Abel"}, {"JAHR", "2024SO"}}});
    open();
    search("SLE2", "1");
    ASSERT_EQ(w->SATZNUMMER(), 1);
    type(1, 1, "90");
    const std::pair<const char*, std::function<void()>> wege[] = {
        {"Ende", [&] { QTest::mouseClick(c<QPushButton>("PSHCANCEL"), Qt::LeftButton); }},
        {"close box",
         [&] {
             QCloseEvent e;
             QApplication::sendEvent(w->windowHandle(), &e);
         }},
    };
    for (const auto& [wie, schliessen] : wege) {
        SCOPED_TRACE(wie);
        ui->boxes.clear();
        ui->replies = {ui::Reply::No};
        schliessen();
        EXPECT_TRUE(ui->replies.empty());
        EXPECT_TRUE(ui->shown("Hinweis", "Bitte speichern Sie erst die aktuellen Daten."));
        EXPECT_FALSE(ui->shown("Prüfer"));
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(on("PSHSAVE"));
    }
    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes};
    QTest::mouseClick(c<QPushButton>("PSHCANCEL"), Qt::LeftButton);
    EXPECT_FALSE(ui->shown("Prüfer"));
    EXPECT_EQ(record(1)["G1"].toString().trimmed(), "");
}

// A save by a user who may not write one of the files of the candidate table (another user's
// file that is not open to him): the box names the file, says that this user may not write it
// and what to do, and the typed input stays. Run as root; the window acts as another user for
// the save.
TEST_F(WindowTest, TheBoxNamesTheFileThisUserMayNotWriteAndWhatToDo)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as another user";
    Fields rec = abel();
    rec["NOTIZ"] = "Hinweis";
    candidates({rec});
    examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
               {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
               {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    const testsupport::PassableFor passable(dp);
    // Everything of the data path is open to the other user but the one file of each case.
    const auto openAll = [&] {
        ::chmod(QFile::encodeName(dp).constData(), 0777);
        for (const QString& f : QDir(dp).entryList(QDir::Files))
            ::chmod(QFile::encodeName(dp + f).constData(), 0666);
    };
    const char* const cases[] = {"PRUEFUNG.DBF", "PRUEFUNG.FPT"};
    open();
    search("SLE2", "1");
    ASSERT_EQ(w->SATZNUMMER(), 1);
    type(1, 1, "90");
    for (const char* file : cases) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(w->modell().eingabe().pending());
        openAll();
        const QString path = dp + QString::fromLatin1(file);
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
        ui->boxes.clear();
        {
            const testsupport::ActingAs other(testsupport::kFirstOtherUser);
            ASSERT_TRUE(other.ok());
            QTest::mouseClick(c<QPushButton>("PSHSAVE"), Qt::LeftButton);
        }
        // One box says it all.
        const QString log = ui->log().join("\n");
        int told = 0;
        for (const auto& b : ui->boxes)
            told += b.text.contains("Dieser Benutzer darf die Datei " + path +
                                    " nicht schreiben.\r\nWas zu tun ist: Bitten Sie den "
                                    "Verwalter des Datenordners, die Rechte dieser Datei für "
                                    "alle Nutzer der Datenbank freizugeben.");
        EXPECT_EQ(told, 1) << log.toStdString();
        EXPECT_TRUE(w->modell().eingabe().pending());
        EXPECT_TRUE(c<QPushButton>("PSHSAVE")->isEnabled());
    }
    // Open to this user again, the same input is saved (its row without an examiner's value on
    // a "Ja").
    openAll();
    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes};
    QTest::mouseClick(c<QPushButton>("PSHSAVE"), Qt::LeftButton);
    EXPECT_FALSE(w->modell().eingabe().pending()) << ui->log().join("\n").toStdString();
}
