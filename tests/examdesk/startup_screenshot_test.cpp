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
#include <QRandomGenerator>
#include <QStandardPaths>
#include <gtest/gtest.h>

TEST(StartupScreenshot, FirstStartUnderAVirtualXServer)
{
    const QString program = QDir(QCoreApplication::applicationDirPath())
                                .filePath(QStringLiteral("../examdesk/examdesk"));
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "examdesk not built";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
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

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_CONFIG_DIRS", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("EDK_SCREENSHOT"), picture);

    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // A server number of its own and an authority file in the private home, so that test runs
    // side by side on one machine do not race for display :99 or one .Xauthority file.
    const QString serverNumber = QString::number(100 + QRandomGenerator::global()->bounded(5000));
    run.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-n"), serverNumber,
                     QStringLiteral("-f"), home.file(QStringLiteral(".Xauthority")),
                     QStringLiteral("-s"), QStringLiteral("-screen 0 1280x900x24"), program});
    ASSERT_TRUE(run.waitForStarted(10000));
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
