#include "platform/system/desktop.h"
#include "platform/system/process.h"
#include "platform/system/sysinfo.h"
#include "platform/ui/scripted_ui.h"

#include "support/temp_env.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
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

class UrlRecorder : public QObject
{
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls.append(url); }
};

TEST(Desktop, PathsAndLinksAreHandedOverWhole)
{
    UrlRecorder rec;
    for (const char* scheme : {"file", "https", "mailto"})
        QDesktopServices::setUrlHandler(scheme, &rec, "open");
    testsupport::TempDir dir;
    const QString doc = dir.file("Liste mit Blank;1.pdf");

    EXPECT_TRUE(sys::openWithDesktop(doc));
    EXPECT_TRUE(sys::openWithDesktop(dir.path()));
    EXPECT_TRUE(sys::openWithDesktop("https://example.invalid/a?b=c"));
    EXPECT_TRUE(sys::openWithDesktop("www.example.invalid"));
    EXPECT_TRUE(sys::openWithDesktop("mailto:pruefung@example.invalid"));
    EXPECT_FALSE(sys::openWithDesktop("   "));
    for (const char* scheme : {"file", "https", "mailto"})
        QDesktopServices::unsetUrlHandler(scheme);

    ASSERT_EQ(rec.urls.size(), 5);
    EXPECT_EQ(rec.urls[0].toLocalFile(), doc);
    EXPECT_EQ(rec.urls[1].toLocalFile(), dir.path());
    EXPECT_EQ(rec.urls[2].toString(), "https://example.invalid/a?b=c");
    EXPECT_EQ(rec.urls[3].toString(), "https://www.example.invalid");
    EXPECT_EQ(rec.urls[4].scheme(), "mailto");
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

#include "system_services_test.moc"
