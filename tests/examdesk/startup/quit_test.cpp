// The real programs end when they are quit: examdesk and certdesk are started on a fresh home
// under a virtual X server and driven with xdotool like a user would: the start boxes are
// closed, the program is quit (menu, shortcut, window button) and the closing question is
// answered with real key presses on the real Qt message boxes. Each run must end its process;
// the run after it must start again (a process left behind would refuse the next start as a
// second instance and wait on its box).
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace
{

struct QuitRun {
    const char* name;     // shown in the result line
    const char* program;  // executable beside the test's build folder
    bool hints;           // the start hints come up after the main window is shown
    const char* quitKeys; // xdotool key presses on the main window that ask the program to end
    const char* question; // caption of the closing question
    const char* answer;   // key press that answers it
};

// examdesk's runs come first: its first start lays down the data path certdesk needs.
const QuitRun kRuns[] = {
    {"examdesk-menu", "examdesk", true, "alt+p e", "Programm-Ende", "Return"},
    {"examdesk-menu-again", "examdesk", true, "alt+p e", "Programm-Ende", "Return"},
    {"examdesk-alt-f4", "examdesk", true, "alt+F4", "Programm-Ende", "Return"},
    {"certdesk-escape", "certdesk", false, "Escape", "Torvex-Programm starten", "Escape"},
    {"certdesk-escape-again", "certdesk", false, "Escape", "Torvex-Programm starten", "Escape"},
};

// One run of a program in the driver script: start, close the boxes shown before the main
// window is free (the temp-folder note and the start hints of examdesk), quit, answer, wait.
QString runScript(const QString& folder, const QuitRun& run)
{
    const QString program = QDir(folder).filePath(QString::fromLatin1(run.program));
    QString s;
    // The display must answer before the program starts (it is still coming up for the first run).
    s += QStringLiteral(
        "for i in $(seq 1 40); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; "
        "sleep 0.25; done\n");
    // The programs' error output is kept beside the home and shown when a run fails.
    s += QStringLiteral("\"%1\" >/dev/null 2>>\"$HOME/programs.err\" &\npid=$!\n").arg(program);
    // Boxes before the main window can be used; the main window's caption holds " Version ".
    s += QStringLiteral("seen=%1\n").arg(run.hints ? 0 : 1);
    s += QStringLiteral(
        "ready=0\n"
        "for i in $(seq 1 120); do\n"
        "  w=$(xdotool search --onlyvisible --name '^Hinweis$' 2>/dev/null | head -1)\n"
        "  if [ -n \"$w\" ]; then xdotool windowfocus --sync $w; xdotool key Return; sleep 0.3; "
        "continue; fi\n"
        "  w=$(xdotool search --onlyvisible --name '^Wichtige Hinweise' 2>/dev/null | head -1)\n"
        "  if [ -n \"$w\" ]; then xdotool windowfocus --sync $w; xdotool key Escape; seen=1; sleep "
        "0.5; continue; fi\n"
        "  w=$(xdotool search --onlyvisible --name ' Version ' 2>/dev/null | head -1)\n"
        "  if [ -n \"$w\" ] && [ $seen = 1 ]; then ready=1; break; fi\n"
        "  sleep 0.5\n"
        "done\n");
    // Quitting is retried: on a loaded machine a key press can reach the window before its
    // menu or box is up. A retry first closes a menu left open (Escape twice); the closing
    // question, once seen, is answered until the process is gone.
    s += QStringLiteral(
             "if [ $ready = 1 ]; then\n"
             "  sleep 1\n"
             "  for attempt in 1 2 3 4 5 6; do\n"
             "    kill -0 $pid 2>/dev/null || break\n"
             "    q=$(xdotool search --onlyvisible --name '^%1$' 2>/dev/null | head -1)\n"
             "    if [ -z \"$q\" ]; then\n"
             "      xdotool windowfocus --sync $w 2>/dev/null\n"
             "      if [ $attempt -gt 1 ]; then xdotool key Escape; sleep 0.3; xdotool key Escape; "
             "sleep 0.3; fi\n"
             "      for k in %2; do xdotool key $k; sleep 0.4; done\n"
             "      for i in $(seq 1 20); do\n"
             "        q=$(xdotool search --onlyvisible --name '^%1$' 2>/dev/null | head -1)\n"
             "        [ -n \"$q\" ] && break\n"
             "        kill -0 $pid 2>/dev/null || break\n"
             "        sleep 0.5\n"
             "      done\n"
             "    fi\n"
             "    if [ -n \"$q\" ]; then xdotool windowfocus --sync $q 2>/dev/null; xdotool key "
             "%3; fi\n"
             "    for i in $(seq 1 10); do kill -0 $pid 2>/dev/null || break; sleep 0.5; done\n"
             "  done\n"
             "fi\n")
             .arg(QString::fromLatin1(run.question), QString::fromLatin1(run.quitKeys),
                  QString::fromLatin1(run.answer));
    s += QStringLiteral("ended=0\n"
                        "for i in $(seq 1 40); do\n"
                        "  if ! kill -0 $pid 2>/dev/null; then ended=1; break; fi\n"
                        "  sleep 0.5\n"
                        "done\n"
                        "if [ $ended = 1 ]; then wait $pid; echo \"%1 ready=$ready ended rc=$?\";\n"
                        "else echo \"%1 ready=$ready running\"; kill -9 $pid; wait $pid; fi\n")
             .arg(QString::fromLatin1(run.name));
    return s;
}

} // namespace

TEST(StartupQuit, BothProgramsEndWhenQuitAndStartAgain)
{
    const QString folder =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../examdesk"));
    for (const char* name : {"examdesk", "certdesk"})
        if (!QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(name))))
            GTEST_SKIP() << name << " not built";
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xvfb-run or xdotool not installed";

    testsupport::TempDir home;
    // Result tables of other runs in the run's TMPDIR and in the programs' own temp folder: no
    // run of certdesk wrote them, so its end asks nothing about them.
    for (const char* sub : {"/tmp/", "/.cache/KARNO/temp/"}) {
        const QString folder = home.path() + QLatin1String(sub);
        QDir().mkpath(folder);
        for (const char* name : {"Prot_AusgabeMatrix_20240101_10_00_00.csv",
                                 "Ergebnis_2024SO_Teil2_20240101_100000_Torvex.CSV", "fremd.csv"}) {
            QFile f(folder + QLatin1String(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString script = QStringLiteral("#!/bin/sh\n");
    for (const QuitRun& run : kRuns)
        script += runScript(folder, run);
    const QString scriptPath = home.file(QStringLiteral("drive.sh"));
    {
        QFile f(scriptPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
    }
    QFile::setPermissions(scriptPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess drive;
    drive.setProcessChannelMode(QProcess::SeparateChannels);
    ASSERT_TRUE(testsupport::startUnderVirtualX(drive, home, scriptPath));
    ASSERT_TRUE(drive.waitForStarted(10000));
    // The X server and any program still running end with the test, whatever its outcome.
    const testsupport::EndsProcessGroup ende(drive);
    ASSERT_TRUE(drive.waitForFinished(240000));
    QString output = QString::fromUtf8(drive.readAllStandardOutput());
    QFile errors(home.file(QStringLiteral("programs.err")));
    if (errors.open(QIODevice::ReadOnly))
        output += QStringLiteral("\nerror output of the programs:\n") +
                  QString::fromUtf8(errors.readAll());

    for (const QuitRun& run : kRuns) {
        SCOPED_TRACE(run.name);
        EXPECT_TRUE(
            output.contains(QString::fromLatin1(run.name) + QStringLiteral(" ready=1 ended rc=0")))
            << output.toStdString();
    }
}

// A run under the virtual X server has its temp folder inside the test's home, and everything it
// started (the X server, programs left running) ends with the guard, whatever the test's outcome.
TEST(StartupQuit, ARunKeepsItsTempInTheHomeAndEndsWithItsGroup)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run not installed";
    testsupport::TempDir home;
    const QString scriptPath = home.file(QStringLiteral("hold.sh"));
    {
        QFile f(scriptPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nsleep 300 &\necho \"$TMPDIR\" > \"$HOME/tmpdir.txt\"\nsleep 300\n");
    }
    QFile::setPermissions(scriptPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qint64 group = 0;
    QString tmpdir;
    {
        QProcess run;
        ASSERT_TRUE(testsupport::startUnderVirtualX(run, home, scriptPath));
        ASSERT_TRUE(run.waitForStarted(10000));
        const testsupport::EndsProcessGroup ende(run);
        group = run.processId();
        QFile seen(home.file(QStringLiteral("tmpdir.txt")));
        for (int i = 0; i < 120 && seen.size() == 0; ++i)
            QThread::msleep(250);
        ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
        tmpdir = QString::fromUtf8(seen.readAll()).trimmed();
    }
    EXPECT_EQ(tmpdir, home.file(QStringLiteral("tmp")));
    // no process of the group runs any more: xvfb-run, its X server and both sleeps have ended
    // (an ended process may wait as a zombie for the machine's init to collect it)
    ASSERT_GT(group, 0);
    QProcess ps;
    ps.start(QStringLiteral("ps"), {QStringLiteral("-eo"), QStringLiteral("pgid=,stat=,comm=")});
    ASSERT_TRUE(ps.waitForFinished(10000));
    for (const QString& line : QString::fromUtf8(ps.readAll()).split(QLatin1Char('\n'))) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() >= 2 && f[0] == QString::number(group)) {
            EXPECT_TRUE(f[1].startsWith(QLatin1Char('Z'))) << line.toStdString();
        }
    }
}
