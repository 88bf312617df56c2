// Tests that need a second and a third user on the machine: a child process drops to another
// user and group with setresgid/setresuid (no account needs to exist), and the folders from the
// test's private home down to a data folder are opened for it to pass through. Only for a test
// run as root; the tests skip with a reason otherwise.
#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport
{

// Two users that no account on a test machine uses (the first is "nobody").
inline constexpr uid_t kFirstOtherUser = 65534;
inline constexpr uid_t kSecondOtherUser = 64999;

inline bool runsAsRoot()
{
    return ::geteuid() == 0;
}

// Sets the process's umask for as long as it lives (the user's own, e.g. a restrictive 077);
// the one before comes back at its end.
struct Umask {
    explicit Umask(mode_t m) : saved(::umask(m)) {}
    ~Umask() { ::umask(saved); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    mode_t saved;
};

// A group that no account on a test machine uses, for users who share a data folder by it.
inline constexpr gid_t kSharedGroup = 64998;

// Runs `body` in a child process as user and group `id`, member of `groups` besides; true when
// it ended with status 0. The child ends with _exit: nothing of the test process runs in it
// after `body`.
inline bool asUser(uid_t id, const std::function<bool()>& body,
                   const std::vector<gid_t>& groups = {})
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        const gid_t g = gid_t(id);
        const bool dropped = ::setgroups(groups.size(), groups.data()) == 0 &&
                             ::setresgid(g, g, g) == 0 && ::setresuid(id, id, id) == 0;
        ::_exit(dropped && body() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes this process act as user and group `id` (its effective ids), member of `groups` when
// they are given, for as long as it lives, so that what it opens meets the rights of an ordinary
// user; root's effective ids and groups come back at its end. For a window or run driven in the
// test process itself, which a child could not drive.
class ActingAs
{
  public:
    explicit ActingAs(uid_t id, const std::vector<gid_t>& groups = {})
        : saved_(std::size_t(std::max(0, ::getgroups(0, nullptr))))
    {
        saved_.resize(std::size_t(std::max(0, ::getgroups(int(saved_.size()), saved_.data()))));
        ok_ = (groups.empty() || ::setgroups(groups.size(), groups.data()) == 0) &&
              ::setresgid(gid_t(-1), gid_t(id), gid_t(-1)) == 0 &&
              ::setresuid(uid_t(-1), id, uid_t(-1)) == 0;
        withGroups_ = !groups.empty();
    }
    ~ActingAs()
    {
        (void)::setresuid(uid_t(-1), 0, uid_t(-1));
        (void)::setresgid(gid_t(-1), 0, gid_t(-1));
        if (withGroups_)
            (void)::setgroups(saved_.size(), saved_.data());
    }
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
    bool ok() const { return ok_; }

  private:
    std::vector<gid_t> saved_;
    bool ok_ = false;
    bool withGroups_ = false;
};

// Lets every user pass through the folders from the test's private home (HOME) down to
// `folder`, for as long as it lives; their modes come back at its end.
class PassableFor
{
  public:
    explicit PassableFor(const QString& folder)
    {
        const QString home = QDir(QString::fromLocal8Bit(qgetenv("HOME"))).absolutePath();
        QString p = QDir(folder).absolutePath();
        while (p.startsWith(home)) {
            struct stat st {
            };
            const QByteArray path = QFile::encodeName(p);
            if (::stat(path.constData(), &st) == 0) {
                saved_.emplace_back(path.toStdString(), st.st_mode & 07777);
                ::chmod(path.constData(), (st.st_mode & 07777) | 0011);
            }
            if (p == home)
                break;
            p = QFileInfo(p).absolutePath();
        }
    }
    ~PassableFor()
    {
        for (const auto& [path, mode] : saved_)
            ::chmod(path.c_str(), mode);
    }
    PassableFor(const PassableFor&) = delete;
    PassableFor& operator=(const PassableFor&) = delete;

  private:
    std::vector<std::pair<std::string, mode_t>> saved_;
};

// The protected set-up of a data folder: the folder root's and the shared group's with the setgid
// and the sticky bit, each file in it owned by `ownerOf(its name)` (the first other user, the
// administrator, unless told) and the group, read and write for both. False when a step failed.
inline bool protectedSetUp(
    const QString& folder, const std::function<uid_t(const QString&)>& ownerOf =
                               [](const QString&) { return kFirstOtherUser; })
{
    if (::chown(QFile::encodeName(folder).constData(), 0, kSharedGroup) != 0 ||
        ::chmod(QFile::encodeName(folder).constData(), 03770) != 0)
        return false;
    for (const QString& f : QDir(folder).entryList(QDir::Files)) {
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(f));
        if (::chown(path.constData(), ownerOf(f), kSharedGroup) != 0 ||
            ::chmod(path.constData(), 0660) != 0)
            return false;
    }
    return true;
}

// `path` and everything below it that does not carry `group` with the group's read and write
// bits (and for a folder the setgid bit and the group's search bit), each with its mode and
// group: what a member of a shared data folder's group could not write or replace.
inline QStringList notTheGroups(const QString& path, gid_t group)
{
    QStringList out, all{path};
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    for (const QString& p : all) {
        struct stat st {
        };
        if (::lstat(QFile::encodeName(p).constData(), &st) != 0) {
            out << p + QStringLiteral(" (missing)");
            continue;
        }
        const mode_t want = S_ISDIR(st.st_mode) ? (S_ISGID | 0070) : 0060;
        if (st.st_gid != group || (st.st_mode & want) != want)
            out << QStringLiteral("%1 %2 %3").arg(p).arg(st.st_mode & 07777, 4, 8).arg(st.st_gid);
    }
    return out;
}

} // namespace testsupport
