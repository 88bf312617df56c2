// Files made in a shared data path (see data_file.h).
#include "platform/xbase/data_file.h"
#include "platform/xbase/io_count.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace xbase
{

void giveModeOf(int fd, const std::string& belongsTo, const std::string& folder)
{
    struct stat model {
    };
    mode_t mode = 0;
    struct stat self {
    };
    // A file made for itself (a new table) goes by its folder.
    const bool itself = ::fstat(fd, &self) == 0 && ::stat(belongsTo.c_str(), &model) == 0 &&
                        model.st_dev == self.st_dev && model.st_ino == self.st_ino;
    if (!itself && ::stat(belongsTo.c_str(), &model) == 0 && S_ISREG(model.st_mode)) {
        mode = model.st_mode & 0666;
    } else {
        if (::stat(folder.empty() ? "." : folder.c_str(), &model) != 0)
            return; // stays as made
        // Whoever may write the folder may read and write the file.
        mode = ((model.st_mode & S_IWGRP) ? 0060 : 0) | ((model.st_mode & S_IWOTH) ? 0006 : 0);
    }
    const int saved = errno;
    // The owner keeps reading and writing what he made.
    mode |= 0600;
    // A group this user cannot give: the group the file got has no more rights than everyone.
    if (::fchown(fd, uid_t(-1), model.st_gid) != 0)
        mode = (mode & 0606) | ((mode & 0006) << 3);
    (void)::fchmod(fd, mode);
    errno = saved;
}

std::string folderOf(const std::filesystem::path& file)
{
    return file.parent_path().empty() ? std::string(".") : file.parent_path().string();
}

void giveModeOfPath(const std::string& path, const std::string& belongsTo,
                    const std::string& folder)
{
    const int saved = errno;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat self {
    };
    if (fd < 0 || ::fstat(fd, &self) != 0) {
        if (fd >= 0)
            ::close(fd);
        errno = saved;
        return;
    }
    const std::string home =
        folder.empty() ? std::filesystem::path(path).parent_path().string() : folder;
    if (S_ISREG(self.st_mode)) {
        giveModeOf(fd, belongsTo, home);
    } else if (S_ISDIR(self.st_mode)) {
        struct stat model {
        };
        // A folder made for itself goes by the folder it is made in.
        const bool other = ::stat(belongsTo.c_str(), &model) == 0 && S_ISDIR(model.st_mode) &&
                           (model.st_dev != self.st_dev || model.st_ino != self.st_ino);
        if (other || ::stat(home.empty() ? "." : home.c_str(), &model) == 0) {
            // A folder that takes the place of another keeps every bit of it; one made in a
            // folder takes its rights and its setgid bit (so that what is made below it keeps
            // the group), never the sticky bit, which protects the files of the folder it is on
            // alone.
            mode_t mode = (model.st_mode & (other ? 07777 : 02777)) | 0700;
            // Without the group, its bits are no more than everyone's.
            if (::fchown(fd, uid_t(-1), model.st_gid) != 0)
                mode = (mode & 07707) | ((mode & 0007) << 3);
            (void)::fchmod(fd, mode);
        }
    }
    ::close(fd);
    errno = saved;
}

namespace
{
// Keeps `fd` (opened without waiting) when it is a regular file, and lets it block again.
int regularOnly(int fd)
{
    if (fd < 0) {
        if (errno == EISDIR)
            errno = kNotRegularFile;
        return -1;
    }
    struct stat st {
    };
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int e = known ? kNotRegularFile : errno;
        ::close(fd);
        errno = e;
        return -1;
    }
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0 && (fl & O_NONBLOCK) != 0)
        (void)::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

// Whether `flags` write the file (or cut it): such an open never follows a link.
bool writes(int flags)
{
    return (flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC) != 0;
}

// An open refused by O_NOFOLLOW at a link is told as kLinkedFile.
int linkRefused(int fd, const std::string& path)
{
    struct stat st {
    };
    if (fd < 0 && (errno == ELOOP || errno == EMLINK) && ::lstat(path.c_str(), &st) == 0 &&
        S_ISLNK(st.st_mode)) {
        // A link to what is no regular file (a pipe, a device) is told as such.
        struct stat target {
        };
        const bool special = ::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode);
        errno = special ? kNotRegularFile : kLinkedFile;
    }
    return fd;
}
} // namespace

int openDataFile(const std::string& path, int flags)
{
    if (writes(flags))
        flags |= O_NOFOLLOW;
    const int fd =
        linkRefused(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), path);
    if (fd < 0 && errno == kLinkedFile)
        if (const std::string alias = caseAlias(path); !alias.empty())
            return regularOnly(linkRefused(
                ::open(alias.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC), path));
    return regularOnly(fd);
}

bool stillNamed(int fd, const std::string& path)
{
    struct stat open {
    }, named{};
    return io::fstat(fd, &open) == 0 && open.st_nlink > 0 && ::stat(path.c_str(), &named) == 0 &&
           named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

std::string caseAlias(const std::string& path)
{
    const std::string target = linkTarget(path);
    const std::string own = std::filesystem::path(path).filename().string();
    if (target.empty() || target == own || target.find('/') != std::string::npos ||
        target.size() != own.size() ||
        !std::equal(target.begin(), target.end(), own.begin(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) ==
                   std::tolower(static_cast<unsigned char>(b));
        }))
        return {};
    return (std::filesystem::path(path).parent_path() / target).string();
}

std::string linkTarget(const std::string& path)
{
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(n > 0 ? size_t(n) : 0);
    return target;
}

std::string linkChainEnd(const std::string& path)
{
    // Each link of the chain, followed by hand to where it ends: a file, a name that does not
    // stand, or links that name each other in a circle. A short chain is told link by link, a
    // long one by its length and its end; one longer than the system follows says so in the
    // system's words.
    constexpr size_t kNamed = 4;     // links told one by one
    constexpr size_t kWalked = 4096; // a chain is followed this far by hand
    std::vector<std::string> seen{std::filesystem::path(path).lexically_normal().string()};
    std::string at = path;
    std::string said;
    for (;;) {
        const std::string target = linkTarget(at);
        if (target.empty())
            break;
        const std::filesystem::path next = std::filesystem::path(target).is_absolute()
                                               ? std::filesystem::path(target)
                                               : std::filesystem::path(at).parent_path() / target;
        const std::string name = next.lexically_normal().string();
        if (seen.size() > 1 && seen.size() <= kNamed)
            said += ", diese wieder auf " + target;
        if (std::find(seen.begin(), seen.end(), name) != seen.end())
            return said + " (die Verknüpfungen verweisen im Kreis aufeinander und enden nirgends)";
        seen.push_back(name);
        at = name;
        if (seen.size() > kWalked)
            return said + " (eine Kette von mehr als " + std::to_string(kWalked) +
                   " Verknüpfungen)";
    }
    const size_t links = seen.size() - 1;
    struct stat end {
    };
    const bool ends = ::lstat(at.c_str(), &end) == 0;
    if (links > kNamed)
        said += ", … (eine Kette von " + std::to_string(links) + " Verknüpfungen, die bei " + at +
                (ends ? " endet)" : " endet, das es nicht gibt)");
    else if (!ends && links > 0)
        said += " (" + at + " gibt es nicht)";
    struct stat st {
    };
    if (links > 1 && ends && ::stat(path.c_str(), &st) != 0 && errno == ELOOP)
        said += "; so vielen Verknüpfungen folgt das System nicht: " +
                std::string(std::strerror(ELOOP));
    return said;
}

std::string errorText(int errnoValue, const std::string& path)
{
    if (errnoValue == kNotRegularFile)
        return "sie ist keine gewöhnliche Datei (eine Pipe, ein Gerät oder ein Ordner)";
    if (errnoValue == kLinkedFile) {
        const int saved = errno;
        const std::string target = path.empty() ? std::string() : linkTarget(path);
        const std::string further = path.empty() ? std::string() : linkChainEnd(path);
        errno = saved;
        return "sie ist eine Verknüpfung" + (target.empty() ? std::string() : " auf " + target) +
               further +
               "; eine Verknüpfung im Datenpfad wird nur gelesen, nie geschrieben, neu aufgebaut "
               "oder repariert. Ersetzen Sie sie durch die Datei selbst oder entfernen Sie sie";
    }
    return std::strerror(errnoValue);
}

namespace
{
// Makes or opens `path` without following a link at its name. A link there that is the file's
// second spelling (caseAlias) is followed once when `followAlias` says so: the file it names is
// made or opened the same way, and a link at that name (a chain, or two spellings naming each
// other) is refused as a link, never followed further.
int createAt(const std::string& path, int flags, const std::string& belongsTo, bool followAlias)
{
    // Made closed to everyone else, then opened to those the file belongs to: nobody outside
    // them sees it in between.
    struct stat before {
    };
    const bool existed = (flags & O_EXCL) == 0 && ::lstat(path.c_str(), &before) == 0;
    const int made = linkRefused(
        ::open(path.c_str(), flags | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600), path);
    if (made < 0 && errno == kLinkedFile && followAlias)
        if (const std::string alias = caseAlias(path); !alias.empty()) {
            const int fd = createAt(alias, flags, belongsTo == path ? alias : belongsTo, false);
            // Whatever stands at the second spelling, the name asked for is the link.
            if (fd < 0 && errno == kNotRegularFile)
                errno = kLinkedFile;
            return fd;
        }
    const int fd = regularOnly(made);
    if (fd >= 0 && !existed)
        giveModeOf(fd, belongsTo, std::filesystem::path(path).parent_path().string());
    return fd;
}
} // namespace

int createDataFile(const std::string& path, int flags, const std::string& belongsTo)
{
    return createAt(path, flags, belongsTo, true);
}

} // namespace xbase
