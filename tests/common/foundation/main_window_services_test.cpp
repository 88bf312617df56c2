// The main-window services of a run: the defaults without a main window, a main window handed
// to the context takes every request, and the function slots the start-up still fills belong to
// one context each.
#include "common/foundation/MainWindowHooks.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/dialog_context.h"
#include "common/foundation/print/PrintShell.h"
#include "platform/ui/scripted_ui.h"
#include "support/main_window_fake.h"
#include "support/run_context.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

// Notes every request it is handed.
struct RecordingWindow : testsupport::FakeMainWindow {
    QStringList calls;
    void showWaitBox(const QString& text) override { calls << "wait " + text; }
    void showStatusText(const QString& text) override { calls << "status " + text; }
    void showReport(QWidget*, const QString& text) override { calls << "report " + text; }
    bool callExplorer(QWidget*, const QString& file) override
    {
        calls << "open " + file;
        return true;
    }
    bool addMdiChild(QWidget*, int state) override
    {
        calls << "mdi " + QString::number(state);
        return true;
    }
};

} // namespace

TEST(MainWindowServices, DefaultsWithoutAMainWindow)
{
    ui::ScopedUi ui;
    MainWindowServices& main = testsupport::context().mainWindow();
    main.showWaitBox("x");
    main.enableMainMenu(false);
    main.showStatusText("x");
    main.setBusyPointer(true);
    EXPECT_EQ(main.checkRequirements(nullptr), "");
    EXPECT_FALSE(main.addMdiChild(nullptr, 1));
    auto progress = main.progress(nullptr, "Indiziere");
    ASSERT_TRUE(progress);
    progress->updateBar(64);
    EXPECT_TRUE(ui->boxes.empty());
    main.showReport(nullptr, "Zeile 1\r\nZeile 2");
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(ui->shown("Information", "Zeile 1\r\nZeile 2"));
}

TEST(MainWindowServices, TheMainWindowOfTheContextTakesEveryRequest)
{
    ui::ScopedUi ui;
    RecordingWindow window;
    // Filled slots are not asked while a main window is handed in.
    dialogs::context().callExplorer = [](QWidget*, const QString&) { return false; };
    MainWindowServices& main = testsupport::context().mainWindow();
    EXPECT_EQ(&main, &window);
    main.showWaitBox("Bitte warten");
    main.showStatusText("Ende");
    main.showReport(nullptr, "Bericht");
    EXPECT_TRUE(main.callExplorer(nullptr, "/tmp/a.txt"));
    EXPECT_TRUE(main.addMdiChild(nullptr, 3));
    EXPECT_EQ(window.calls, QStringList({"wait Bitte warten", "status Ende", "report Bericht",
                                         "open /tmp/a.txt", "mdi 3"}));
    EXPECT_TRUE(ui->boxes.empty());
}

TEST(MainWindowServices, TheSlotsBelongToOneContext)
{
    // Slots filled in the test's context ...
    int asked = 0;
    dialogs::context().freeResourcesPercent = [&] { return ++asked, 7; };
    testsupport::context().mainWindowHooks().tables.statusText = [&](const QString&) { ++asked; };
    EXPECT_EQ(testsupport::context().mainWindow().freeResourcesPercent(), 7);
    testsupport::context().mainWindow().showStatusText("x");
    EXPECT_EQ(asked, 2);
    {
        // ... are not those of another context, which starts with the defaults.
        ScopedRunContext other;
        EXPECT_NE(dialogs::context().freeResourcesPercent, nullptr);
        EXPECT_EQ(other.context().mainWindowHooks().tables.statusText, nullptr);
        EXPECT_EQ(printShell(), nullptr);
        run().mainWindow().showStatusText("y");
        EXPECT_EQ(asked, 2);
    }
    // An emptied slot does what the earlier empty slot did.
    dialogs::context().freeResourcesPercent = nullptr;
    EXPECT_EQ(testsupport::context().mainWindow().freeResourcesPercent(), 100);
    dialogs::resetContext();
    EXPECT_NE(dialogs::context().freeResourcesPercent, nullptr);
}
