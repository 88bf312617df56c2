#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

void isolateHome()
{
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/edk-test-home-XXXXXX"));
    const QByteArray h = home.path().toLocal8Bit();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_CONFIG_DIRS", h + "/etc-xdg");
    qputenv("XDG_RUNTIME_DIR", h + "/run");
    for (const char* sub : {"/run", "/tmp"}) {
        QDir().mkpath(home.path() + QLatin1String(sub));
        QFile::setPermissions(home.path() + QLatin1String(sub),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Every later temporary folder (TempDir, QDir::tempPath(), the programs' temp search)
    // lies inside the private home.
    qputenv("TMPDIR", h + "/tmp");
    QStandardPaths::setTestModeEnabled(false);
}

namespace
{
// The folder that temporary folders on a memory file system go in.
QString memoryFolder()
{
    constexpr const char* kShm = "/dev/shm";
    struct statfs fs {
    };
    if (::statfs(kShm, &fs) == 0 && fs.f_type == TMPFS_MAGIC && ::access(kShm, W_OK | X_OK) == 0)
        return QString::fromLatin1(kShm);
    return QDir::tempPath();
}
} // namespace

TempDir::TempDir(Where where)
    : dir_((where == Where::Memory ? memoryFolder() : QDir::tempPath()) +
           QStringLiteral("/edk-test-XXXXXX"))
{
}

int runProgram(const QString& program, const QStringList& args, QString* out, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -2;
    }
    if (out)
        *out = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
}

bool startUnderVirtualX(QProcess& run, const TempDir& home, const QString& program,
                        const QStringList& args, const QProcessEnvironment& extra)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        return false;
    const QString runtime = home.file(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("HOME"), home.path());
    for (const char* name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_DIRS"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString tmp = home.file(QStringLiteral("tmp"));
    QDir().mkpath(tmp);
    QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("TMPDIR"), tmp);
    for (const QString& key : extra.keys())
        env.insert(key, extra.value(key));
    run.setProcessEnvironment(env);
    // A process group of its own, so that EndsProcessGroup reaches the X server and the programs.
    run.setChildProcessModifier([] { ::setpgid(0, 0); });
    const QString serverNumber = QString::number(100 + QRandomGenerator::global()->bounded(5000));
    // -noreset: by default the server resets when its last client leaves, and a program
    // started right after another one ended can find no display during that reset.
    run.start(xvfb, QStringList{QStringLiteral("-a"), QStringLiteral("-n"), serverNumber,
                                QStringLiteral("-f"), home.file(QStringLiteral(".Xauthority")),
                                QStringLiteral("-s"),
                                QStringLiteral("-noreset -screen 0 1280x900x24"), program} +
                        args);
    return true;
}

namespace
{

// Whether a process of `group` still runs (one that has ended and waits to be collected as a
// zombie does not count).
bool groupRuns(pid_t group)
{
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : pids) {
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid pgrp ...": the fields after the name's closing bracket
        const QByteArray line = stat.readAll();
        const QList<QByteArray> f = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (f.size() > 2 && f[2].toLongLong() == group && f[0] != "Z" && f[0] != "X")
            return true;
    }
    return false;
}

} // namespace

EndsProcessGroup::~EndsProcessGroup()
{
    if (group_ <= 0)
        return;
    const auto group = static_cast<pid_t>(group_);
    if (::kill(-group, SIGTERM) != 0)
        return; // nothing of the group is left
    run_.waitForFinished(3000);
    // The X server removes its lock file and socket in the shared /tmp on SIGTERM: it gets the
    // time to do so before anything left is killed.
    for (int i = 0; i < 120 && groupRuns(group); ++i)
        ::usleep(25000);
    ::kill(-group, SIGKILL);
    run_.waitForFinished(3000);
    // A killed process may be scheduled late on a busy machine: wait until the whole group has
    // really ended, not only its leader.
    for (int i = 0; i < 200 && groupRuns(group); ++i)
        ::usleep(25000);
}

EndsChild::~EndsChild()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : fds_)
        ::close(fd);
}

QString systemPython()
{
    return QStringLiteral("/usr/bin/python3");
}

PipeWatchdog::PipeWatchdog(std::string path, int afterMs) : path_(std::move(path))
{
    thread_ = std::thread([this, afterMs] {
        const auto start = std::chrono::steady_clock::now();
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(afterMs))
                continue;
            fired_ = true;
            struct stat st {
            };
            if (::lstat(path_.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode))
                continue;
            for (const int end : {O_WRONLY, O_RDONLY})
                if (const int fd = ::open(path_.c_str(), end | O_NONBLOCK | O_CLOEXEC); fd >= 0)
                    ::close(fd);
        }
    });
}

PipeWatchdog::~PipeWatchdog()
{
    stop_ = true;
    thread_.join();
}

} // namespace testsupport
