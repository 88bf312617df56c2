// Pictures of the real program for review: examdesk is started on a fresh home folder under a
// virtual X server (xvfb-run); its first start lays down the data path, shows the start hints
// and the main window, pictures both and ends. The pictures are saved in the folder named by
// EDK_SCREENSHOT_DIR, else in a temporary folder.
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(StartupScreenshot, FirstStartUnderAVirtualXServer)
{
    const QString program = QDir(QCoreApplication::applicationDirPath())
                                .filePath(QStringLiteral("../examdesk/examdesk"));
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "examdesk not built";
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run not installed";

    testsupport::TempDir home;
    const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                               ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                               : home.path();
    QDir().mkpath(folder);
    const QString picture = QDir(folder).filePath(QStringLiteral("startup_main_window.png"));
    const QString hints = QDir(folder).filePath(QStringLiteral("startup_main_window_hints.png"));
    QFile::remove(picture);
    QFile::remove(hints);

    QProcessEnvironment env;
    env.insert(QStringLiteral("EDK_SCREENSHOT"), picture);
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    ASSERT_TRUE(testsupport::startUnderVirtualX(run, home, program, {}, env));
    ASSERT_TRUE(run.waitForStarted(10000));
    const testsupport::EndsProcessGroup ende(run);
    ASSERT_TRUE(run.waitForFinished(90000)) << run.readAll().toStdString();
    EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();

    const QImage main(picture);
    ASSERT_FALSE(main.isNull()) << run.readAll().toStdString();
    EXPECT_GE(main.width(), 800);
    EXPECT_GE(main.height(), 480);
    // The window is not one plain colour: menu, tool bar and background are painted.
    QList<QRgb> colours;
    for (int y = 0; y < main.height(); y += 17)
        for (int x = 0; x < main.width(); x += 23)
            if (!colours.contains(main.pixel(x, y)))
                colours << main.pixel(x, y);
    EXPECT_GT(colours.size(), 20);
    // The start hints appeared first, on a fresh machine.
    EXPECT_FALSE(QImage(hints).isNull());
    // The first start laid down the data path under the user's data folder.
    EXPECT_TRUE(
        QFileInfo::exists(home.path() + QStringLiteral("/.local/share/KARNO/DATEN/PRUEFUNG.DBF")));
}
