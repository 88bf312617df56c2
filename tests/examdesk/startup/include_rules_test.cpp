// The include rules between the folders of examdesk, as the build checks them
// (cmake/CheckAreaIncludes.cmake, run before the program is linked): a feature area includes its
// own files, the main window's folder shell/, common/ and platform/, and of another area only
// that area's Services.h; no area includes the start-up, and shell/ includes no area. The cases
// run the build's own check over small trees made in the test, then over the source tree.
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace
{

// Runs the build's include check over `root` (an examdesk folder); returns its exit code and
// puts its output into `out`.
int runCheck(const QString& root, const QString& stamp, QString* out)
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty())
        return -100;
    return testsupport::runProgram(
        cmake,
        {QStringLiteral("-DSOURCE_DIR=") + root, QStringLiteral("-DSTAMP=") + stamp,
         QStringLiteral("-P"), QStringLiteral(EDK_SOURCE_DIR "/cmake/CheckAreaIncludes.cmake")},
        out);
}

TEST(IncludeRules, RuleForEachPairOfFolders)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty())
        GTEST_SKIP() << "cmake not installed";
    struct Case {
        const char* file;
        const char* include;
        bool allowed;
    };
    const Case cases[] = {
        {"startup/App.cpp", "examdesk/groups/Window_KONFIG.h", true}, // the root knows all
        {"startup/App.cpp", "examdesk/startup/App.h", true},
        {"main.cpp", "examdesk/startup/App.h", true}, // no area
        {"admin/Window_PFAD.cpp", "examdesk/startup/Startchecks.h", false},
        {"shell/Standard_Shell.h", "examdesk/startup/App.h", false},
        {"shell/Shell_Commands.cpp", "examdesk/groups/Window_KONFIG.h", false},
        {"shell/Shell_Commands.cpp", "examdesk/groups/Services.h", false},
        {"shell/Login.cpp", "examdesk/shell/Login.h", true},
        {"shell/Login.cpp", "common/foundation/Globals.h", true},
        {"candidates/Window_PRUEFLING.cpp", "examdesk/shell/Standard_Shell.h", true},
        {"capture_gp2/Window_ERFGP2.cpp", "examdesk/capture_gp1/ErfassungGP1_Werte.h", false},
        {"imports/Csvimport_Lauf.cpp", "examdesk/candidates/Services.h", true},
        {"imports/Csvimport_Lauf.cpp", "examdesk/candidates/Window_PRUEFLING.h", false},
        {"tools/Window_FILT.cpp", "platform/ui/ui.h", true},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const QString root = dir.file(QStringLiteral("examdesk"));
        const QString file = root + QLatin1Char('/') + QString::fromLatin1(c.file);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#include \"") + c.include + "\"\n");
        f.close();
        QString out;
        const int rc = runCheck(root, dir.file(QStringLiteral("stamp")), &out);
        EXPECT_EQ(rc == 0, c.allowed) << c.file << " -> " << c.include << "\n" << out.toStdString();
        if (!c.allowed) {
            EXPECT_TRUE(out.contains(QString::fromLatin1(c.file))) << out.toStdString();
        }
    }
}

TEST(IncludeRules, SourceTreeKeepsThem)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty())
        GTEST_SKIP() << "cmake not installed";
    testsupport::TempDir stamp;
    QString out;
    EXPECT_EQ(runCheck(QStringLiteral(EDK_SOURCE_DIR "/examdesk"),
                       stamp.file(QStringLiteral("stamp")), &out),
              0)
        << out.toStdString();
}

} // namespace
