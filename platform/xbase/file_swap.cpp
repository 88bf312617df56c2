// The swap record (see file_swap.h).
#include "platform/xbase/file_swap.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace xbase
{

namespace
{

constexpr LockRange kRecordLock{0, 1};

// Names in the record's own folder are kept as bare names, so that the record holds on every
// workstation whatever path the share is mounted under.
std::string relative(const fs::path& folder, const std::string& p)
{
    const fs::path path(p);
    return path.parent_path() == folder ? path.filename().string() : p;
}

std::string resolve(const fs::path& folder, const std::string& name)
{
    const fs::path p(name);
    return p.is_absolute() ? name : (folder / p).string();
}

std::string encode(SwapRecord::Stage stage, const fs::path& folder,
                   const std::vector<SwapPair>& pairs)
{
    std::string out(1, char(stage));
    out += '\n';
    for (const auto& p : pairs)
        out += std::string(p.existed ? "1" : "0") + '\t' + relative(folder, p.target) + '\t' +
               relative(folder, p.temp) + '\t' + relative(folder, p.backup) + '\n';
    return out;
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool present(const std::string& p)
{
    struct stat st {
    };
    return ::lstat(p.c_str(), &st) == 0;
}

bool removeAll(const std::string& p, std::string& why)
{
    std::error_code ec;
    fs::remove_all(p, ec);
    if (ec && present(p)) {
        why = p + ": " + ec.message();
        return false;
    }
    return true;
}

bool moveTo(const std::string& from, const std::string& to, std::string& why)
{
    if (failAt("swap.recover") || ::rename(from.c_str(), to.c_str()) != 0) {
        why = from + " -> " + to + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Puts the old file of one pair back under its name; removes the new one.
bool undoPair(const SwapPair& p, SwapRecovery& out, std::string& why)
{
    if (present(p.backup)) {
        if (sameFile(p.backup, p.target)) {
            // Only the second name was made: the old file still stands under its own.
            if (::unlink(p.backup.c_str()) != 0 && present(p.backup)) {
                why = p.backup + ": " + std::strerror(errno);
                return false;
            }
        } else {
            // A folder cannot be renamed over another: the new one goes back to its temporary
            // name first and is removed below.
            if (fs::is_directory(p.target) && !present(p.temp) && !moveTo(p.target, p.temp, why))
                return false;
            if (!moveTo(p.backup, p.target, why))
                return false;
            out.restored.emplace_back(p.target, p.backup);
        }
    } else if (!p.existed && !present(p.temp) && present(p.target)) {
        // A file the run added is taken away again.
        if (!removeAll(p.target, why))
            return false;
    }
    return removeAll(p.temp, why);
}

} // namespace

SwapRecord::~SwapRecord()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::string SwapRecord::pathFor(const std::string& file)
{
    fs::path p(file);
    while (!p.empty() && !p.has_filename())
        p = p.parent_path();
    return (p.parent_path() / ("~SW_" + p.filename().string())).string();
}

bool SwapRecord::create(const std::string& file, Error& err)
{
    path_ = pathFor(file);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        const int e = errno;
        err.set(ErrorCode::WriteFailed,
                e == EEXIST
                    ? "Ein abgebrochener Lauf an " + file + " ist noch nicht rückgängig gemacht (" +
                          path_ + ")."
                    : "Die Datei " + path_ + " kann nicht angelegt werden: " + std::strerror(e));
        return false;
    }
    if (!ofdLock(fd_, kRecordLock, LockKind::Write, false)) {
        ::close(fd_);
        fd_ = -1;
        err.set(ErrorCode::AccessDenied, "Die Datei " + path_ + " ist gesperrt.");
        return false;
    }
    return true;
}

bool SwapRecord::write(Stage stage, const std::vector<SwapPair>& pairs, Error& err)
{
    const std::string text = encode(stage, fs::path(path_).parent_path(), pairs);
    // The whole text at once, then cut to its length: a record cut off while being written keeps
    // its stage byte and its complete lines.
    if (failAt("swap.record") ||
        io::pwrite(fd_, text.data(), text.size(), 0) != ssize_t(text.size()) ||
        io::ftruncate(fd_, off_t(text.size())) != 0 || io::fsync(fd_) != 0) {
        err.set(ErrorCode::WriteFailed,
                "Die Datei " + path_ + " kann nicht geschrieben werden: " + std::strerror(errno));
        return false;
    }
    return true;
}

void SwapRecord::remove()
{
    if (fd_ < 0)
        return;
    ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
}

bool swapPending(const std::string& file)
{
    return present(SwapRecord::pathFor(file));
}

SwapRecovery recoverSwap(const std::string& file)
{
    SwapRecovery out;
    const std::string path = SwapRecord::pathFor(file);
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            out.kind = SwapRecovery::Kind::Failed;
            out.message =
                "Die Datei " + path + " kann nicht geöffnet werden: " + std::strerror(errno);
        }
        return out;
    }
    struct CloseFd {
        int fd;
        ~CloseFd() { ::close(fd); }
    } closer{fd};
    if (!ofdLock(fd, kRecordLock, LockKind::Write, false)) {
        out.kind = SwapRecovery::Kind::Busy;
        return out;
    }
    std::string text;
    char buf[4096];
    for (off_t at = 0;;) {
        const ssize_t n = io::pread(fd, buf, sizeof buf, at);
        if (n < 0) {
            out.kind = SwapRecovery::Kind::Failed;
            out.message = "Die Datei " + path + " kann nicht gelesen werden.";
            return out;
        }
        if (n == 0)
            break;
        text.append(buf, size_t(n));
        at += n;
    }
    const fs::path folder = fs::path(path).parent_path();
    std::vector<SwapPair> pairs;
    size_t pos = text.find('\n');
    while (pos != std::string::npos) {
        const size_t end = text.find('\n', pos + 1);
        if (end == std::string::npos)
            break; // a line cut off while being written
        const std::string line = text.substr(pos + 1, end - pos - 1);
        pos = end;
        std::vector<std::string> cols;
        size_t s = 0;
        for (size_t t; (t = line.find('\t', s)) != std::string::npos; s = t + 1)
            cols.push_back(line.substr(s, t - s));
        cols.push_back(line.substr(s));
        if (cols.size() != 4 || cols[1].empty() || cols[2].empty() || cols[3].empty())
            continue;
        pairs.push_back({resolve(folder, cols[1]), resolve(folder, cols[2]),
                         resolve(folder, cols[3]), cols[0] == "1"});
    }
    std::string why;
    bool ok = true;
    const char stage = text.empty() ? 'B' : text[0];
    if (stage == char(SwapRecord::Stage::Done)) {
        for (const auto& p : pairs)
            ok = ok && removeAll(p.backup, why) && removeAll(p.temp, why);
        out.kind = SwapRecovery::Kind::Finished;
    } else if (stage == char(SwapRecord::Stage::Swapping)) {
        for (const auto& p : pairs)
            ok = ok && undoPair(p, out, why);
        out.kind = SwapRecovery::Kind::Undone;
    } else {
        // Building (or a record cut off before its first byte): only temporary files exist.
        for (const auto& p : pairs)
            ok = ok && removeAll(p.temp, why);
        out.kind = SwapRecovery::Kind::Undone;
    }
    if (!ok) {
        out.kind = SwapRecovery::Kind::Failed;
        out.message =
            "Ein abgebrochener Lauf an " + file + " kann nicht rückgängig gemacht werden: " + why;
        return out;
    }
    ::unlink(path.c_str());
    return out;
}

} // namespace xbase
