// The single-instance check with other programs registered as running, the low-resources
// question and OSVERSION.
#include "common/foundation/Globals.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "platform/system/instance.h"
#include "platform/ui/scripted_ui.h"
#include "support/main_window_fake.h"
#include "support/run_context.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

// The text ends at "Version" so that it also matches a title with a date appended, such as "... *
// Version 23/11/20": running programs are found by a caption that contains the search text.
const QString kExamdesk = QStringLiteral("Zivavevedezariz OZ21 Udev 1+2 * Version");

// A main window whose free-resources figure the test sets.
class ResourcesWindow : public testsupport::FakeMainWindow
{
  public:
    // 80 lies above the limit of 40, so a test that doesn't set the figure gets no resources
    // question among its boxes.
    int freePercent = 80;
    int freeResourcesPercent() override { return freePercent; }
};

class SystemCheckTest : public ::testing::Test
{
  protected:
    // A passed check leaves the program registered beyond the test. Without this call the next
    // test would start with a window in the list.
    void TearDown() override { HAUPTFENSTERABMELDEN(); }
    // Builds one entry of ui->log(), the box caption and its text joined by "|". The caption
    // passed in is the full title of the window found, while the refused program is named without
    // its "* Version" part.
    static QString box(const QString& caption)
    {
        return "Hinweis|Das Programm: \r\n" + caption +
               "\r\naus der Torvex-Programm-Familie ist bereits in einer Instanz geöffnet!\r\n"
               "Das aktuell gestartete Programm >Zivavevedezariz OZ21 Udev 1+2< kann nicht "
               "ausgeführt werden.\r\n\r\nBitte schließen Sie erst die andere Anwendung.";
    }

    ResourcesWindow mainWindow;
    // Binds into mainWindow, which has to be declared first because members are initialised in
    // order of declaration.
    int& freePercent = mainWindow.freePercent;
    ui::ScopedUi ui;
};

} // namespace

TEST_F(SystemCheckTest, NoOtherProgramPassesAndRegisters)
{
    // False means that nothing stands in the way and the program may start; true means that
    // another instance was found.
    EXPECT_FALSE(PRUEFTASK(testsupport::context(), nullptr, kExamdesk));
    EXPECT_TRUE(ui->boxes.empty());
    const auto windows = GETALLTOPWINDOWSCAPTIONS();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].caption, kExamdesk);
    // A second check of the same program does not find itself.
    EXPECT_FALSE(PRUEFTASK(testsupport::context(), nullptr, kExamdesk));
    // The handle taken before the renaming still leads to the window, so the registration is
    // changed in place.
    SETHAUPTFENSTERTITEL(kExamdesk + " 23/11/20");
    EXPECT_EQ(GETWINDOWCAPTION(windows[0].handle), kExamdesk + " 23/11/20");
    // ... but another program started now is refused.
    auto claim = sys::MainWindowRegistration::claim({kExamdesk, CERTDESK_SUCHTEXT}, kExamdesk);
    // The renamed title still contains the search text, so the claim finds it despite the date.
    EXPECT_FALSE(claim.registered);
    HAUPTFENSTERABMELDEN();
    EXPECT_TRUE(GETALLTOPWINDOWSCAPTIONS().empty());
}

TEST_F(SystemCheckTest, RunningProgramsAreReportedOneBoxEach)
{
    struct Case {
        const char* name;
        QStringList running;
        QStringList boxes; // captions named, in report order
    };
    // Reports follow the order of the search texts and not of registration: in "both open" the
    // second window registered is named first. A match anywhere in a title counts, as the browser
    // case shows, but the letter case must agree.
    const Case cases[] = {
        {"certdesk open",
         {"Vizozazu-Varav IV21 * Version 23/11/20"},
         {"Vizozazu-Varav IV21 * Version 23/11/20"}},
        {"both open",
         {"Vizozazu-Varav IV21 * Version 23/11/20", kExamdesk + " 23/11/20"},
         {kExamdesk + " 23/11/20", "Vizozazu-Varav IV21 * Version 23/11/20"}},
        {"browser title",
         {"Suche: Zivavevedezariz OZ21 Udev 1+2 * Version - Browser"},
         {"Suche: Zivavevedezariz OZ21 Udev 1+2 * Version - Browser"}},
        {"other letter case", {"ZIVAVEVEDEZARIZ OZ21 UDEV 1+2 * VERSION"}, {}},
    };
    for (const Case& c : cases) {
        // The scripted ui lives through the whole test, so what the previous case recorded has to
        // go first.
        ui->boxes.clear();
        ui->tones.clear();
        // Holds the registrations for one pass. Destroying them at its end takes the windows off
        // the list again.
        std::vector<std::unique_ptr<sys::MainWindowRegistration>> others;
        for (const QString& caption : c.running)
            others.push_back(sys::MainWindowRegistration::add(caption));
        EXPECT_EQ(PRUEFTASK(testsupport::context(), nullptr, kExamdesk), !c.boxes.isEmpty())
            << c.name;
        QStringList expected;
        for (const QString& caption : c.boxes)
            expected << box(caption);
        EXPECT_EQ(ui->log(), expected) << c.name;
        EXPECT_EQ(ui->tones.size(), static_cast<size_t>(c.boxes.size())) << c.name;
        // The letter-case row finds nothing and gives no tone, so there is no first element to
        // look at.
        if (!ui->tones.empty()) {
            EXPECT_EQ(ui->tones[0].first, 1000);
        }
        // A check that passes registers its own window; it is dropped so that no case leaves one
        // behind.
        HAUPTFENSTERABMELDEN();
    }
}

TEST_F(SystemCheckTest, LowResourcesQuestion)
{
    struct Step {
        int percent;
        std::optional<ui::Reply> answer; // a question is expected when set
        // The switch as it stands after the step. The next step starts from it, so the rows can't
        // be reordered.
        bool stillWarning;
    };
    // 40 is not yet low and 39 is. Yes keeps the warning on, so the second 39 asks again; No turns
    // it off, so even 10 stays silent.
    const Step steps[] = {{40, std::nullopt, true},
                          {39, ui::Reply::Yes, true},
                          {39, ui::Reply::No, false},
                          {10, std::nullopt, false}};
    for (const Step& s : steps) {
        ui->boxes.clear();
        freePercent = s.percent;
        // The reply must be waiting before the call, which asks and evaluates the answer in one
        // go.
        if (s.answer)
            ui->replies.push_back(*s.answer);
        // The figure is returned whether or not a question was asked.
        EXPECT_EQ(RESSOURCENINFO(testsupport::context(), nullptr), s.percent);
        EXPECT_EQ(ui->boxes.size(), s.answer ? 1u : 0u) << s.percent;
        if (s.answer) {
            EXPECT_EQ(ui->boxes[0].buttons, ui::Buttons::YesNo);
            EXPECT_TRUE(ui->boxes[0].text.startsWith(
                "Die Systemresourcen Ihres Windows-Betriebssystems sind niedriger als 40%, "
                "aktuell 39%\r\n"));
        }
        EXPECT_EQ(testsupport::context().RESSOURCEN_HINWEIS, s.stillWarning);
    }
    // The single-instance check asks first.
    testsupport::context().RESSOURCEN_HINWEIS = true;
    ui->boxes.clear();
    freePercent = 5;
    ui->replies.push_back(ui::Reply::Yes);
    // 5 is below the limit, so the single box is the resources question. After Yes the check finds
    // no other program and lets the start pass.
    EXPECT_FALSE(PRUEFTASK(testsupport::context(), nullptr, kExamdesk));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "Hinweis");
}

TEST_F(SystemCheckTest, LongCaptionsAreCut)
{
    // The first 1023 characters are read and then trimmed, in the single caption and the list.
    const std::pair<QString, QString> cases[] = {
        {QString(1500, 'x') + "   ", QString(1023, 'x')},
        {"   " + QString(1500, 'x'), QString(1020, 'x')},
        {QString(1021, 'x') + "   y", QString(1021, 'x')},
    };
    // Cutting comes before trimming. Three blanks and 1500 x leave 3 + 1020 characters after the
    // cut, hence 1020. With 1021 x the cut falls after the second blank, so the y is lost and the
    // blanks are trimmed off.
    for (const auto& [caption, expected] : cases) {
        // Lives for one pass, which is why the list below holds exactly one window each time.
        auto r = sys::MainWindowRegistration::add(caption);
        EXPECT_EQ(GETWINDOWCAPTION(r->handle()), expected);
        const auto list = GETALLTOPWINDOWSCAPTIONS();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].caption, expected);
    }
    auto w = sys::MainWindowRegistration::add(QString(1500, 'x') + "   ");
    EXPECT_EQ(GETALLTOPLEVELWINDOWS(), std::vector<qint64>{w->handle()});
    std::vector<qint64> list;
    // Handle 0 belongs to no window: it is refused and the list stays as it was.
    EXPECT_FALSE(ADDWINDOWTOARRAY(0, list));
    EXPECT_TRUE(list.empty());
}

// Runs without the fixture and therefore brings its own scripted ui.
TEST(SystemChecks, OperatingSystemNames)
{
    // "unknown" is found in either letter case. What precedes the bracket is replaced by the name
    // for the version number, and the bracket is kept. A number without a name gives the
    // "unbekannter Name" text; with no bracket, or no "unknown", the description comes back
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"Microsoft Windows unknown 6.1 (Build 7601)", "Windows 7  (Build 7601)"},
        {"  Windows UNKNOWN 6.0 (SP2) ", "VISTA oder Server 2008  (SP2)"},
        {"Windows unknown 6.2 (Build 9200)", "Windows 8 oder Server 2012  (Build 9200)"},
        {"unknown 10.0 (Build 19045)", "unbekannter Name des Betriebssystems  (Build 19045)"},
        {"unknown 6.1", "unknown 6.1"},
        {"Debian GNU/Linux 12 (bookworm)", "Debian GNU/Linux 12 (bookworm)"},
    };
    ui::ScopedUi ui;
    for (const auto& [description, name] : cases)
        EXPECT_EQ(OSVERSION(testsupport::context(), false, description), name) << description;
    EXPECT_TRUE(ui->boxes.empty());
    // Without a description the result depends on the machine, so it is compared with the box text
    // and not with a fixed name.
    const QString shown = OSVERSION(testsupport::context(), true);
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, "");
    EXPECT_EQ(ui->boxes[0].text, shown);
    EXPECT_FALSE(shown.isEmpty());
}
