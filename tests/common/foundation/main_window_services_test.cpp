// The main-window services of a run: the defaults without a main window, and a main window
// handed to a context takes every request of that context and no other's.
#include "common/foundation/RunContext.h"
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

    // Another context keeps its defaults: nothing of this window reaches it.
    RunContext other;
    EXPECT_NE(&other.mainWindow(), &window);
    EXPECT_FALSE(other.mainWindow().addMdiChild(nullptr, 1));
    other.mainWindow().showStatusText("y");
    EXPECT_EQ(window.calls.size(), 5);
}
