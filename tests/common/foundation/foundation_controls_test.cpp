/*
 * Checks the helpers that act on widgets and windows: resetting numbered controls, limiting a
 * points entry, placing and scaling a window, and finding windows by title. The Form fixture fills
 * a window with named controls, and CLEARCONTROL picks from its list by prefix and number range.
 * The tests in the Controls suite build what they need themselves. Where a helper talks to the
 * user, a ScopedUi collects its boxes and tones, which stay in their lists until a test clears
 * them.
 */
#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Globals.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

// A window with SLE1..SLE3, MLE1, CHK1..CHK2, RDB1..RDB2 (exclusive) and TXT1, all filled in.
class Form : public ::testing::Test
{
  protected:
    // Each control starts in a state that clearing would visibly change. The line edits carry
    // lower-case names and the others upper-case ones, so lookups by prefix are tested in both
    // directions.
    void SetUp() override
    {
        for (int i = 1; i <= 3; ++i)
            add<QLineEdit>(QStringLiteral("sle%1").arg(i))->setText("wert");
        add<QPlainTextEdit>("MLE1")->setPlainText("mehr");
        for (int i = 1; i <= 2; ++i)
            add<QCheckBox>(QStringLiteral("CHK%1").arg(i))->setChecked(true);
        auto* r1 = add<QRadioButton>("RDB1");
        add<QRadioButton>("RDB2");
        // Checked only after both radios share the parent, so the pair is already exclusive when
        // RDB1 is switched on.
        r1->setChecked(true);
        add<QLabel>("TXT1")->setText("Beschriftung");
    }
    // The window is the parent and deletes the widget; the list merely points to it. The returned
    // pointer allows the caller to set a value at once.
    template <class W> W* add(const QString& name)
    {
        auto* w = new W(&window);
        w->setObjectName(name);
        controls.append(w);
        return w;
    }
    // findChild compares names with exact case, so the tests must spell "sle1" and "CHK1" as SetUp
    // does. A wrong spelling gives null.
    template <class W> W* find(const char* name) { return window.findChild<W*>(name); }

    QWidget window;
    QList<QWidget*> controls;
};

TEST_F(Form, DefaultsDisableClearAndMakeEditsReadOnlyWhite)
{
    // The upper-case prefix has to reach sle1 to sle3. With no flags given, the controls end up
    // disabled, emptied and read-only.
    CLEARCONTROL(testsupport::context(), nullptr, controls, 1, 3, "SLE");
    for (const char* n : {"sle1", "sle2", "sle3"}) {
        auto* e = find<QLineEdit>(n);
        EXPECT_FALSE(e->isEnabled()) << n;
        EXPECT_TRUE(e->text().isEmpty()) << n;
        EXPECT_TRUE(e->isReadOnly()) << n;
        EXPECT_EQ(e->palette().brush(QPalette::Base).color(),
                  testsupport::context().PINSEL_WEISS.color())
            << n;
    }
}

TEST_F(Form, EditableEnabledWithoutClearing)
{
    // The three flags are editable, enabled and clear, in this order. An editable field gets the
    // input brush instead of the white one.
    CLEARCONTROL(testsupport::context(), nullptr, controls, 1, 2, "sle", true, true, false);
    auto* e = find<QLineEdit>("sle1");
    EXPECT_TRUE(e->isEnabled());
    EXPECT_EQ(e->text(), "wert");
    EXPECT_FALSE(e->isReadOnly());
    EXPECT_EQ(e->palette().brush(QPalette::Base).color(),
              testsupport::context().PINSEL_EINGABE.color());
    EXPECT_EQ(find<QLineEdit>("sle3")->isEnabled(), true); // outside the run: untouched
    EXPECT_EQ(find<QLineEdit>("sle3")->text(), "wert");

    CLEARCONTROL(testsupport::context(), nullptr, controls, 1, 1, "MLE", false, false, true);
    EXPECT_TRUE(find<QPlainTextEdit>("MLE1")->toPlainText().isEmpty());
    EXPECT_TRUE(find<QPlainTextEdit>("MLE1")->isReadOnly());
}

TEST_F(Form, ChecksRadiosAndTexts)
{
    // Numbers without a control are skipped, so a range may be wider than the form.
    CLEARCONTROL(testsupport::context(), nullptr, controls, 1, 5,
                 "chk"); // lower-case prefix; 3..5 do not exist
    EXPECT_FALSE(find<QCheckBox>("CHK1")->isChecked());
    EXPECT_FALSE(find<QCheckBox>("CHK2")->isEnabled());

    CLEARCONTROL(testsupport::context(), nullptr, controls, 1, 2, "RDB", false, true);
    // Qt does not let a click or setChecked(false) release the checked button of an auto-exclusive
    // group. Exclusivity must therefore be lifted for the reset, and the next check makes sure it
    // is put back.
    EXPECT_FALSE(find<QRadioButton>("RDB1")->isChecked()); // an exclusive radio is released too
    EXPECT_TRUE(find<QRadioButton>("RDB1")->autoExclusive());
    EXPECT_TRUE(find<QRadioButton>("RDB1")->isEnabled());

    // The brush is kept for comparison: a label loses its text but is not coloured, even when the
    // editable flag is set.
    const QBrush before = find<QLabel>("TXT1")->palette().brush(QPalette::Base);
    CLEARCONTROL(testsupport::context(), nullptr, controls, 1, 1, "TXT", true, true);
    EXPECT_TRUE(find<QLabel>("TXT1")->text().isEmpty());
    EXPECT_EQ(find<QLabel>("TXT1")->palette().brush(QPalette::Base), before);
}

TEST_F(Form, EmptyOrReversedRunDoesNothing)
{
    CLEARCONTROL(testsupport::context(), nullptr, controls, 3, 1, "SLE");
    CLEARCONTROL(testsupport::context(), nullptr, {}, 1, 3, "SLE");
    EXPECT_EQ(find<QLineEdit>("sle1")->text(), "wert");
    EXPECT_TRUE(find<QLineEdit>("sle1")->isEnabled());
}

TEST(Controls, HundredPointsAtMost)
{
    ui::ScopedUi ui;
    // Exactly 100 is still allowed and 100.5 is not. Blanks around a number are ignored, while
    // empty text and letters count as not over the limit.
    const std::pair<const char*, bool> cases[] = {
        {"100", false},  {"101", true},   {"", false},   {"abc", false},
        {"100.5", true}, {" 250 ", true}, {"-5", false}, {"99,9", false},
    };
    for (const auto& [text, over] : cases) {
        ui->boxes.clear();
        EXPECT_EQ(MAXCONTROL(testsupport::context(), text), over) << text;
        EXPECT_EQ(ui->boxes.size(), over ? 1u : 0u) << text;
    }
    // Repeated because the last case of the loop left the box list empty.
    EXPECT_TRUE(MAXCONTROL(testsupport::context(), "101"));
    EXPECT_EQ(ui->boxes.back().caption, "Fehler");
    EXPECT_EQ(ui->boxes.back().text, "Sie haben mehr als 100 Punkte vergeben");
}

TEST(Controls, WindowPositionKeptOnTheScreen)
{
    ui::ScopedUi ui;
    const QSize one(1920, 1080);
    // Two screens of 1920 side by side, passed as the whole desktop while the single screen size
    // stays the same.
    const QSize two(3840, 1080);
    struct Case {
        int x, y, w, h;
        QSize virt;
        QPoint expected;
        bool tone;
    };
    // A window that sticks out is shifted until it ends at the edge: 3500 + 800 exceeds 3840, so x
    // becomes 3840 - 800 = 3040, and 1500 becomes 1920 - 800 = 1120. One that starts beyond the
    // desktop goes to 0,0 with a tone.
    const Case cases[] = {
        {100, 100, 800, 600, one, {100, 100}, false},
        {2000, 100, 800, 600, one, {0, 0}, true}, // beyond a single monitor
        {2000, 100, 800, 600, two, {2000, 100}, false},
        {3500, 100, 800, 600, two, {3040, 100}, false},
        {100, 900, 800, 600, one, {100, 480}, false}, // moved up to end at the screen's bottom
        {1500, 100, 800, 600, one, {1120, 100}, false},
    };
    for (const Case& c : cases) {
        ui->tones.clear();
        EXPECT_EQ(FENSTERPOS(c.x, c.y, c.w, c.h, c.virt, one), c.expected) << c.x << "," << c.y;
        EXPECT_EQ(ui->tones.size(), c.tone ? 1u : 0u);
    }
    // The last case of the loop sounds no tone, so the call is made again before the tone is
    // inspected.
    EXPECT_EQ(FENSTERPOS(2000, 100, 800, 600, one, one), QPoint(0, 0));
    EXPECT_EQ(ui->tones.back().first, 800);
}

TEST(Controls, SizeFactorsAgainstTheDesignSize)
{
    QWidget w;
    w.resize(440, 330);
    EXPECT_DOUBLE_EQ(HOLEWINDOWMULTIX(&w, 440), 1.0);
    EXPECT_DOUBLE_EQ(HOLEWINDOWMULTIY(&w, 330), 1.0);
    // 880 / 440 gives 2.0 and 495 / 330 gives 1.5; width and height are scaled independently.
    w.resize(880, 495);
    EXPECT_DOUBLE_EQ(HOLEWINDOWMULTIX(&w, 440), 2.0);
    EXPECT_DOUBLE_EQ(HOLEWINDOWMULTIY(&w, 330), 1.5);
}

TEST(Controls, WindowsAndUser)
{
    QWidget top;
    top.setWindowTitle("Fenster");
    // The window was never shown, so hidden top-level windows belong to the result as well.
    EXPECT_TRUE(GETALLTHREADWINDOWS().contains(&top));
    EXPECT_TRUE(GETALLTHREADWINDOWS(QThread::currentThread()).contains(&top));

    const QString user = GETUSER();
    EXPECT_FALSE(user.isEmpty());
    EXPECT_LE(user.size(), 32);
}

TEST(Controls, FileAlreadyOpenInAWindow)
{
    ui::ScopedUi ui;
    QWidget a, b;
    // The name only has to occur within the title. The outer blanks are there to prove that the
    // message shows the title trimmed.
    a.setWindowTitle("  Vorschau - LISTE.PDF  ");
    b.setWindowTitle("liste.pdf");
    EXPECT_FALSE(DATEI_OFFEN(testsupport::context(), nullptr, "ANDERE.PDF"));
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_TRUE(DATEI_OFFEN(testsupport::context(), nullptr, "LISTE.PDF",
                            "PDF")); // exact case: only window a
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->boxes[0].caption.startsWith("Hinweis auf eine bereits geöffnete Datei ("));
    EXPECT_EQ(ui->boxes[0].text,
              "Eine Datei mit dem Namen: \r\nVorschau - LISTE.PDF\r\nist bereits in einer Instanz "
              "geöffnet!\r\nDie aktuell auszugebende PDF-Datei >LISTE.PDF< kann nicht ausgeführt "
              "werden.\r\n\r\nBitte schließen Sie erst die bereits geöffnete Datei.");
    // One tone over both calls: the search without a match stayed silent.
    ASSERT_EQ(ui->tones.size(), 1u);
    EXPECT_EQ(ui->tones[0].first, 1000);
}

} // namespace
