// The include rules between the folders of examdesk, as the build checks them
// (cmake/CheckAreaIncludes.cmake, run before the program is linked): a feature area includes its
// own files, the main window's folder shell/, common/ and platform/, and of another area only
// that area's Services.h, and only of the areas it declares in the area graph; no area includes the
// start-up, and shell/ includes no area; the capture library is included by the areas that
// declare it; the grading rules include no widget header.
// The cases run the build's own check over small trees made in the test, then over the source
// tree.
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace
{

// Runs the build's include check over `root` (an examdesk folder) with the area graph in the
// file `graph` (none: no arrow declared) and, when given, `grading` (a common/grading folder);
// returns its exit code and puts its output into `out`.
int runCheck(const QString& root, const QString& stamp, QString* out,
             const QString& grading = QString(), const QString& graph = QString())
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty())
        return -100;
    QStringList args{QStringLiteral("-DSOURCE_DIR=") + root, QStringLiteral("-DSTAMP=") + stamp};
    if (!graph.isEmpty())
        args << QStringLiteral("-DAREA_GRAPH=") + graph;
    if (!grading.isEmpty())
        args << QStringLiteral("-DGRADING_DIR=") + grading
             << QStringLiteral("-DWIDGETS_DIR=" EDK_QT_WIDGETS_DIR);
    args << QStringLiteral("-P") << QStringLiteral(EDK_SOURCE_DIR "/cmake/CheckAreaIncludes.cmake");
    return testsupport::runProgram(cmake, args, out);
}

// Writes a file holding the one line `line`.
void schreibe(const QString& file, const QByteArray& line)
{
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(line + "\n");
}

// One file of an examdesk tree holding one include, and whether the check lets it pass.
struct IncludeCase {
    const char* file;
    const char* include;
    bool allowed;
};

// Runs the check over a tree of each case's one file with the area graph `graph` (CMake lines).
template <size_t N> void checkIncludes(const IncludeCase (&cases)[N], const QByteArray& graph)
{
    for (const IncludeCase& c : cases) {
        testsupport::TempDir dir;
        const QString root = dir.file(QStringLiteral("examdesk"));
        schreibe(root + QLatin1Char('/') + QString::fromLatin1(c.file),
                 QByteArray("#include \"") + c.include + "\"");
        const QString graphFile = dir.file(QStringLiteral("graph.cmake"));
        schreibe(graphFile, graph);
        QString out;
        const int rc =
            runCheck(root, dir.file(QStringLiteral("stamp")), &out, QString(), graphFile);
        EXPECT_EQ(rc == 0, c.allowed) << c.file << " -> " << c.include << "\n" << out.toStdString();
        if (!c.allowed) {
            EXPECT_TRUE(out.contains(QString::fromLatin1(c.file))) << out.toStdString();
        }
    }
}

TEST(IncludeRules, RuleForEachPairOfFolders)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty())
        GTEST_SKIP() << "cmake not installed";
    const IncludeCase cases[] = {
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
        {"capture_gp1/Gruppenseite.h", "examdesk/capture/Punkteseite.h", true},
        {"capture_gp2/Window_TC2_PAGE.cpp", "examdesk/capture/Punktfeldereignis.h", true},
        {"startup/CaptureServices.cpp", "examdesk/capture/Steuerzustand.h", true},
        {"capture/Steuerspiegel.cpp", "examdesk/capture/Steuerzustand.h", true},
        {"imports/Dbfimport.cpp", "examdesk/capture/Prueferfamilie.h", false},
        {"candidates/Window_PRUEFLING.cpp", "examdesk/capture/Kandidatensuche.h", false},
        {"shell/Standard_Shell.cpp", "examdesk/capture/Steuerzustand.h", false},
    };
    checkIncludes(cases, "set(EDK_AREA_LIBRARIES capture)\n"
                         "set(EDK_AREA_DEPS_imports candidates)\n"
                         "set(EDK_AREA_DEPS_capture_gp1 capture)\n"
                         "set(EDK_AREA_DEPS_capture_gp2 capture capture_gp1)");
}

// Only the arrows declared in the area graph pass: an area's Services.h (or a shared library's
// header) is refused to an area that does not name it, whichever way the arrow would point.
TEST(IncludeRules, AreaIncludesOnlyWhatItDeclares)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty())
        GTEST_SKIP() << "cmake not installed";
    const IncludeCase cases[] = {
        {"tools/Auslagerung.cpp", "examdesk/candidates/Services.h", true},
        {"candidates/Window_PRZU.cpp", "examdesk/tools/Services.h", false}, // the way back
        {"tools/Auslagerung.cpp", "examdesk/groups/Services.h", false},
        {"capture_gp1/Gruppenseite.h", "examdesk/capture/Punkteseite.h", true},
        {"capture_gp2/Window_ERFGP2.cpp", "examdesk/capture/Punkteseite.h", false},
        {"capture/Punkteseite.cpp", "examdesk/capture_gp1/Services.h", false},
    };
    checkIncludes(cases, "set(EDK_AREA_LIBRARIES capture)\n"
                         "set(EDK_AREA_DEPS_tools candidates)\n"
                         "set(EDK_AREA_DEPS_capture_gp1 capture)");
}

TEST(IncludeRules, GradingRulesIncludeNoWidgetHeader)
{
    if (QStandardPaths::findExecutable(QStringLiteral("cmake")).isEmpty())
        GTEST_SKIP() << "cmake not installed";
    struct Case {
        const char* include;
        bool allowed;
    };
    const Case cases[] = {
        {"<QString>", true},          {"<QRegularExpression>", true},
        {"<QBrush>", true},           {"\"platform/ui/ui.h\"", true},
        {"<QWidget>", false},         {"<QLineEdit>", false},
        {"<QtWidgets>", false},       {"<QtWidgets/qcombobox.h>", false},
        {"<QAbstractButton>", false},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const QString grading = dir.file(QStringLiteral("grading"));
        schreibe(dir.file(QStringLiteral("examdesk/main.cpp")), "int main();");
        schreibe(grading + QStringLiteral("/Noten.cpp"), QByteArray("#include ") + c.include);
        QString out;
        const int rc = runCheck(dir.file(QStringLiteral("examdesk")),
                                dir.file(QStringLiteral("stamp")), &out, grading);
        EXPECT_EQ(rc == 0, c.allowed) << c.include << "\n" << out.toStdString();
        if (!c.allowed) {
            EXPECT_TRUE(out.contains(QStringLiteral("Noten.cpp"))) << out.toStdString();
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
                       stamp.file(QStringLiteral("stamp")), &out,
                       QStringLiteral(EDK_SOURCE_DIR "/common/grading"),
                       QStringLiteral(EDK_AREA_GRAPH)),
              0)
        << out.toStdString();
}

} // namespace
