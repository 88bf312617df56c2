// A picture of the main window for review: saved as main_window.png in the folder named by
// EDK_SCREENSHOT_DIR (for example under xvfb-run), else in a temporary folder. The test checks
// that the window paints its menu, tool bar and background.
#include "examdesk/support/shell_fixture.h"

#include <QImage>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

using shelltest::ShellTest;

TEST_F(ShellTest, MainWindowScreenshot)
{
    makeShell();
    shell->setAttribute(Qt::WA_DontShowOnScreen, false);
    shell->resize(1024, 700);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    const QImage image = shell->grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                               ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                               : root.path();
    EXPECT_TRUE(image.save(QDir(folder).filePath(QStringLiteral("main_window.png"))));

    // The middle of the client area is painted red by the background gradient.
    const QWidget* client = shell->centralWidget();
    const QPoint middle = client->mapTo(shell.get(), QPoint(5, client->height() / 2));
    const QColor c = image.pixelColor(middle);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 40);
    EXPECT_GT(shell->menuBar()->height(), 0);
    EXPECT_TRUE(shell->menu().toolBar()->isVisible());
    env->endFlag = true;
}
