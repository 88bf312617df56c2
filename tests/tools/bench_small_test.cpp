// tools/bench-small, the runner of the benchmarks' small runs in the test command: it passes a
// run that ends well and leaves nothing behind, and fails (naming why) a run that ends with an
// error or a signal, takes longer than allowed, leaves a process running or leaves files in its
// temp folder or home. The "benchmarks" here are short shell commands.
#include "support/case_name.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace
{

const QString kRunner = QStringLiteral(EDK_SOURCE_DIR "/tools/bench-small");

struct RunResult {
    int code = 0;
    QString output;
};

RunResult runSmall(const QString& seconds, const QString& script)
{
    RunResult r;
    r.code = testsupport::runProgram(
        kRunner, {seconds, QStringLiteral("/bin/bash"), QStringLiteral("-c"), script}, &r.output,
        60000);
    return r;
}

// True while the process `pid` runs (an ended one waiting to be collected does not count).
bool runs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const QByteArray state = line.mid(line.lastIndexOf(')') + 2, 1);
    return state != "Z" && state != "X";
}

struct Case {
    const char* what;
    const char* script;
    bool passes;
    const char* message; // in the runner's output
};

class BenchSmall : public ::testing::TestWithParam<Case>
{
};

TEST_P(BenchSmall, JudgesTheRunByItsEndAndWhatItLeaves)
{
    const Case& c = GetParam();
    // $OUTER_HOME and $OUTER_TMP stand for the folders the runner itself is started with.
    QString script = QString::fromLatin1(c.script);
    script.replace(QStringLiteral("$OUTER_HOME"), qEnvironmentVariable("HOME"));
    script.replace(QStringLiteral("$OUTER_TMP"), QDir::tempPath());
    const RunResult r = runSmall(QStringLiteral("3"), script);
    EXPECT_EQ(r.code == 0, c.passes) << c.what << ": exit code " << r.code << "\n"
                                     << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QString::fromLatin1(c.message))) << c.what << "\n"
                                                                   << r.output.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BenchSmall,
    ::testing::Values(
        Case{"ends well in its own folders",
             "[ \"$HOME\" != \"$OUTER_HOME\" ] && [ \"$TMPDIR\" != \"$OUTER_TMP\" ] && "
             "[ -z \"$(ls -A \"$TMPDIR\")\" ] && echo finished",
             true, "finished"},
        Case{"ends well after removing what it made",
             "mkdir \"$TMPDIR/work\" && touch \"$HOME/settings.ini\" && rm -r \"$TMPDIR/work\" "
             "\"$HOME/settings.ini\"",
             true, ""},
        Case{"an exit code other than 0", "exit 3", false, "did not run to its end: exit code 3"},
        Case{"an abort", "kill -ABRT $$", false, "did not run to its end: exit code 134"},
        Case{"longer than allowed", "sleep 30", false, "did not end within 3s"},
        Case{"a file left in its home", "touch \"$HOME/settings.ini\"", false,
             "left files behind: home/settings.ini"},
        Case{"a folder left in its temp folder", "mkdir \"$TMPDIR/work\"", false,
             "left files behind: tmp/work"}),
    [](const ::testing::TestParamInfo<Case>& info) {
        return testsupport::caseName(info.param.what);
    });

TEST(BenchSmallProcesses, AProcessLeftRunningFailsTheRunAndIsEnded)
{
    const testsupport::TempDir dir;
    const QString pidFile = dir.file(QStringLiteral("pid"));
    const RunResult r = runSmall(QStringLiteral("20"),
                                 QStringLiteral("sleep 300 & echo $! > '%1'; exit 0").arg(pidFile));
    EXPECT_NE(r.code, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains(QStringLiteral("left processes running; they were ended")))
        << r.output.toStdString();
    QFile f(pidFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const qint64 pid = f.readAll().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_FALSE(runs(pid));
}

TEST(BenchSmallFolders, TheRunsFolderIsRemovedWhateverTheOutcome)
{
    // The test process's TMPDIR is its own (the test main): the runner's folder is made in it.
    const QDir tmp(QDir::tempPath());
    const auto runnerFolders = [&tmp] {
        return tmp.entryList({QStringLiteral("edk-bench-small-*")}, QDir::Dirs | QDir::Hidden);
    };
    ASSERT_TRUE(runnerFolders().isEmpty());
    for (const char* script : {"exit 0", "touch \"$HOME/x\"; exit 1", "kill -ABRT $$"}) {
        runSmall(QStringLiteral("3"), QString::fromLatin1(script));
        EXPECT_TRUE(runnerFolders().isEmpty()) << script;
    }
}

} // namespace
