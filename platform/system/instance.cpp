#include "platform/system/instance.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace sys
{

namespace
{

constexpr const char* SUFFIX = ".win";
std::atomic<int> counter{0};

// A folder that exists, is ours, is no symbolic link and admits nobody else.
bool privateFolder(const QByteArray& path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st {
    };
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

// Exclusive lock of the registration folder for the lifetime of the object.
class FolderLock
{
  public:
    explicit FolderLock(const QString& folder)
    {
        const QByteArray p = QFile::encodeName(folder + QStringLiteral("/.lock"));
        fd_ = ::open(p.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ >= 0) {
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// True while some open file description holds the write lock of the file.
bool held(int fd)
{
    struct flock fl {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0)
        return true; // cannot tell: keep it
    return fl.l_type != F_UNLCK;
}

// File names "<creation time, 20 digits>-<pid>-<n>.win": sorting by name is sorting by age.
qint64 handleOf(const QString& fileName)
{
    const QString base = fileName.left(fileName.size() - static_cast<int>(qstrlen(SUFFIX)));
    const QStringList parts = base.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return 0;
    return parts[1].toLongLong() * 100000 + parts[2].toLongLong();
}

// Reads the registrations; removes stale ones. Call under the folder lock.
std::vector<TopWindow> listLocked(const QString& folder)
{
    std::vector<TopWindow> out;
    const QStringList files = QDir(folder).entryList({QStringLiteral("*") + QLatin1String(SUFFIX)},
                                                     QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (!held(fd)) {
            ::unlink(path.constData());
            ::close(fd);
            continue;
        }
        QByteArray text;
        char buf[4096];
        ssize_t n = 0;
        while ((n = ::pread(fd, buf, sizeof buf, text.size())) > 0)
            text.append(buf, n);
        ::close(fd);
        out.push_back({handleOf(name), QString::fromUtf8(text)});
    }
    return out;
}

bool writeAll(int fd, const QByteArray& text)
{
    if (::ftruncate(fd, 0) != 0)
        return false;
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(fd, text.constData() + done, text.size() - done, done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

QString windowRegistryFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    if (!base.isEmpty() && QDir(base).exists())
        folder = base + QStringLiteral("/edk-windows");
    else
        folder = QStringLiteral("/tmp/edk-windows-") + QString::number(::getuid());
    return privateFolder(QFile::encodeName(folder)) ? folder : QString();
}

std::vector<TopWindow> topLevelWindows()
{
    const QString folder = windowRegistryFolder();
    if (folder.isEmpty())
        return {};
    FolderLock lock(folder);
    return lock.ok() ? listLocked(folder) : std::vector<TopWindow>{};
}

bool captionMatches(const QString& caption, const QStringList& texts)
{
    if (caption.isEmpty())
        return false;
    return std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
        return !t.isEmpty() && caption.contains(t, Qt::CaseSensitive);
    });
}

namespace
{

// Creates and locks a file for `caption`. Call under the folder lock.
bool createLocked(const QString& folder, const QString& caption, int* fdOut, qint64* handleOut,
                  QString* pathOut)
{
    const int n = ++counter;
    struct timespec ts {
    };
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const qint64 ns = static_cast<qint64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    const QString name =
        QStringLiteral("%1-%2-%3").arg(ns, 20, 10, QLatin1Char('0')).arg(::getpid()).arg(n) +
        QLatin1String(SUFFIX);
    const QString path = folder + QLatin1Char('/') + name;
    const QByteArray p = QFile::encodeName(path);
    const int fd = ::open(p.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    struct flock fl {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) != 0 || !writeAll(fd, caption.toUtf8())) {
        ::unlink(p.constData());
        ::close(fd);
        return false;
    }
    *fdOut = fd;
    *handleOut = handleOf(name);
    *pathOut = path;
    return true;
}

} // namespace

std::unique_ptr<MainWindowRegistration> MainWindowRegistration::add(const QString& caption)
{
    const QString folder = windowRegistryFolder();
    if (folder.isEmpty())
        return nullptr;
    FolderLock lock(folder);
    if (!lock.ok())
        return nullptr;
    std::unique_ptr<MainWindowRegistration> r(new MainWindowRegistration);
    createLocked(folder, caption, &r->fd_, &r->handle_, &r->path_);
    if (r->fd_ < 0)
        return nullptr;
    r->caption_ = caption;
    return r;
}

MainWindowRegistration::Claim MainWindowRegistration::claim(const QStringList& searchTexts,
                                                            const QString& caption,
                                                            const std::vector<qint64>& ignore)
{
    Claim result;
    const QString folder = windowRegistryFolder();
    if (folder.isEmpty()) {
        result.registryUsable = false;
        return result;
    }
    FolderLock lock(folder);
    if (!lock.ok()) {
        result.registryUsable = false;
        return result;
    }
    result.windows = listLocked(folder);
    const bool found =
        std::any_of(result.windows.begin(), result.windows.end(), [&](const TopWindow& w) {
            return std::find(ignore.begin(), ignore.end(), w.handle) == ignore.end() &&
                   captionMatches(w.caption, searchTexts);
        });
    if (!found) {
        std::unique_ptr<MainWindowRegistration> r(new MainWindowRegistration);
        createLocked(folder, caption, &r->fd_, &r->handle_, &r->path_);
        if (r->fd_ >= 0) {
            r->caption_ = caption;
            result.registered = std::move(r);
        } else {
            result.registryUsable = false;
        }
    }
    return result;
}

void MainWindowRegistration::setCaption(const QString& caption)
{
    const QString folder = windowRegistryFolder();
    if (fd_ < 0 || folder.isEmpty())
        return;
    FolderLock lock(folder);
    if (writeAll(fd_, caption.toUtf8()))
        caption_ = caption;
}

MainWindowRegistration::~MainWindowRegistration()
{
    if (fd_ < 0)
        return;
    const QString folder = windowRegistryFolder();
    {
        FolderLock lock(folder);
        ::unlink(QFile::encodeName(path_).constData());
    }
    ::close(fd_);
}

} // namespace sys
