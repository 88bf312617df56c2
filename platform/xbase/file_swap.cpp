// The swap record (see file_swap.h).
#include "platform/xbase/file_swap.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/file_swap_internal.h"
#include "platform/xbase/file_swap_names.h"

#include "platform/xbase/data_file.h"
#include "platform/xbase/dbf_format.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace xbase
{

using namespace detail;

namespace detail
{

// `file` without separators at its end: its last part is the name a record is named after.
fs::path withoutEndSeparators(const std::string& file)
{
    fs::path p(file);
    while (!p.empty() && !p.has_filename())
        p = p.parent_path();
    return p;
}

std::string subjectNameOf(const std::string& file)
{
    return withoutEndSeparators(file).filename().string();
}

void setDamaged(SwapRecordContents& out, const std::string& path, const std::string& why)
{
    out.state = SwapRecordContents::State::Damaged;
    out.pairs.clear();
    out.message = "Die Datei " + path + " ist beschädigt: " + why + ". Es wurde nichts verändert.";
}

void setUnreadable(SwapRecordContents& out, const std::string& path, const std::string& what, int e)
{
    out.state = SwapRecordContents::State::Unreadable;
    out.pairs.clear();
    out.message = "Die Datei " + path + " kann nicht " + what + " werden: " + std::strerror(e);
    if (Error::refusedForRights(e))
        out.deniedFile = path;
}

void setTooLarge(SwapRecordContents& out, const std::string& path)
{
    setDamaged(out, path,
               "sie ist größer als " + std::to_string(kSwapRecordMaxBytes / 1024) + " KB");
}

// Opens the record at `path` for `access` without following a link (and without waiting on a
// pipe); -1 with `out` telling why, Missing when there is none.
int openRecord(const std::string& path, int access, SwapRecordContents& out)
{
    const int fd = ::open(path.c_str(), access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        return fd;
    const int e = errno;
    struct stat st {
    };
    if (e == ENOENT)
        out.state = SwapRecordContents::State::Missing;
    else if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        setDamaged(out, path, "sie ist eine Verknüpfung");
    else if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        setDamaged(out, path, "sie ist keine gewöhnliche Datei");
    else
        setUnreadable(out, path, "geöffnet", e);
    return -1;
}

// Whether the open record is a regular file of at most kSwapRecordMaxBytes; `out` says why not,
// `st` gets its status.
bool plainSmallFile(int fd, const std::string& path, SwapRecordContents& out, struct stat& st)
{
    if (io::fstat(fd, &st) != 0) {
        setUnreadable(out, path, "gelesen", errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        setDamaged(out, path, "sie ist keine gewöhnliche Datei");
        return false;
    }
    if (uint64_t(st.st_size) > kSwapRecordMaxBytes) {
        setTooLarge(out, path);
        return false;
    }
    return true;
}

// The stage and files of a record's text; a line cut off at its end (a record cut off while
// being written) is left out.
void parseRecord(const std::string& text, const std::string& path, SwapSubject subject,
                 const std::string& subjectName, const SwapIndexFiles& indexFiles,
                 SwapRecordContents& out)
{
    out.pairs.clear();
    out.state = SwapRecordContents::State::Read;
    if (text.empty())
        return; // made, but cut off before its first write: it names nothing
    const char stage = text[0];
    if (stage != char(SwapRecord::Stage::Building) && stage != char(SwapRecord::Stage::Swapping) &&
        stage != char(SwapRecord::Stage::Done))
        return setDamaged(out, path, "ihr Stand ist unbekannt");
    if (text.size() > 1 && text[1] != '\n')
        return setDamaged(out, path, "ihre erste Zeile ist ungültig");
    out.stage = SwapRecord::Stage(stage);
    int lineNo = 1;
    for (size_t pos = 2, end; (end = text.find('\n', pos)) != std::string::npos; pos = end + 1) {
        ++lineNo;
        const std::string line = text.substr(pos, end - pos);
        std::vector<std::string> cols;
        size_t s = 0;
        for (size_t t; (t = line.find('\t', s)) != std::string::npos; s = t + 1)
            cols.push_back(line.substr(s, t - s));
        cols.push_back(line.substr(s));
        if (cols.size() != 4 || (cols[0] != "0" && cols[0] != "1"))
            return setDamaged(out, path, "ihre Zeile " + std::to_string(lineNo) + " ist ungültig");
        out.pairs.push_back({cols[1], cols[2], cols[3], cols[0] == "1"});
    }
    if (const std::string why = pairsFault(out.pairs, subject, subjectName, indexFiles);
        !why.empty())
        return setDamaged(out, path, why);
    if (subject == SwapSubject::TableFiles)
        if (const std::string why =
                caseTwinFault(out.pairs, fs::path(path).parent_path(), subjectName);
            !why.empty())
            setDamaged(out, path, why);
}

// Reads and checks the open record `fd` at `path`: a plain small file under one name, whose owner
// may replace what it is named after, with a text of names it may hold.
void readRecord(int fd, const std::string& path, SwapSubject subject,
                const std::string& subjectName, const SwapIndexFiles& indexFiles,
                SwapRecordContents& out)
{
    struct stat st {
    };
    if (!plainSmallFile(fd, path, out, st))
        return;
    if (!soleRegularFile(st))
        return setDamaged(out, path,
                          "sie hat einen zweiten Namen (eine harte Verknüpfung) und kann so "
                          "eine andere Datei sein");
    if (const std::string why = ownerFault(st, fs::path(path).parent_path(), subjectName);
        !why.empty())
        return setDamaged(out, path, why);
    std::string text(kSwapRecordMaxBytes + 1, '\0');
    size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = io::pread(fd, text.data() + got, text.size() - got, off_t(got));
        if (n < 0)
            return setUnreadable(out, path, "gelesen", errno);
        if (n == 0)
            break;
        got += size_t(n);
    }
    if (got > kSwapRecordMaxBytes)
        return setTooLarge(out, path); // it grew since it was looked at
    text.resize(got);
    parseRecord(text, path, subject, subjectName, indexFiles, out);
}

// Brings what was written to `path` to the disk: a file's bytes, a folder's names. The fault
// hook sees each sync as "swap.sync:" and the path, so that a test knows which writes a power
// cut can no longer take.
bool syncPath(const std::string& path, bool folder)
{
    // A folder's names go through the one folder sync of the engine (durable_names.h).
    if (folder)
        return syncFolder(path);
    if (failAt(folderSyncStep(path)))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = io::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Brings a whole new folder to the disk: every file and folder in it (one sync of its file
// system) and its own names. Its fault step, "swap.syncfs:" and the path, tells a test that the
// whole file system was synced, not the folder's names alone.
bool syncTree(const std::string& path)
{
    if (failAt("swap.syncfs:" + path))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::syncfs(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace detail

namespace
{

// The name a file of the run has in the record: its bare name when it lies in `folder`, else
// empty.
std::string nameIn(const fs::path& folder, const std::string& file)
{
    const fs::path p(file);
    const fs::path parent = p.parent_path();
    if (!p.has_filename())
        return {};
    // The same folder, however the two paths are spelled.
    struct stat a {
    }, b{};
    if (::stat(parent.empty() ? "." : parent.c_str(), &a) == 0 &&
        ::stat(folder.empty() ? "." : folder.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino)
        return p.filename().string();
    return {};
}

} // namespace

SwapRecord::~SwapRecord()
{
    if (fd_ >= 0) {
        // A record never linked into place names nothing: its working name goes.
        if (!linked_ && !workPath_.empty())
            ::unlink(workPath_.c_str());
        ::close(fd_);
    }
}

std::string SwapRecord::pathFor(const std::string& file)
{
    const fs::path p = withoutEndSeparators(file);
    return (p.parent_path() / ("~SW_" + p.filename().string())).string();
}

namespace
{
// Why a run cannot start on `file`: a run of another workstation holds its record now, or one
// that was cut off left it.
std::string runningRecord(const std::string& file, const std::string& path)
{
    if (swapHeld(file))
        return beingReplacedText(file);
    return "Ein abgebrochener Lauf an " + file + " ist noch nicht rückgängig gemacht (" + path +
           ").";
}
} // namespace

bool SwapRecord::create(const std::string& file, Error& err, SwapSubject subject,
                        SwapIndexFiles indexFiles)
{
    path_ = pathFor(file);
    file_ = file;
    subject_ = subject;
    indexFiles_ = std::move(indexFiles);
    subjectName_ = subjectNameOf(file);
    linked_ = false;
    struct stat st {
    };
    if (::lstat(path_.c_str(), &st) == 0) {
        err.set(ErrorCode::WriteFailed, runningRecord(file, path_));
        return false;
    }
    // The record is made, locked and filled without its name, and only then linked into place
    // (write): nobody can remove it between its making and its lock, and no workstation ever
    // reads a record that is not yet filled. A file without a name leaves nothing behind when
    // the run ends before; a share that cannot make one gets a working name of this process.
    const fs::path p(path_);
    const std::string folder = folderOf(p);
    workPath_.clear();
    fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd_ >= 0) {
        giveModeOf(fd_, file, folder);
    } else {
        static std::atomic<unsigned> counter{0};
        workPath_ =
            (p.parent_path() / ("~SN_" + p.filename().string().substr(4) + "." +
                                std::to_string(::getpid()) + "_" + std::to_string(counter++)))
                .string();
        fd_ = createDataFile(workPath_, O_RDWR | O_EXCL | O_NOFOLLOW | O_CLOEXEC, file);
    }
    if (fd_ < 0) {
        const int e = errno;
        err.set(ErrorCode::WriteFailed,
                "Die Datei " + path_ + " kann nicht angelegt werden: " + std::strerror(e), e,
                path_);
        return false;
    }
    if (!ofdLock(fd_, kRecordLock, LockKind::Write, false)) {
        if (!workPath_.empty())
            ::unlink(workPath_.c_str());
        ::close(fd_);
        fd_ = -1;
        err.set(ErrorCode::AccessDenied, "Die Datei " + path_ + " ist gesperrt.");
        return false;
    }
    return true;
}

bool SwapRecord::linkIntoPlace(Error& err)
{
    int e = 0;
    if (workPath_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path_.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            linked_ = true;
            return true;
        }
        e = errno;
    } else if (::link(workPath_.c_str(), path_.c_str()) == 0) {
        ::unlink(workPath_.c_str());
        linked_ = true;
        return true;
    } else {
        e = errno;
        if (e != EEXIST) {
            // A share without hard links: a rename that never replaces a record standing there.
            if (::renameat2(AT_FDCWD, workPath_.c_str(), AT_FDCWD, path_.c_str(),
                            RENAME_NOREPLACE) == 0) {
                linked_ = true;
                return true;
            }
            e = errno;
        }
    }
    err.set(ErrorCode::WriteFailed,
            e == EEXIST ? runningRecord(file_, path_)
                        : "Die Datei " + path_ + " kann nicht angelegt werden: " + std::strerror(e),
            e, path_);
    return false;
}

bool SwapRecord::write(Stage stage, const std::vector<SwapPair>& pairs, Error& err)
{
    // Names in the record's own folder are kept as bare names, so that the record holds on
    // every workstation whatever path the share is mounted under; a file elsewhere is refused,
    // as the recovery would refuse to follow it.
    const fs::path folder = fs::path(path_).parent_path();
    std::vector<SwapPair> bare;
    for (const SwapPair& p : pairs) {
        SwapPair& b = bare.emplace_back();
        b.existed = p.existed;
        for (const auto& [file, name] :
             {std::pair<const std::string&, std::string&>{p.target, b.target},
              {p.temp, b.temp},
              {p.backup, b.backup}}) {
            name = nameIn(folder, file);
            if (name.empty()) {
                err.set(ErrorCode::WriteFailed,
                        "Die Datei " + file + " liegt nicht im Ordner " + folder.string() + ".");
                return false;
            }
        }
    }
    if (const std::string why = pairsFault(bare, subject_, subjectName_, indexFiles_);
        !why.empty()) {
        err.set(ErrorCode::WriteFailed,
                "Die Datei " + path_ + " kann so nicht geschrieben " + "werden: " + why + ".");
        return false;
    }
    // The new files' bytes and names reach the disk before the record says that they are
    // complete, and the renames before it says that they are done: a power cut never leaves a
    // record whose next step takes an old file away for a new one the disk does not hold.
    const std::string folderName = folderOf(fs::path(path_));
    const auto syncFailed = [&](const std::string& what) {
        err.set(ErrorCode::WriteFailed,
                "Die Datei " + what +
                    " kann nicht auf den Datenträger gebracht werden: " + std::strerror(errno));
        return false;
    };
    if (stage == Stage::Swapping)
        for (const SwapPair& p : bare) {
            const std::string temp = (folder / p.temp).string();
            struct stat st {
            };
            if (::lstat(temp.c_str(), &st) != 0)
                continue;
            if (!(subject_ == SwapSubject::Folder ? syncTree(temp) : syncPath(temp, false)))
                return syncFailed(temp);
        }
    if (stage != Stage::Building && !syncPath(folderName, true))
        return syncFailed(folderName);
    std::string text(1, char(stage));
    text += '\n';
    for (const SwapPair& p : bare)
        text += std::string(p.existed ? "1" : "0") + '\t' + p.target + '\t' + p.temp + '\t' +
                p.backup + '\n';
    if (text.size() > kSwapRecordMaxBytes) {
        err.set(ErrorCode::WriteFailed, "Die Datei " + path_ + " würde zu groß.");
        return false;
    }
    // The whole text at once, then cut to its length: a record cut off while being written keeps
    // its stage byte and its complete lines.
    if (failAt("swap.record") ||
        io::pwrite(fd_, text.data(), text.size(), 0) != ssize_t(text.size()) ||
        io::ftruncate(fd_, off_t(text.size())) != 0 || io::fsync(fd_) != 0) {
        err.set(ErrorCode::WriteFailed,
                "Die Datei " + path_ + " kann nicht geschrieben werden: " + std::strerror(errno));
        return false;
    }
    if (linked_)
        return true;
    // The record's name reaches the disk before any file it names is changed.
    if (!linkIntoPlace(err))
        return false;
    return syncPath(folderName, true) || syncFailed(folderName);
}

void SwapRecord::remove()
{
    if (fd_ < 0)
        return;
    if (linked_)
        ::unlink(path_.c_str());
    else if (!workPath_.empty())
        ::unlink(workPath_.c_str());
    ::close(fd_);
    fd_ = -1;
    linked_ = false;
}

bool swapPending(const std::string& file)
{
    struct stat st {
    };
    return ::lstat(SwapRecord::pathFor(file).c_str(), &st) == 0;
}

SwapRecordContents readSwapRecord(const std::string& file, SwapSubject subject,
                                  const SwapIndexFiles& indexFiles)
{
    SwapRecordContents out;
    const std::string path = SwapRecord::pathFor(file);
    const int fd = openRecord(path, O_RDONLY, out);
    if (fd < 0)
        return out;
    struct stat st {
    };
    // A record that lost its name since it was opened belongs to a run that is over.
    if (io::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 0) {
        ::close(fd);
        return out;
    }
    readRecord(fd, path, subject, subjectNameOf(file), indexFiles, out);
    // A run that is going has its record under a second name for a moment while it links it
    // into place (under its lock): it is read as the run wrote it.
    if (out.state == SwapRecordContents::State::Damaged && S_ISREG(st.st_mode) &&
        st.st_nlink == 2 && ofdLockedByOther(fd, kRecordLock, LockKind::Write)) {
        out = {};
        std::string text(kSwapRecordMaxBytes + 1, '\0');
        const ssize_t n = io::pread(fd, text.data(), text.size(), 0);
        if (n >= 0 && size_t(n) <= kSwapRecordMaxBytes) {
            text.resize(size_t(n));
            parseRecord(text, path, subject, subjectNameOf(file), indexFiles, out);
        } else {
            setDamaged(out, path, "sie ist unlesbar");
        }
    }
    ::close(fd);
    return out;
}

bool swapHeld(const std::string& file)
{
    SwapRecordContents ignored;
    const std::string path = SwapRecord::pathFor(file);
    const int fd = openRecord(path, O_RDONLY, ignored);
    if (fd < 0)
        return false;
    struct stat st {
    };
    const bool held = io::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 0 &&
                      ofdLockedByOther(fd, kRecordLock, LockKind::Write);
    ::close(fd);
    return held;
}

bool waitForSwap(const std::string& file, int waitMs, const std::function<bool()>& goOn)
{
    // Slices short enough for the windows to stay alive and a cancel to be heard.
    constexpr int kSliceMs = 200;
    const std::string path = SwapRecord::pathFor(file);
    for (int waited = 0;; waited += kSliceMs) {
        SwapRecordContents ignored;
        const int fd = openRecord(path, O_RDONLY, ignored);
        if (fd < 0)
            return ignored.state == SwapRecordContents::State::Missing || !swapHeld(file);
        struct stat st {
        };
        const bool named = io::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink > 0;
        if (!named || !ofdLockedByOther(fd, kRecordLock, LockKind::Write)) {
            ::close(fd);
            // A record of nothing going, or a new run's record at the name: looked at again.
            if (!swapHeld(file))
                return true;
            continue;
        }
        if (waited >= waitMs || failAt("swap.wait", path) || (goOn && !goOn())) {
            ::close(fd);
            return false;
        }
        // A read lock waits for the run's write lock and is given up at once: the run's end (or
        // death) wakes it.
        const bool ended = ofdLockTimed(fd, kRecordLock, LockKind::Read, kSliceMs);
        if (ended)
            ofdUnlock(fd, kRecordLock);
        ::close(fd);
    }
}

std::string beingReplacedText(const std::string& file)
{
    return "Die Datei " + file +
           " wird gerade von einem anderen Arbeitsplatz ersetzt (gepackt, reorganisiert oder "
           "neu eingelesen); ihr Name ist dafür kurz weg. Sie fehlt nicht und ist nicht "
           "beschädigt; bitte versuchen Sie es in einem Augenblick erneut.";
}

bool SwapHold::take(const std::string& file, Error& err)
{
    // A record that a cut-off run left is followed first; one a run holds refuses the hold.
    if (swapPending(file) && !swapHeld(file)) {
        const SwapRecovery r = recoverSwap(file);
        if (r.kind == SwapRecovery::Kind::Failed) {
            err.set(ErrorCode::OpenFailed, r.message);
            err.deniedFile = r.deniedFile;
            return false;
        }
    }
    if (!record_.create(file, err) || !record_.write(SwapRecord::Stage::Building, {}, err)) {
        record_.remove();
        if (swapHeld(file))
            err.code = ErrorCode::AccessDenied;
        return false;
    }
    return true;
}

} // namespace xbase
