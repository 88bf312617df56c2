#include "platform/system/desktop.h"
#include "platform/system/process.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/scripted_ui.h"

#include "support/fake_xdg_open.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace
{

TEST(ChildProcess, ExitCodesAndStartFailures)
{
    const sys::ProcessResult ok = sys::runAndWait("true", {});
    EXPECT_TRUE(ok.started);
    EXPECT_TRUE(ok.finished);
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_TRUE(ok.ok());

    const sys::ProcessResult failed = sys::runAndWait("false", {});
    EXPECT_TRUE(failed.started);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_FALSE(failed.ok());

    const sys::ProcessResult missing = sys::runAndWait("no-such-program-xyz", {"a"});
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.error.isEmpty());
}

TEST(ChildProcess, ArgumentsReachTheProgramUnchanged)
{
    testsupport::TempDir dir;
    // Names that a shell would split, expand or run.
    const QStringList names = {"with blank.txt", "semi;colon.txt", "$(id).txt", "quote\"s.txt",
                               "Prüfung ÄÖÜ.txt"};
    QStringList args;
    for (const QString& n : names)
        args << dir.file(n);
    ASSERT_TRUE(sys::runAndWait("touch", args).ok());
    for (const QString& n : names)
        EXPECT_TRUE(QFile::exists(dir.file(n))) << n.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), names.size());

    // The working folder is the one given.
    ASSERT_TRUE(sys::runAndWait("touch", {"relative.txt"}, dir.path()).ok());
    EXPECT_TRUE(QFile::exists(dir.file("relative.txt")));
}

TEST(Desktop, PathsAndLinksAreHandedOverWhole)
{
    testsupport::TempDir dir;
    testsupport::FakeXdgOpen opener(dir);
    const QString doc = dir.file("Liste mit Blank;1.pdf");

    EXPECT_TRUE(sys::openWithDesktop(doc));
    EXPECT_TRUE(sys::openWithDesktop(dir.path()));
    EXPECT_TRUE(sys::openWithDesktop("https://example.invalid/a?b=c"));
    EXPECT_TRUE(sys::openWithDesktop("www.example.invalid"));
    EXPECT_TRUE(sys::openWithDesktop("mailto:pruefung@example.invalid"));
    EXPECT_FALSE(sys::openWithDesktop("   "));
    EXPECT_EQ(opener.opened(),
              QStringList({doc, dir.path(), "https://example.invalid/a?b=c",
                           "https://www.example.invalid", "mailto:pruefung@example.invalid"}));
}

// The opener's exit status decides: no program for the type (status 3) is a failure; an opener
// still running after the wait counts as started; a missing opener is a failure.
TEST(Desktop, TheOpenersExitStatusDecides)
{
    testsupport::TempDir dir;
    const QString doc = dir.file("Starthilfe.PDF");
    {
        testsupport::FakeXdgOpen opener(dir);
        opener.exitWith("3");
        EXPECT_FALSE(sys::openWithDesktop(doc));
        opener.exitWith("wait");
        EXPECT_TRUE(sys::openWithDesktop(doc, 300));
        EXPECT_EQ(opener.opened(), QStringList({doc, doc}));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", dir.file("nothing-here").toUtf8());
    EXPECT_FALSE(sys::openWithDesktop(doc));
    qputenv("PATH", path);
}

// An opener whose lookup outlasts the wait counts as started; when it then ends without a
// program, the caller hears of it. Every opener runs in a session of its own, so that a
// terminal program it picks cannot take over the console of this program.
TEST(Desktop, AnOpenerFailingAfterTheWaitIsReportedWhenItEnds)
{
    testsupport::TempDir dir;
    const QString doc = dir.file("ListeGruppen.CSV");
    testsupport::FakeXdgOpen opener(dir);
    opener.exitWith("wait 4");
    int late = 0;
    EXPECT_TRUE(sys::openWithDesktop(doc, 300, [&late] { ++late; }));
    EXPECT_EQ(late, 0);
    opener.release();
    EXPECT_TRUE(QTest::qWaitFor([&late] { return late > 0; }));
    EXPECT_EQ(late, 1);
    EXPECT_EQ(opener.sessions(), QStringList{"own"});
}

TEST(SystemInfo, UserMemoryAndVersion)
{
    EXPECT_FALSE(sys::networkUserName().isEmpty());
    const qint64 total = sys::totalMemoryBytes();
    const qint64 free = sys::freeMemoryBytes();
    EXPECT_GT(total, 0);
    EXPECT_GT(free, 0);
    EXPECT_LE(free, total);
    EXPECT_FALSE(sys::osVersionText().isEmpty());
}

TEST(SystemInfo, ToneGoesThroughTheUserInterface)
{
    ui::ScopedUi ui;
    sys::tone(1000, 111);
    ASSERT_EQ(ui->tones.size(), 1u);
    EXPECT_EQ(ui->tones[0], std::make_pair(1000, 111));
}

} // namespace
