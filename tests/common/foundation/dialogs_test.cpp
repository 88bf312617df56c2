// The common dialogs driven offscreen: captions and texts, buttons, results, and the values
// they hand back to their owners and the settings.
#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/dialogs/AUSWAHL_WND.h"
#include "common/foundation/dialogs/DLGFEEDBACK.h"
#include "common/foundation/dialogs/Funktionen_Meldung.h"
#include "common/foundation/dialogs/Funktionen_Menue.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "common/foundation/dialogs/INFOMLE_WND.h"
#include "common/foundation/dialogs/RunWindow.h"
#include "common/foundation/dialogs/START_WND.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/main_window_fake.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <vector>

using namespace edk;

namespace
{

// A main window that leaves every window where it stands and notes the mail address handed to
// the mail client.
struct MailWindow : testsupport::FakeMainWindow {
    QString mailed;
    // Does nothing, so that a restored position and size can be compared exactly, whatever the
    // size of the test screen.
    void fitIntoScreen(QWidget*, bool) override {}
    // Keeps the address and starts no mail program.
    void callMailClient(QWidget*, const QString& address) override { mailed = address; }
};

// Settings files in a temporary folder.
class DialogsTest : public ::testing::Test
{
  protected:
    // Sends both settings stores to files in the temporary folder, so that the tests neither read
    // nor change the settings of the user running them.
    void SetUp() override { registry::setLocations(dir.file("user.ini"), dir.file("machine.ini")); }
    // Runs before the members are destroyed, so the locations are taken back while the folder
    // still exists.
    void TearDown() override { registry::setLocations({}, {}); }
    static QString stored(const QString& name)
    {
        return GETREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, name, false);
    }
    // Placements are filed under the window's object name, so a bare widget with that name reads
    // what the info window stored. The order is x, y, width, height.
    static std::array<int, 4> placement()
    {
        QWidget w;
        w.setObjectName("INFOMLE_WND");
        return HOLEWINDOWPARAM(testsupport::context(), &w);
    }
    // The counterpart of placement(): the same name and order, with the numbers passed as text.
    static void storePlacement(const std::array<int, 4>& p)
    {
        QWidget w;
        w.setObjectName("INFOMLE_WND");
        SAVEWINDOWPARAM(testsupport::context(), &w,
                        {QString::number(p[0]), QString::number(p[1]), QString::number(p[2]),
                         QString::number(p[3])});
    }

    testsupport::TempDir dir;
    MailWindow mainWindow;
    ui::ScopedUi ui;
};

// Looks a control up by its object name. A missing one is reported by that name. An ASSERT can't
// be used here because it needs a function returning void.
template <class T> T* child(QWidget& w, const char* name)
{
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Keeps the command number and the state asked for, in call order, so that the sequence can be
// checked as well as the numbers.
struct MenuLog : MenuCommands {
    QList<QPair<int, bool>> calls;
    void enableItem(int c) override { calls.append({c, true}); }
    void disableItem(int c) override { calls.append({c, false}); }
};

} // namespace

TEST_F(DialogsTest, MessageBoxKindsButtonsAndReplies)
{
    struct Case {
        const char* kind;
        // Picks the button set, as the rows below show: 0 Ok, 1 OkCancel, 2 AbortRetryIgnore, 3
        // YesNoCancel, 4 YesNo, 5 RetryCancel.
        std::uint16_t buttons;
        std::uint16_t icon;
        // Left unset for the box with a single Ok button, where there is nothing to choose.
        std::optional<ui::Reply> answer;
        ui::Kind shownKind;
        ui::Buttons shownButtons;
        int result;
    };
    // The result depends on the reply and not on the button set: Cancel gives 1 with OkCancel and
    // with YesNoCancel. Icon 0x10 turns the question "F" into an error box, and the unlisted kind
    // "X" is shown as information.
    const Case cases[] = {
        {"I", 0, 0, std::nullopt, ui::Kind::Information, ui::Buttons::Ok, 4},
        {"W", 4, 0, ui::Reply::Yes, ui::Kind::Warning, ui::Buttons::YesNo, 6},
        {"W", 4, 0, ui::Reply::No, ui::Kind::Warning, ui::Buttons::YesNo, 3},
        {"F", 4, 0x10, ui::Reply::No, ui::Kind::Error, ui::Buttons::YesNo, 3},
        {"E", 1, 0, ui::Reply::Cancel, ui::Kind::Error, ui::Buttons::OkCancel, 1},
        {"F", 3, 0, ui::Reply::Cancel, ui::Kind::Question, ui::Buttons::YesNoCancel, 1},
        {"F", 2, 0, ui::Reply::Ignore, ui::Kind::Question, ui::Buttons::AbortRetryIgnore, 2},
        {"X", 5, 0, ui::Reply::Retry, ui::Kind::Information, ui::Buttons::RetryCancel, 5},
        {"I", 2, 0, ui::Reply::Abort, ui::Kind::Information, ui::Buttons::AbortRetryIgnore, 0},
    };
    for (const Case& c : cases) {
        ui->boxes.clear();
        if (c.answer)
            ui->replies.push_back(*c.answer);
        // The queued reply is used up by this call, so each case starts with an empty queue.
        EXPECT_EQ(MYMESSAGEBOX(testsupport::context(), nullptr, c.kind, "Titel", "Text", c.buttons,
                               c.icon),
                  c.result)
            << c.kind << " " << c.buttons;
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].kind, c.shownKind) << c.kind;
        EXPECT_EQ(ui->boxes[0].buttons, c.shownButtons) << c.kind;
        EXPECT_EQ(ui->boxes[0].caption, "Titel");
    }
}

TEST_F(DialogsTest, MenuSwitchesTheTenCommandsInOrder)
{
    MenuLog log;
    MENUE(false, log);
    ASSERT_EQ(log.calls.size(), 10);
    // First, fourth and last entry pin the order without repeating the whole list.
    EXPECT_EQ(log.calls.first(), qMakePair(28752, false));
    EXPECT_EQ(log.calls[3], qMakePair(28756, false));
    EXPECT_EQ(log.calls.last(), qMakePair(28010, false));
    log.calls.clear();
    // Only the state is checked for switching on.
    MENUE(true, log);
    for (const auto& c : log.calls)
        EXPECT_TRUE(c.second);
}

TEST_F(DialogsTest, ProgressWindowFormAndTotalOfZero)
{
    DLGFEEDBACK w(testsupport::context(), nullptr);
    EXPECT_EQ(w.windowTitle(), "Rückmeldung");
    EXPECT_EQ(child<QLabel>(w, "LBL_SAETZE")->text(), "Sätze");
    EXPECT_EQ(child<QLabel>(w, "LBL_FORTSCHRITT")->text(), "Fortschritt");
    EXPECT_EQ(child<QPushButton>(w, "OCCPSHCANCEL")->toolTip(), "Abbrechen");
    // With no close box in the title bar, the window is left through the cancel button, Esc or
    // ENDDIALOG.
    EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);

    // A total never assigned counts as 1; an assigned 0 as well.
    EXPECT_TRUE(w.UPDATEBAR(1));
    // Position 1 of a total of 1 is 100 %.
    EXPECT_EQ(w.barPosition(), 100);
    EXPECT_EQ(w.percentText(), "100 %");

    DLGFEEDBACK z(testsupport::context(), nullptr);
    // The total is the divisor of the percentage, so a 0 is stored as 1 and can be read back as
    // such.
    z.COUNT(0);
    EXPECT_EQ(z.COUNT(), 1u);
    EXPECT_TRUE(z.UPDATEBAR(1));
    EXPECT_EQ(z.percentText(), "100 %");
    // The total shown is separate from the one used for calculating: LASTREC puts its number on
    // display as it is, even 0.
    z.LASTREC(0);
    EXPECT_EQ(z.totalText(), "0");
}

TEST_F(DialogsTest, ProgressWindowTextsFollowThePosition)
{
    DLGFEEDBACK w(testsupport::context(), nullptr);
    w.show();
    // COUNT sets the total for the percentage and LASTREC the number shown, so an owner has to
    // call both.
    w.COUNT(200);
    w.LASTREC(200);
    EXPECT_EQ(w.totalText(), "200");
    // 100 of 200 moves the bar to 50, and the message is taken over together with the move.
    EXPECT_TRUE(w.UPDATE(100, QStringLiteral("erste Hälfte")));
    EXPECT_EQ(w.percentText(), "50 %");
    EXPECT_EQ(w.messageText(), "erste Hälfte");
    EXPECT_FALSE(w.timeText().isEmpty());
    // Same position: the message text stays.
    EXPECT_TRUE(w.UPDATE(100, QStringLiteral("anders")));
    EXPECT_EQ(w.messageText(), "erste Hälfte");
    // UPDATETEXT writes message and record number directly, without regard to the bar, so it also
    // works where UPDATE would leave the text alone.
    EXPECT_TRUE(w.UPDATETEXT("Satz", "17"));
    EXPECT_EQ(w.recordText(), "17");
    EXPECT_EQ(w.messageText(), "Satz");
    // Without a message argument UPDATE moves the bar and leaves the record number standing.
    EXPECT_TRUE(w.UPDATE(150));
    EXPECT_EQ(w.percentText(), "75 %");
    EXPECT_EQ(w.recordText(), "17");
    // A call without the second argument empties the record number; it does not keep the 17.
    EXPECT_TRUE(w.UPDATETEXT("ohne"));
    EXPECT_EQ(w.recordText(), "");
    // Without the percentage the text stays where it was.
    w.PERCENT(false);
    // 200 of 200 moves the bar to 100 while the text still shows the 75 % of the last update
    // before PERCENT(false).
    EXPECT_TRUE(w.UPDATEBAR(200));
    EXPECT_EQ(w.percentText(), "75 %");
    EXPECT_EQ(w.barPosition(), 100);
    // The regular end by the owner gives the same result code, CLOSED, as a cancel by the button.
    w.ENDDIALOG();
    EXPECT_EQ(w.result(), DLGFEEDBACK::CLOSED);
}

TEST_F(DialogsTest, ProgressWindowPositionsOutsideTheRange)
{
    // The bar's range is 1..100: a position below it reads 1, one above it 100, and the texts
    // follow what the bar reports.
    struct Step {
        quint32 current;
        int bar;
        const char* percent;
        const char* message;
    };
    struct Case {
        const char* name;
        quint32 total;
        std::vector<Step> steps;
    };
    // With 1000 records, 1 and 5 lie below one percent and are raised to 1, and 10 is exactly 1.
    // The bar stands still over these three, so the message stays "Satz 1" until record 20 moves
    // it to 2. What counts as the same position is the bar's value, not the record number. 300 of
    // 200 would be 150 % and is held at 100.
    const Case cases[] = {
        {"first record of a long run",
         1000,
         {{1, 1, "1 %", "Satz 1"},
          {5, 1, "1 %", "Satz 1"},
          {10, 1, "1 %", "Satz 1"},
          {20, 2, "2 %", "Satz 20"}}},
        {"position 0", 200, {{0, 1, "1 %", "Satz 0"}}},
        {"past the total", 200, {{150, 75, "75 %", "Satz 150"}, {300, 100, "100 %", "Satz 300"}}},
    };
    for (const Case& c : cases) {
        // A fresh window for each case, because the message depends on where the bar stood before.
        DLGFEEDBACK w(testsupport::context(), nullptr);
        w.COUNT(c.total);
        for (const Step& s : c.steps) {
            EXPECT_TRUE(w.UPDATE(s.current, QStringLiteral("Satz %1").arg(s.current)));
            EXPECT_EQ(w.barPosition(), s.bar) << c.name << " " << s.current;
            EXPECT_EQ(w.percentText(), s.percent) << c.name << " " << s.current;
            EXPECT_EQ(w.messageText(), s.message) << c.name << " " << s.current;
        }
    }
}

TEST_F(DialogsTest, ProgressWindowCancelByButtonAndByEsc)
{
    // Both windows below share this token, so the first block must leave it unset for the second
    // to prove anything.
    CancelToken cancel;

    {
        // Esc with the button greyed: the run is cancelled, the window stays, no flag.
        DLGFEEDBACK w(testsupport::context(), nullptr, &cancel);
        w.CANCEL(false);
        w.show();
        EXPECT_FALSE(child<QPushButton>(w, "OCCPSHCANCEL")->isEnabled());
        // The key goes to the window itself, since the greyed button can't take it.
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        // The false return is how the run learns of the cancel here, as the token is not set on
        // this path.
        EXPECT_FALSE(w.UPDATEBAR(1));
        EXPECT_FALSE(cancel.requested());
        w.ENDDIALOG();
    }
    {
        DLGFEEDBACK w(testsupport::context(), nullptr, &cancel);
        w.show();
        // As long as nobody has cancelled, updates return true and the owner may go on working.
        EXPECT_TRUE(w.UPDATEBAR(0));
        QTest::mouseClick(child<QPushButton>(w, "OCCPSHCANCEL"), Qt::LeftButton);
        EXPECT_TRUE(cancel.requested());
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), DLGFEEDBACK::CLOSED);
        // The window is already closed, yet a run that reports once more still gets the answer to
        // stop.
        EXPECT_FALSE(w.UPDATE(1, QStringLiteral("x")));
        int finished = 0;
        // Connected after the cancel has closed the dialog, so the counter sees just what the
        // second close would emit.
        QObject::connect(&w, &QDialog::finished, [&] { ++finished; });
        w.ENDDIALOG(); // the owner's close after a button cancel does nothing
        EXPECT_EQ(finished, 0);
    }
}

TEST_F(DialogsTest, WaitBoxTexts)
{
    WARTE_WND a(nullptr);
    EXPECT_EQ(a.text(), "bitte warten, Daten werden gesucht und berechnet !");
    // Callers pass Windows line ends; the text read back has plain \n.
    WARTE_WND b(nullptr, QStringLiteral("Prüflinge auslagern\r\nbitte warten !"));
    EXPECT_EQ(b.text(), "Prüflinge auslagern\nbitte warten !");
    EXPECT_TRUE(b.windowFlags() & Qt::FramelessWindowHint);
    b.show();
    // Closes the box from the code, as the user has no frame to do it with.
    b.ENDDIALOG();
    EXPECT_FALSE(b.isVisible());
}

namespace
{

// Heading, field name, width and alignment. The last value is 0 for "Name" and 1 for "Nr", which
// puts the numbers on the right.
const QList<AuswahlSpalte> kColumns = {{"Name", "NAME", 20, 0}, {"Nr", "PNR", 6, 1}};
// One cell more than there are columns: the third is the record number, which the list hides and
// SUCHRECNO returns.
const QList<QStringList> kRows = {{"Meier", "101", "7"}, {"Schulze", "102", "12"}};

// Runs the list selection as an owner does, with `drive` acting while it is open.
QString runSelection(QWidget& owner, const QList<QStringList>& rows,
                     std::function<void(AUSWAHL_WND&)> drive)
{
    // A free function has no access to the fixture's ui member and takes the scripted ui from the
    // context, where the fixture has installed it.
    ui::ScriptedUi& sui = static_cast<ui::ScriptedUi&>(testsupport::context().ui());
    AUSWAHL_WND w(testsupport::context(), &owner);
    EXPECT_TRUE(w.SETUP(kColumns, rows, "Esc wählt den letzten Prüfling"));
    // Queued before exec, which runs the handler in place of a modal loop. The captured references
    // stay valid because exec returns before this function does.
    sui.dialogHandlers.push_back([&](QDialog& d) {
        d.show();
        drive(w);
        return d.result();
    });
    testsupport::context().ui().exec(w);
    // The pick is the list's result; the owner loads it itself, so nothing is written into it.
    EXPECT_FALSE(owner.property("SUCHRECNO").isValid());
    // Read after the dialog has ended, when either a pick or the default for closing without one
    // is settled.
    return w.SUCHRECNO();
}

// The point is in viewport coordinates, so clicks using it have to be sent to lv->viewport() and
// not to the table.
QPoint cellCentre(AUSWAHL_WND& w, int row)
{
    auto* lv = w.findChild<QTableWidget*>("ODCLISTVIEW1");
    return lv->visualItemRect(lv->item(row, 0)).center();
}

} // namespace

TEST_F(DialogsTest, ListSelectionPicksTheDoubleClickedRow)
{
    QWidget owner;
    const QString got = runSelection(owner, kRows, [](AUSWAHL_WND& w) {
        EXPECT_EQ(w.windowTitle(), "Auswahl-Dialog");
        EXPECT_EQ(w.findChild<QLabel*>("LBL_HINWEIS")->text(),
                  "Auswahl durch Maus-Doppelklick auf eine Zeile  ");
        EXPECT_EQ(w.findChild<QTextEdit*>("ODCMLE1")->toPlainText(),
                  "Esc wählt den letzten Prüfling");
        auto* lv = w.findChild<QTableWidget*>("ODCLISTVIEW1");
        // Two configured columns and the hidden one for the record number.
        EXPECT_EQ(lv->columnCount(), 3);
        EXPECT_EQ(lv->horizontalHeaderItem(0)->text(), "Name");
        EXPECT_TRUE(lv->isColumnHidden(2));
        // The first row is used because a close without a pick gives the last one; "7" can
        // therefore come only from the double click.
        QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, cellCentre(w, 0));
    });
    EXPECT_EQ(got, "7");

    QWidget owner2;
    EXPECT_EQ(runSelection(owner2, kRows,
                           [](AUSWAHL_WND& w) {
                               auto* lv = w.findChild<QTableWidget*>("ODCLISTVIEW1");
                               QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {},
                                                  cellCentre(w, 1));
                               // Row 1 is the last row, whose "12" would also come back without a
                               // pick, so picked() has to tell the two apart.
                               EXPECT_TRUE(w.picked());
                           }),
              "12");
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(DialogsTest, ListSelectionHandsOverTheChosenRowOnEnter)
{
    // Enter (main key and keypad) on a chosen row hands it over as the double click does.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QWidget owner;
        EXPECT_EQ(runSelection(owner, kRows,
                               [key](AUSWAHL_WND& w) {
                                   auto* lv = w.findChild<QTableWidget*>("ODCLISTVIEW1");
                                   // A single click chooses the row but picks nothing yet; the key
                                   // below does that.
                                   QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                                                     cellCentre(w, 0));
                                   QTest::keyClick(lv, key);
                                   EXPECT_TRUE(w.picked());
                               }),
                  "7");
    }
    // Enter with no row chosen hands nothing over and leaves the list open.
    QWidget owner;
    const QString got = runSelection(owner, kRows, [](AUSWAHL_WND& w) {
        auto* lv = w.findChild<QTableWidget*>("ODCLISTVIEW1");
        // Cleared by hand, so that the check doesn't depend on which row may be selected when the
        // list opens.
        lv->clearSelection();
        QTest::keyClick(lv, Qt::Key_Return);
        EXPECT_FALSE(w.picked());
        EXPECT_TRUE(w.isVisible());
        // Enter left the list open, so the handler has to close it before exec can return.
        w.close();
    });
    // Closing without a pick yields the record number of the last row, which is what the hint text
    // announces for Esc.
    EXPECT_EQ(got, "12");
    EXPECT_TRUE(ui->boxes.empty());
}

TEST_F(DialogsTest, ListSelectionClosedWithoutAPick)
{
    QWidget owner;
    EXPECT_EQ(
        runSelection(owner, kRows, [](AUSWAHL_WND& w) { QTest::keyClick(&w, Qt::Key_Escape); }),
        "12");

    // A double click with no row selected asks why and keeps the window open.
    QWidget owner2;
    const QString got = runSelection(owner2, kRows, [this](AUSWAHL_WND& w) {
        auto* lv = w.findChild<QTableWidget*>("ODCLISTVIEW1");
        lv->clearSelection();
        // Called directly, because a real double click on a row would select that row first.
        w.LISTVIEWMOUSEBUTTONDOUBLECLICK();
        EXPECT_TRUE(ui->shown("Hinweis", "Warum klicken Sie in ein leeres Feld ?"));
        EXPECT_TRUE(w.isVisible());
        w.close();
    });
    EXPECT_EQ(got, "12");

    // A double click beside the rows clears the row selected before and asks the same.
    QWidget owner4;
    const QString beside = runSelection(owner4, kRows, [this](AUSWAHL_WND& w) {
        auto* lv = w.findChild<QTableWidget*>("ODCLISTVIEW1");
        QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, cellCentre(w, 0));
        // Makes sure that there is a selection for the double click to clear; otherwise the check
        // below would show nothing new.
        EXPECT_FALSE(lv->selectedRanges().isEmpty());
        // Three pixels above the lower edge of the viewport, well below the two rows.
        const QPoint below(cellCentre(w, 0).x(), lv->viewport()->height() - 3);
        // Stops here if the layout ever puts a row under this point, since the double click would
        // then be an ordinary pick.
        ASSERT_FALSE(lv->indexAt(below).isValid());
        QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, below);
        EXPECT_TRUE(ui->shown("Hinweis", "Warum klicken Sie in ein leeres Feld ?"));
        EXPECT_TRUE(w.isVisible());
        w.close();
    });
    EXPECT_EQ(beside, "12");

    // No rows: nothing is handed over.
    QWidget owner3;
    // With an empty list there is no last row to fall back on, so the result is empty.
    EXPECT_EQ(runSelection(owner3, {}, [](AUSWAHL_WND& w) { w.PSHCANCEL(); }), "");
    EXPECT_FALSE(owner3.property("SUCHRECNO").isValid());
}

TEST_F(DialogsTest, ListSelectionFillsOnlyItsColumns)
{
    AUSWAHL_WND w(testsupport::context(), nullptr);
    // Two columns use the cells 0 and 1, and cell 2 is the record number. The fourth cell has no
    // column and is dropped.
    w.SETUP(kColumns, {{"Meier", "101", "7", "überzählig"}}, "");
    auto* lv = w.findChild<QTableWidget*>("ODCLISTVIEW1");
    ASSERT_EQ(lv->rowCount(), 1);
    EXPECT_EQ(lv->columnCount(), 3);
    EXPECT_EQ(lv->item(0, 2)->text(), "7");
    // The flag is masked out because the alignment may carry a vertical part as well.
    EXPECT_EQ(lv->item(0, 1)->textAlignment() & Qt::AlignRight, Qt::AlignRight);
}

TEST_F(DialogsTest, InfoWindowTextsAndLayoutOnResize)
{
    INFOMLE_WND w(testsupport::context(), nullptr);
    EXPECT_EQ(w.windowTitle(), "Info");
    EXPECT_TRUE(w.SETUP("Zeile 1\r\nZeile 2", "42"));
    EXPECT_EQ(w.text(), "Zeile 1\nZeile 2");
    EXPECT_EQ(w.recordNumber(), "42");
    EXPECT_EQ(child<QPushButton>(w, "OCCPSHCANCEL")->text(), "&Schließen");
    EXPECT_EQ(child<QLabel>(w, "LBL_SATZNUMMER")->text(), "Satz-Nummer");
    // The geometry is read after showing, so that the layout is in place when the starting values
    // are taken.
    w.show();
    auto* text = child<QPlainTextEdit>(w, "ODCMLE1");
    auto* button = child<QPushButton>(w, "OCCPSHCANCEL");
    const QRect t0 = text->geometry();
    const QRect b0 = button->geometry();
    // Width alone: the text grows by the same 100 and the button moves along with the right edge.
    w.resize(w.width() + 100, w.height());
    // Lets pending resize events through before the controls are measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(text->width(), t0.width() + 100);
    EXPECT_EQ(text->height(), t0.height());
    EXPECT_EQ(button->x(), b0.x() + 100);
    // Height alone: the text takes up the 50 and the button moves down by as much, keeping its
    // size.
    w.resize(w.width(), w.height() + 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(text->height(), t0.height() + 50);
    EXPECT_EQ(button->y(), b0.y() + 50);
    EXPECT_EQ(button->size(), b0.size());
    // Never smaller than built.
    w.resize(10, 10);
    QCoreApplication::processEvents();
    // The request for 10 x 10 is held at the minimum, and the text is back exactly where it
    // started, so resizing adds up no rounding errors.
    EXPECT_EQ(w.size(), w.minimumOuterSize());
    EXPECT_EQ(text->geometry(), t0);

    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    // The result after Esc.
    EXPECT_EQ(w.result(), 2);
    // Leaving the window stores its placement. Size and minimum are equal at this point, so the
    // minimum is what must be found.
    EXPECT_EQ(placement()[2], w.minimumOuterSize().width());
    EXPECT_EQ(placement()[3], w.minimumOuterSize().height());
}

TEST_F(DialogsTest, InfoWindowRestoresItsPlacement)
{
    // Taken before any placement is stored, so this is the size the window has by itself.
    const QSize built = INFOMLE_WND(testsupport::context(), nullptr).size();
    struct Case {
        std::array<int, 4> stored;
        QSize expected;
        // Whether the position is checked too. Where it is false, nothing is said about where the
        // window stands.
        bool moved;
    };
    // All zeros means nothing usable is stored and the built size stays. In the last row the width
    // of 10 is below the built one and is raised to it, while the larger height is taken over:
    // each dimension is treated on its own.
    const Case cases[] = {
        {{0, 0, 0, 0}, built, false},
        {{30, 40, built.width() + 80, built.height() + 20},
         {built.width() + 80, built.height() + 20},
         true},
        {{30, 0, 10, built.height() + 20}, {built.width(), built.height() + 20}, false},
    };
    for (const Case& c : cases) {
        // Has to come before the window is created, because the constructor already restores the
        // size.
        storePlacement(c.stored);
        INFOMLE_WND w(testsupport::context(), nullptr);
        EXPECT_EQ(w.size(), c.expected);
        if (c.moved) {
            EXPECT_EQ(w.pos(), QPoint(30, 40));
        }
        w.SETUP("x");
        w.show();
        QCoreApplication::processEvents();
        // The controls follow the restored size.
        auto* button = child<QPushButton>(w, "OCCPSHCANCEL");
        // The gap between the button and the right edge must be the same as in the window as
        // built, so a restored width shifts the button just as resizing by hand does.
        EXPECT_EQ(w.width() - button->geometry().right(),
                  built.width() - INFOMLE_WND(testsupport::context(), nullptr)
                                      .findChild<QPushButton*>("OCCPSHCANCEL")
                                      ->geometry()
                                      .right());
        w.close();
    }
}

TEST_F(DialogsTest, StartHintsShowFileAndStoreTheSwitch)
{
    // Points the program folder at the temporary one, where no hint file exists yet.
    testsupport::context().PROGRAMMPFAD = dir.path() + "/";
    {
        START_WND w(testsupport::context(), nullptr);
        EXPECT_TRUE(w.SETUP());
        EXPECT_EQ(w.windowTitle(), "Wichtige Hinweise für die Programmbedienung");
        // A missing file is no failure of SETUP, which still returns true; the notice takes the
        // place of the hints.
        EXPECT_EQ(w.hints(), ",Info21.txt' Datei nicht gefunden");
        EXPECT_EQ(child<QPushButton>(w, "OCCPSHCANCEL")->text(), "Beenden");
        EXPECT_EQ(child<QCheckBox>(w, "CHK1")->text(),
                  "dieses Fenster beim Start nicht mehr zeigen");
    }
    QFile f(dir.file("info21.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The escape \xe4 ends before the h, which is no hex digit, so the byte stands alone for the
    // ä.
    f.write("Hinweis 1\r\nF\xe4higkeit\r\n"); // an ANSI file
    f.close();

    struct Case {
        int clicks;
        const char* stored;
        bool runWide;
    };
    // One click switches the start window off, a second one switches it on again, so what counts
    // is the final state and not that a click took place.
    for (const Case c : {Case{1, "FALSE", false}, Case{2, "TRUE", true}}) {
        // Put back for each pass, because the first one leaves FALSE behind.
        SAVEREG_EINZELWERT(testsupport::context(), nullptr, "HKCU", {}, "StartInfo", "TRUE");
        START_WND w(testsupport::context(), nullptr);
        w.SETUP();
        // Each \r\n becomes a single \n, including the one at the end of the file.
        EXPECT_EQ(w.hints(), "Hinweis 1\nFähigkeit\n");
        ui->dialogHandlers.push_back([&](QDialog& d) {
            d.show();
            for (int i = 0; i < c.clicks; ++i)
                QTest::mouseClick(d.findChild<QCheckBox*>("CHK1"), Qt::LeftButton);
            QTest::keyClick(&d, Qt::Key_Escape);
            EXPECT_FALSE(d.isVisible());
            return d.result();
        });
        testsupport::context().ui().exec(w);
        // The switch has to reach both places: the stored value for the next start and the
        // settings of the current run.
        EXPECT_EQ(stored("StartInfo"), c.stored);
        EXPECT_EQ(testsupport::context().settings().StartInfo, c.runWide);
    }

    // ANSI characters that Latin-1 lacks (quotes, dash, euro sign) and a UTF-8 file.
    const std::pair<QByteArray, QString> texts[] = {
        {"\x84Hinweis\x93 \x96 5 \x80", QString::fromUtf8("„Hinweis“ – 5 €")},
        {QString::fromUtf8("„Hinweis“ – Fähigkeit").toUtf8(),
         QString::fromUtf8("„Hinweis“ – Fähigkeit")},
    };
    // Neither text carries a mark for its encoding, so the window has to tell ANSI and UTF-8 apart
    // by the bytes alone.
    for (const auto& [bytes, shown] : texts) {
        // Truncate matters: a shorter text would otherwise leave the end of the earlier one in the
        // file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        START_WND t(testsupport::context(), nullptr);
        t.SETUP();
        EXPECT_EQ(t.hints(), shown);
    }

    // An empty file shows an empty text.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Opening with Truncate and closing without a write leaves a file of length zero. It exists,
    // so the "nicht gefunden" notice must not appear.
    f.close();
    START_WND e(testsupport::context(), nullptr);
    e.SETUP();
    EXPECT_EQ(e.hints(), "");
}

TEST_F(DialogsTest, AboutBoxTextsMailAndClose)
{
    testsupport::context().PROGRAMMPFAD = "/opt/examdesk/";
    QString& mailed = mainWindow.mailed;
    const QString user = GETUSER().trimmed();
    for (const char* mode : {"ADMIN", "user"}) {
        // Set before the box is created, since the text read below already contains the mode.
        testsupport::context().settings().InstallMode = QString(mode) == "ADMIN";
        HELPABOUT w(testsupport::context(), nullptr);
        EXPECT_EQ(w.windowTitle(), "über dieses Programm");
        // The lines are separated by a lone \r and the text begins with one, which makes the first
        // element empty.
        const QStringList lines = w.programText().split('\r');
        // Guards the fixed indexes 0 to 3 and makes sure that the last line, with the mail
        // address, is a line of its own.
        ASSERT_GE(lines.size(), 5);
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], "Zivavevedezariz OZ21 Udev 1+2");
        EXPECT_EQ(lines[2], "Version 23/11/20");
        EXPECT_EQ(lines[3], QString("Installationsmodus >%1< Login: %2")
                                .arg(QString(mode) == "ADMIN" ? "ADMIN" : "USER", user));
        EXPECT_TRUE(lines.last().endsWith(HELPABOUT::SUPPORT_MAIL));
        EXPECT_EQ(child<QLabel>(w, "ODCTXT14")->text(), "/opt/examdesk/");
        EXPECT_EQ(child<QLabel>(w, "ODCTXT14")->toolTip(), "/opt/examdesk/");
        // The content depends on the machine, so the check goes no further than that there is
        // some.
        EXPECT_FALSE(child<QLabel>(w, "ODCTXT11")->text().isEmpty());
        EXPECT_EQ(child<QLabel>(w, "LBL_ODCTXT1")->text(), "max. phys. Speicher 32bit");
        EXPECT_EQ(child<QLabel>(w, "UNIT_ODCTXT3")->text(), "%");
        // Megabytes with three decimals in seven places.
        EXPECT_TRUE(QRegularExpression("^ *\\d+\\.\\d{3}$")
                        .match(child<QLabel>(w, "ODCTXT1")->text())
                        .hasMatch());
        // Shorter numbers are padded on the left: 64.000 has six characters and gets one blank.
        // Longer ones may exceed the seven places.
        EXPECT_GE(child<QLabel>(w, "ODCTXT1")->text().size(), 7);
        EXPECT_EQ(child<QLabel>(w, "ODCTXT26")->text(), "1");
        // The timer runs as soon as the box is created, even before it is shown.
        EXPECT_TRUE(w.timerRunning());

        w.show();
        QTest::mouseClick(child<QPushButton>(w, "OCCPSHEMAIL"), Qt::LeftButton);
        EXPECT_EQ(mailed, HELPABOUT::SUPPORT_MAIL);
        int closed = 0;
        // Counts the signals, so that a close reported twice would be noticed as well as one not
        // reported.
        QObject::connect(&w, &HELPABOUT::closed, [&] { ++closed; });
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_EQ(closed, 1);
        // Closing must stop the timer, as the box object lives on after it is hidden.
        EXPECT_FALSE(w.timerRunning());
        EXPECT_FALSE(w.isVisible());
    }

    QFile f(dir.file("os-release"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The plain NAME and the quotes are there to show that PRETTY_NAME is the entry used and that
    // its quotes are removed.
    f.write("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
            "VERSION_ID=\"12\"\n");
    f.close();
    const QString os = HELPABOUT::GETWINOSREG(dir.file("os-release"));
    // Just the start and the end are fixed: the pretty name with "(64)" in front and the
    // VERSION_ID behind. What lies between is left open.
    EXPECT_TRUE(os.startsWith("Debian GNU/Linux 12 (bookworm)(64) ")) << os.toStdString();
    EXPECT_TRUE(os.endsWith(" 12"));
    // A file that can't be found gives an empty text and no error.
    EXPECT_EQ(HELPABOUT::GETWINOSREG(dir.file("missing")), "");
}

// A run window stays open under its working run: Esc and the close box ask the run to stop.
// Without a run they close the window with the cancel result.
TEST_F(DialogsTest, RunWindowCancelsItsWorkingRunAndClosesWhenIdle)
{
    // Opens the running flag to the test, so that a working run can be simulated without starting
    // one.
    struct Lauffenster : RunWindow {
        using RunWindow::RunWindow;
        void laufen(bool an) { laeuft_ = an; }
    };
    Lauffenster w(testsupport::context(), nullptr);
    // Qt treats the window as visible, which the checks below rely on, without putting it on the
    // screen.
    w.setAttribute(Qt::WA_DontShowOnScreen);
    w.show();
    w.laufen(true);
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.abbruch().requested());
    EXPECT_TRUE(w.isVisible());
    // Takes back the request made by Esc, so that the next one can come only from close().
    w.abbruch().reset();
    // False means that the close was refused: the window has passed the wish on to the run and
    // waits for it to stop.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.abbruch().requested());
    EXPECT_TRUE(w.isVisible());

    // The cancel request from before is still set; what decides about closing now is that no run
    // is working.
    w.laufen(false);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
}
