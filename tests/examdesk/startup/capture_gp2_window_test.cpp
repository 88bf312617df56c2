// Teil-2 widgets offscreen: an area page shows its model and hands typing and focus to it, the
// WiSo page shows an exempt candidate; GP1ZU_WND's save button follows the value's range, a save
// writes the candidate's Teil-1 value through the dialog's own table object, Esc writes nothing.
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/SPOT_WND.h"
#include "common/foundation/help/Window_HILFE.h"
#include "common/grading/Zahl.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/capture_gp2/Window_GP1ZU.h"
#include "examdesk/capture_gp2/Window_TC2_PAGE.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"
#include "support/help_pages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QTabWidget>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testsupport::context;

using capturetest::CaptureTest;

namespace
{

// Fixture for the dialog, the area pages and the capture window, each built directly without the
// main window. What a save wrote is checked in the table, not in the widget that wrote it.
class Gp2DialogTest : public CaptureTest
{
  protected:
    // Reads the field from record 1 anew at each call, so a check after a save sees the table's
    // content. The value comes back as text, hence comparisons such as "25,00" with decimal comma
    // and both places.
    QString stored(const char* field)
    {
        return dbfRecord("PRUEFUNG", 1, {field})[field].toString();
    }
};

} // namespace

// Runs two dialogs one after the other on the same candidate: the first saves 25, the second is
// left by Escape with 10 typed. The stored 25,00 at the end therefore proves both the save and the
// dropped input.
TEST_F(Gp2DialogTest, ManualTeil1ValueDialog)
{
    candidates({{{"JAHR_G", "2024SO"}, {"PNR_G", "1"}, {"NAME", "Muster"}}});
    tables::Satzstand geladen = gp2test::geladenGP2(context(), 1);
    edk::gp2::GP1ZU_WND dlg(context(), nullptr, geladen);
    dlg.show();
    auto* sle = dlg.findChild<QLineEdit*>("SLE1");
    auto* save = dlg.findChild<QPushButton*>("PSHSAVE");
    ASSERT_TRUE(sle && save);
    EXPECT_EQ(dlg.windowTitle(), "GP1 % Prüfungswert-Eingabe ");
    EXPECT_FALSE(save->isEnabled());
    // 30,01 lies just above the 30 points that count as 100 %, and 0 is a valid value, not an
    // empty one. Keep 25 last: it stays in the field and is what the click on the save button
    // stores.
    for (const auto& [text, on] : std::vector<std::pair<QString, bool>>{
             {"30,01", false}, {"abc", false}, {"0", true}, {"25", true}}) {
        // Typing inserts at the cursor, so without this the texts would run together, "30,01abc"
        // for the second case.
        sle->clear();
        QTest::keyClicks(sle, text);
        EXPECT_EQ(save->isEnabled(), on) << text.toStdString();
    }
    const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                               ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                               : root.path();
    // The picture has to be taken before the click, which closes the dialog.
    EXPECT_TRUE(dlg.grab().save(QDir(folder).filePath("gp1zu_wnd.png")));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(ui->shown("Hinweis", "Der GP1-Wert wurde gespeichert !"));
    EXPECT_EQ(stored("PP"), "25,00");
    // The percentage is derived from the value at saving: 25 of 30 points give 25 / 30 * 100 =
    // 83,33.
    EXPECT_EQ(stored("PP100"), "83,33");

    edk::gp2::GP1ZU_WND esc(context(), nullptr, geladen);
    esc.show();
    QTest::keyClicks(esc.findChild<QLineEdit*>("SLE1"), "10");
    // A typed value goes only after a question: Return on it keeps the dialog and the value.
    ui->boxes.clear();
    // No reply is queued, so the question ends with its default "No" and the dialog stays.
    QTest::keyClick(&esc, Qt::Key_Escape);
    EXPECT_TRUE(esc.isVisible());
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].buttons, ui::Buttons::YesNoOnly);
    EXPECT_EQ(ui->boxes[0].defaultReply, ui::Reply::No);
    EXPECT_EQ(esc.findChild<QLineEdit*>("SLE1")->text(), "10");
    // The reply must be queued before the key is sent: the question is asked and answered while
    // the key event is still being handled.
    ui->replies = {ui::Reply::Yes};
    QTest::keyClick(&esc, Qt::Key_Escape);
    EXPECT_FALSE(esc.isVisible());
    EXPECT_EQ(stored("PP"), "25,00");
}

// Each page is built over a model that is already set up and filled: SETUP takes the area's
// definition, UPDATE the candidate's record, then the page shows the result. Typing travels the
// other way, from the field into the model and back into the labels.
TEST_F(Gp2DialogTest, AreaPagesShowTheirModel)
{
    using namespace gp2test;
    Owner owner;
    const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                               ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                               : root.path();
    Textzeilen d2 = definition(2, {"36", "64"}, "36");
    const CancelToken abbruch;
    // The model fetches its definition through this callback, which ignores its three arguments
    // and returns a copy of d2. As d2 is captured by reference, it must live as long as the model
    // may ask.
    Bereichsseite m2(
        context(), 2, owner, [&](const QString&, const QString&, const QString&) { return d2; },
        abbruch);
    ASSERT_TRUE(m2.SETUP(2, "2024SO"));
    Rec r;
    // Only the first three places are filled, one per examiner for the first sub-area; the second
    // sub-area, beginning at SLE4, stays empty for the typing below.
    r.f["G2_G"] = bereichssatz({"80", "70", "90"}, false);
    m2.UPDATE(r);
    edk::gp2::TC2_PAGE1 page(context(), nullptr, m2);
    page.show();
    page.activateWindow();
    // Setting the focus takes effect only in an active window, and the page takes typed points
    // over when the field loses focus, so the test waits here.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    auto label = [&](const char* n) { return page.findChild<QLabel*>(n)->text(); };
    // Sum of the three examiners: 80 + 70 + 90 = 240. Their mean of 80 weighted with 36 % gives
    // the 28,80 below.
    EXPECT_EQ(label("TXT141"), "240,00");
    EXPECT_EQ(label("TXT161"), "28,80");
    auto* sle4 = page.findChild<QLineEdit*>("SLE4");
    ASSERT_TRUE(sle4->isEnabled());
    sle4->setFocus();
    QTest::keyClicks(sle4, "50");
    QTest::keyClick(sle4, Qt::Key_Return); // leaves the field: taken over and recomputed
    // The model counts its points from 0, the fields from 1: SLE4 is index 3.
    EXPECT_EQ(m2.eingaben().punkte[3], "50");
    // Only one examiner has entered points in the second sub-area, so its sum is the 50 just
    // typed.
    EXPECT_EQ(label("TXT142"), "50,00");
    // isHidden asks for the button's own state, whether or not its parents are on screen.
    EXPECT_TRUE(page.findChild<QWidget*>("PSHSINN")->isHidden());

    Textzeilen d4 = definition(4, {"100"}, "10");
    Bereichsseite m4(
        context(), 4, owner, [&](const QString&, const QString&, const QString&) { return d4; },
        abbruch);
    ASSERT_TRUE(m4.SETUP(4, "2024SO"));
    // An "F" in the first place marks the candidate as exempt from WiSo; blanks fill the text up
    // to 100 characters, so it holds no points.
    r.f["G4_G"] = "F" + QString(99, ' ');
    m4.UPDATE(r);
    edk::gp2::TC2_PAGE1 wiso(context(), nullptr, m4);
    wiso.show();
    auto* chk2 = wiso.findChild<QCheckBox*>("CHK2");
    // The box shows the exemption but cannot be changed here, and the points field is locked along
    // with it.
    EXPECT_TRUE(chk2->isVisible() && chk2->isChecked() && !chk2->isEnabled());
    EXPECT_EQ(wiso.findChild<QLabel*>("TXT150")->text(), "0");
    EXPECT_FALSE(wiso.findChild<QLineEdit*>("SLE1")->isEnabled());
    EXPECT_TRUE(wiso.grab().save(QDir(folder).filePath("tc2_page4_wiso.png")));
    EXPECT_TRUE(page.grab().save(QDir(folder).filePath("tc2_page2.png")));
}

// One long run through the window: set-up, change of period, entry mode, pick, typing, save and
// end. Each step starts from the state the one before left, so the order matters.
TEST_F(Gp2DialogTest, CaptureWindowLoadsEditsAndSaves)
{
    using namespace gp2test;
    append(dp + "2024SO/24SO_WICHTUNG.DBF", {teil2Definition()});
    examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
               {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
               {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    // Areas 2 and 3 stand at 40, below half, area 4 is exempt and area 1 also has points in places
    // 16 to 18. The examiners' names must match the examiner table above for the boxes to show
    // them.
    capturetest::Fields rec{{"JAHR_G", "2024SO"},
                            {"PNR_G", "7"},
                            {"NAME", "Abel"},
                            {"P1_G", "Lehrer"},
                            {"P2_G", "Meister"},
                            {"P3_G", "Geselle"},
                            {"PP", "27"},
                            {"VERSION", "VO2021"},
                            {"G1_G", bereichssatz({"80", "80", "80", "", "", "", "", "", "", "", "",
                                                   "", "", "", "", "80", "80", "80"},
                                                  true)},
                            {"G2_G", bereichssatz({"40", "40", "40"}, false)},
                            {"G3_G", bereichssatz({"40", "40", "40"}, false)},
                            {"G4_G", "F" + QString(99, ' ')}};
    candidates({rec});
    // the candidate window's pick and the task tables through stand-ins in the shared slots
    QStringList calls;
    std::vector<bool> picksOfPartTwo;
    // Stands in for the candidate list: it notes which window asked, for which period and part,
    // and hands the chosen record number back as the owner's property SUCHRECNO, from which the
    // window loads it.
    candidateServices.pick = [&](QWidget* owner, int, const QString& period, bool part2) {
        picksOfPartTwo.push_back(part2);
        calls << owner->property("FENSTER").toString() + " " + period;
        owner->setProperty("SUCHRECNO", "1");
    };
    groups.taskTable = [&](QWidget*, const QString& field) { calls << field; };
    // Acts like a user choosing mode 1 in the dialog: the choice is passed on through the
    // settings, and the window must read it from there afterwards.
    groups.entryMode = [&](QWidget* owner) {
        calls << "erfmod " + owner->objectName();
        context().settings().ErfassModus = "1";
    };
    context().settings().ErfassModus = "3";
    edk::gp2::ERFGP2_WND w(context(), testsupport::merkwerte(), groups, candidateServices, nullptr);
    ASSERT_TRUE(w.SETUP("2024SO"));
    w.show();
    auto label = [&](const char* n) { return w.findChild<QLabel*>(n)->text(); };
    EXPECT_EQ(label("TXT50"), "3");
    // Compared with the setting itself, so the check does not depend on its current value.
    EXPECT_EQ(label("TXT53"), edk::formatPlain(context().settings().WichtungT2));
    // "Jahr": a chosen period without a weighting table leaves the window on its period
    auto* winter = w.findChild<QCheckBox*>("CHK2");
    auto* jahr = w.findChild<QPushButton*>("PSHJAHR");
    winter->click();
    EXPECT_EQ(winter->text(), "WINTER [S]");
    w.findChild<QDateEdit*>("DTP2")->setDate(QDate(2025, 1, 1));
    // The period already follows the check box and the date, before "Jahr" is pressed: winter with
    // a date in 2025 gives 2025WI.
    EXPECT_EQ(w.modell().GETZEIT(), "2025WI");
    QTest::mouseClick(jahr, Qt::LeftButton);
    EXPECT_EQ(label("TXT100"), "SOMMER 2024");
    EXPECT_EQ(w.modell().GETZEIT(), "2024SO");
    // The refused period must also be taken back in the controls, or they would name another
    // period than the model works on.
    EXPECT_FALSE(winter->isChecked());
    // the entry-mode dialog through the shared slot; the mode it chose is shown
    QTest::mouseClick(w.findChild<QPushButton*>("PSHERFMODUS"), Qt::LeftButton);
    EXPECT_EQ(label("TXT50"), "1");
    EXPECT_EQ(calls, QStringList{"erfmod ERFGP2_WND"});
    // Leaves only the pick and the double-click to be compared further down.
    calls.clear();
    context().settings().ErfassModus = "3"; // the typing below enters all three examiners
    QTest::mouseClick(w.findChild<QPushButton*>("PSHSUCH"), Qt::LeftButton);
    // No name or number was typed, so "Suchen" went to the pick, which named record 1. Everything
    // below needs this candidate.
    ASSERT_EQ(w.SATZNUMMER(), 1);
    EXPECT_EQ(label("TXT27"), "30"); // 27 / 0,9 for the WiSo exemption
    EXPECT_EQ(label("TXT70"), "WISO befreit");
    EXPECT_EQ(label("TXT17"), "x");
    EXPECT_EQ(label("TXT9"), "5");
    // Areas 2 and 3 below half: the oral examination is offered and the pages show
    // "notwendige Punkte".
    w.findChild<QTabWidget*>("TC2")->setCurrentIndex(1);
    // isVisible is true only on the current tab, hence the switch to area 2 before it.
    EXPECT_TRUE(w.seite(2)->findChild<QPushButton*>("PSHSINN")->isVisible());
    {
        const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                                   ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                                   : root.path();
        EXPECT_TRUE(w.grab().save(QDir(folder).filePath("erfgp2_wnd_notwendige_punkte.png")));
    }
    w.findChild<QTabWidget*>("TC2")->setCurrentIndex(0);
    EXPECT_EQ(w.findChild<QComboBox*>("CBEX2")->currentText(), "Meister");
    EXPECT_EQ(w.findChild<QTabWidget*>("TC2")->count(), 4);
    QTest::mouseDClick(w.seite(3)->findChild<QLineEdit*>("SLE1"), Qt::LeftButton);
    // The order shows the path: first the pick, with window name and period, then the task table,
    // called with the name of the double-clicked points field.
    EXPECT_EQ(calls, (QStringList{"GP2 2024SO", "SLE1"}));
    // the pick lists the Teil-2 candidates
    EXPECT_EQ(picksOfPartTwo, std::vector<bool>{true});
    auto* save = w.findChild<QPushButton*>("PSHSAVE");
    // Neither loading a candidate nor looking at the task table counts as input.
    EXPECT_FALSE(save->isEnabled());

    // area 2 gets 60 for P1: the save button opens, a click stores and reloads
    edk::gp2::TC2_PAGE1* p2 = w.seite(2);
    // Tabs count from 0, areas from 1: index 1 is area 2.
    w.findChild<QTabWidget*>("TC2")->setCurrentIndex(1);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* sle1 = p2->findChild<QLineEdit*>("SLE1");
    sle1->setFocus();
    // The field already holds 40; selecting it lets the typed 60 replace it.
    sle1->selectAll();
    QTest::keyClicks(sle1, "60");
    QTest::keyClick(sle1, Qt::Key_Return);
    EXPECT_TRUE(save->isEnabled());
    const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                               ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                               : root.path();
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath("erfgp2_wnd.png")));
    QTest::mouseClick(save, Qt::LeftButton);
    const QJsonObject r = dbfread("PRUEFUNG").at(0).toObject();
    // Each value takes three characters, right-aligned. Only the first examiner's 40 has become
    // 60; the other two are stored unchanged.
    EXPECT_TRUE(r["G2_G"].toString().startsWith(" 60 40 40"));
    // Saving area 2 must not lose the exemption kept in area 4.
    EXPECT_TRUE(r["G4_G"].toString().startsWith("F" + QString(70, ' ')));
    EXPECT_FALSE(w.modell().eingabe().pending());
    EXPECT_FALSE(save->isEnabled());
    w.findChild<QTabWidget*>("TC2")->setCurrentIndex(3);
    EXPECT_TRUE(w.grab().save(QDir(folder).filePath("erfgp2_wnd_wiso.png")));

    // "Ende" with unsaved input asks and stays open, again on every "Ende", until the input is
    // deliberately dropped
    w.modell().eingabe().mark();
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(ui->shown("Hinweis", "Bitte speichern Sie erst die aktuellen Daten."));
    // Asked a second time because a refused end must not clear the mark for unsaved input.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.modell().eingabe().pending());
    ui->replies = {ui::Reply::Yes};
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.modell().eingabe().pending());
}

namespace
{
// Fixture for tests that open the window by a command of the main window, as a user does, and
// follow it among the main window's children.
class Gp2ShellTest : public capturetest::ShellCaptureTest
{
};
} // namespace

TEST_F(Gp2ShellTest, Command28753OpensTheWindow)
{
    append(dp + "2024SO/24SO_WICHTUNG.DBF", {gp2test::teil2Definition()});
    main->runCommand(28753);
    ASSERT_EQ(main->childWindows().size(), 1);
    // A QPointer becomes null when the window is destroyed, whoever destroys it.
    QPointer<edk::gp2::ERFGP2_WND> w =
        qobject_cast<edk::gp2::ERFGP2_WND*>(main->childWindows().first());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->ZEITRAUM(), "SOMMER 2024");
    EXPECT_EQ(w->FENSTER(), "GP2");
    delete w.data();
    EXPECT_TRUE(main->childWindows().isEmpty());

    // without a Teil-2 definition of the period the window does not open
    makeTable(dp + "2024SO/24SO_WICHTUNG.DBF", tables::DBSTRUC_WICHTUNG(), {});
    // The weighting table still exists but has just been replaced by one without records.
    main->runCommand(28753);
    EXPECT_TRUE(main->childWindows().isEmpty());
}

// F1 opens the page of the control that has the key: the main buttons and the area tabs name
// their own topic, the first area page its own, every other control the window's.
TEST_F(Gp2ShellTest, HelpKeyOpensTheTopicOfTheFocusedControl)
{
    append(dp + "2024SO/24SO_WICHTUNG.DBF", {gp2test::teil2Definition()});
    testsupport::installHelp(env->programDir);
    main->runCommand(28753);
    ASSERT_EQ(main->childWindows().size(), 1);
    QPointer<QWidget> w = main->childWindows().first();
    auto* tabs = w->findChild<QTabWidget*>("TC2");
    ASSERT_TRUE(tabs);
    // Takes the first input field found on the page, whatever its name; the page it lies on
    // decides the topic.
    QWidget* firstPageField = tabs->widget(0)->findChild<QLineEdit*>();
    QWidget* secondPageField = tabs->widget(1)->findChild<QLineEdit*>();
    ASSERT_TRUE(firstPageField && secondPageField);
    const struct {
        QWidget* control;
        const char* page;
    } cases[] = {
        {w->findChild<QPushButton*>("PSHSAVE"), "Haupt.html"},
        {w->findChild<QPushButton*>("PSHCANCEL"), "Haupt.html"},
        {tabs, "TC2.html"},
        {firstPageField, "Gruppe_G.html"},
        {secondPageField, "TC2.html"},
        {w->findChild<QPushButton*>("PSHRECHNE"), "ErfassungGP2.html"},
        {w, "ErfassungGP2.html"},
    };
    for (const auto& c : cases) {
        // A control that was not found is null and would crash the key click, so it ends the test
        // with the expected page named.
        ASSERT_TRUE(c.control) << c.page;
        QTest::keyClick(c.control, Qt::Key_F1);
        ASSERT_NE(main->help().window(), nullptr);
        EXPECT_EQ(main->help().window()->currentPage(), c.page)
            << c.control->objectName().toStdString();
    }
    delete w.data();
}

// F1 in the entry-mode dialog, opened by the button "Erfassungsmodus" of either capture window,
// opens the page of that dialog whichever of its controls has the key.
TEST_F(Gp2ShellTest, HelpKeyInTheEntryModeDialog)
{
    append(dp + "2024SO/24SO_WICHTUNG.DBF", {gp2test::teil2Definition()});
    testsupport::installHelp(env->programDir);
    for (const int befehl : {28752, 28753}) {
        SCOPED_TRACE(befehl);
        main->runCommand(befehl);
        ASSERT_EQ(main->childWindows().size(), 1);
        QPointer<QWidget> w = main->childWindows().first();
        QStringList seiten;
        // Must be queued before the click: the dialog runs inside it, and the handler takes the
        // place of the user, its return value being the dialog's result.
        ui->dialogHandlers.push_back([&](QDialog& d) {
            d.setAttribute(Qt::WA_DontShowOnScreen);
            d.show();
            QApplication::setActiveWindow(&d);
            for (const char* name : {"RB3", "RB1", "PSHCANCEL"}) {
                auto* c = d.findChild<QWidget*>(QLatin1String(name));
                // ASSERT cannot be used in a lambda that returns a value. A missing control leaves
                // the list one entry short, and the comparison with three pages fails.
                if (!c)
                    continue;
                c->setFocus();
                QTest::keyClick(c, Qt::Key_F1);
                seiten << (main->help().window() ? main->help().window()->currentPage()
                                                 : QStringLiteral("(none)"));
            }
            return int(QDialog::Rejected);
        });
        auto* knopf = w->findChild<QPushButton*>("PSHERFMODUS");
        ASSERT_TRUE(knopf);
        knopf->click();
        // An opened dialog uses up its handler, so one left over means the button opened nothing.
        EXPECT_TRUE(ui->dialogHandlers.empty()) << "the dialog was not opened";
        EXPECT_EQ(seiten,
                  QStringList({"ErfassModus.html", "ErfassModus.html", "ErfassModus.html"}));
        // The next command expects to find exactly one child window.
        delete w.data();
    }
}

// Ending the program with a capture window open ends that window first, with its own notice about
// unsaved points: typed points keep the window, its input and the program; without them the
// window has ended before the main window's end goes on.
TEST_F(Gp2ShellTest, EndingTheProgramEndsTheCaptureWindowFirst)
{
    append(dp + "2024SO/24SO_WICHTUNG.DBF", {gp2test::teil2Definition()});
    examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
               {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
               {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    // The keys and examiners of both parts are filled, so that number 1 finds this candidate in
    // either window.
    candidates({{{"NAME", "Abel"},
                 {"JAHR", "2024SO"},
                 {"PNR", "1"},
                 {"JAHR_G", "2024SO"},
                 {"PNR_G", "1"},
                 {"VERSION", "VO2021"},
                 {"PP", "27"},
                 {"P1", "Lehrer"},
                 {"P2", "Meister"},
                 {"P3", "Geselle"},
                 {"P1_G", "Lehrer"},
                 {"P2_G", "Meister"},
                 {"P3_G", "Geselle"}}});
    const struct {
        int command; // 28752 Teil 1, 28753 Teil 2
        bool typed;
    } cases[] = {{28752, true}, {28752, false}, {28753, true}, {28753, false}};
    for (const auto& c : cases) {
        const std::string wie = std::to_string(c.command) + (c.typed ? " typed" : " saved");
        main->runCommand(c.command);
        ASSERT_EQ(main->childWindows().size(), 1) << wie;
        QPointer<QWidget> w = main->childWindows().first();
        auto* nummer = w->findChild<QLineEdit*>("SLE2");
        ASSERT_TRUE(nummer) << wie;
        nummer->setFocus();
        QTest::keyClicks(nummer, "1");
        QTest::keyClick(nummer, Qt::Key_Return);
        // Drops any boxes from loading, so that the notice checked later can only come from the
        // typing or the end.
        ui->boxes.clear();
        if (c.typed) {
            // The search starts at the first page because the window has a field SLE1 of its own,
            // the candidate's name.
            auto* punkte = w->findChild<QTabWidget*>()->widget(0)->findChild<QLineEdit*>("SLE1");
            ASSERT_TRUE(punkte && punkte->isEnabled()) << wie;
            punkte->setFocus();
            punkte->selectAll();
            QTest::keyClicks(punkte, "90");
            // Leaving the field hands the points to the model; only then are they unsaved input.
            QTest::keyClick(punkte, Qt::Key_Tab);
        }
        // The main window object outlives a successful close and takes the next case's command.
        const bool beendet = main->close();
        // Deferred deletion needs an event loop, which does not run here. Without this the ended
        // window would still exist and the null check below would fail.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(beendet, !c.typed) << wie;
        if (c.typed) {
            EXPECT_TRUE(ui->shown("Hinweis", "Bitte speichern Sie erst die aktuellen Daten."))
                << wie << ui->log().join('\n').toStdString();
            ASSERT_TRUE(w) << wie;
            EXPECT_TRUE(w->isVisible()) << wie;
            EXPECT_EQ(w->findChild<QTabWidget*>()->widget(0)->findChild<QLineEdit*>("SLE1")->text(),
                      "90")
                << wie;
            // Deleting removes the window without its close, which would be refused again while
            // the points are unsaved.
            delete w.data();
        } else {
            EXPECT_FALSE(w) << wie << ": the window ends before the main window";
        }
        EXPECT_TRUE(main->childWindows().isEmpty()) << wie;
    }
}
