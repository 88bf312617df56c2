// A start whose candidate table cannot be used, in the real program with the real Qt message
// boxes: examdesk is started offscreen on a private home (settings, temp folder, runtime folder
// of its own) on a data path laid down by the program's own code and then damaged. Whatever the
// cause, and also in a review run that pictures the start, its box stays up until the user
// answers it: the process is still there seconds later, and is ended by the test. The same start on
// the undamaged data path runs through to the main window and ends, so that no other box can be
// what keeps a damaged start alive.
#include "common/foundation/RunContext.h"
#include "common/tables/Datenpfad.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

QString examdesk()
{
    return QDir(QCoreApplication::applicationDirPath())
        .filePath(QStringLiteral("../examdesk/examdesk"));
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The block size of a FoxPro memo file lies big-endian in bytes 6 and 7 of its header.
void setMemoBlockSize(const QString& fpt, quint16 size)
{
    QFile f(fpt);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << fpt.toStdString();
    ASSERT_TRUE(f.seek(6));
    const char bytes[2] = {char(size >> 8), char(size & 0xff)};
    f.write(bytes, 2);
}

// One start of examdesk, offscreen, on the private home `home`; ended when it goes out of scope.
class Start
{
  public:
    Start(const testsupport::TempDir& home, const QProcessEnvironment& extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                 "XDG_CONFIG_DIRS", "EDK_SCREENSHOT", "EDK_CLOSE_WHEN_SHOWN"})
            env.remove(QString::fromLatin1(name));
        for (const char* sub : {"runtime", "tmp"}) {
            const QString folder = home.file(QString::fromLatin1(sub));
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.file(QStringLiteral("runtime")));
        env.insert(QStringLiteral("TMPDIR"), home.file(QStringLiteral("tmp")));
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(examdesk(), {});
        process.waitForStarted(10000);
    }
    ~Start()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    QProcess process;
};

} // namespace

TEST(UnusableTableRealBox, TheBoxOfEveryCauseStaysUpUntilTheUserAnswers)
{
    if (!QFileInfo::exists(examdesk()))
        GTEST_SKIP() << "examdesk not built";

    struct Cause {
        const char* label;
        std::function<void(const QString& data)> damage;
    };
    const Cause causes[] = {
        {"memo file deleted", [](const QString& d) { QFile::remove(d + "PRUEFUNG.FPT"); }},
        {"memo block size 0", [](const QString& d) { setMemoBlockSize(d + "PRUEFUNG.FPT", 0); }},
        {"swap record naming ..",
         [](const QString& d) {
             write(d + "~SW_PRUEFUNG.DBF", "S\n1\tPRUEFUNG.DBF\t..\t~PK1_0_0.BAK\n");
         }},
        {"swap record that is a link",
         [](const QString& d) {
             write(d + "Temp/record.txt", "B\n");
             QFile::link(d + "Temp/record.txt", d + "~SW_PRUEFUNG.DBF");
         }},
        {"damaged swap record", [](const QString& d) { write(d + "~SW_PRUEFUNG.DBF", "X\n"); }},
        {"candidate table of length 0", [](const QString& d) { write(d + "PRUEFUNG.DBF", ""); }},
        {"candidate table a folder",
         [](const QString& d) {
             QFile::remove(d + "PRUEFUNG.DBF");
             QDir().mkpath(d + "PRUEFUNG.DBF");
         }},
        {"candidate table unreadable",
         [](const QString& d) {
             // Root reads it all the same: then the table opens and the start goes on.
             if (::geteuid() != 0)
                 QFile::setPermissions(d + "PRUEFUNG.DBF", QFile::WriteOwner);
         }},
    };

    // The undamaged data path first; then every cause on a data path of its own, each started
    // plainly and as a review run that pictures the start (its hook closes the start hints and
    // must leave every other box to the user), all at once.
    std::vector<std::unique_ptr<testsupport::TempDir>> homes;
    std::vector<std::unique_ptr<Start>> starts;
    std::vector<std::string> labels;
    for (int i = -1; i < int(std::size(causes)); ++i) {
        const char* label = i < 0 ? "undamaged" : causes[i].label;
        SCOPED_TRACE(label);
        if (i >= 0 && ::geteuid() == 0 && QByteArray(label) == "candidate table unreadable")
            continue;
        const testsupport::TempDir& home = *homes.emplace_back(new testsupport::TempDir);
        const QString data = home.file(QStringLiteral("DATEN/"));
        ASSERT_TRUE(tables::DATENPFADANLEGEN(testsupport::context(), nullptr, data));
        QDir().mkpath(data + QStringLiteral("Temp"));
        const QString config = home.file(QStringLiteral(".config/KARNO/"));
        QDir().mkpath(config);
        write(config + QStringLiteral("Torvex.ini"),
              "[INIFolder]\nUserPath=" + data.toUtf8() + "\nStartInfo=FALSE\nUpdateInfo=FALSE\n");
        if (i < 0) {
            QProcessEnvironment extra;
            extra.insert(QStringLiteral("EDK_CLOSE_WHEN_SHOWN"), QStringLiteral("1"));
            Start start(home, extra);
            ASSERT_EQ(start.process.state(), QProcess::Running);
            ASSERT_TRUE(start.process.waitForFinished(60000))
                << "the undamaged start did not end by itself: a box keeps it";
            EXPECT_EQ(start.process.exitCode(), 0) << start.process.readAll().toStdString();
            continue;
        }
        causes[i].damage(data);
        for (const bool review : {false, true}) {
            QProcessEnvironment env;
            if (review)
                env.insert(QStringLiteral("EDK_SCREENSHOT"), home.file(QStringLiteral("shot.png")));
            starts.emplace_back(new Start(home, env));
            labels.push_back(std::string(label) + (review ? ", review run" : ", plain run"));
        }
    }
    // Long enough for a start that ends by itself to be over: each start is still there.
    QThread::sleep(6);
    for (size_t k = 0; k < starts.size(); ++k) {
        QProcess& p = starts[k]->process;
        EXPECT_FALSE(p.waitForFinished(10)) << labels[k] << ": ended with status " << p.exitCode()
                                            << ": " << p.readAll().toStdString();
    }
    // Every start is ended before its home goes.
    starts.clear();
}
