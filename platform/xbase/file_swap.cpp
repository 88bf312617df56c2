// The swap record (see file_swap.h).
#include "platform/xbase/file_swap.h"
#include "platform/xbase/file_swap_names.h"

#include "platform/xbase/data_file.h"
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
#include <unistd.h>

namespace fs = std::filesystem;

namespace xbase
{

using detail::named;
using detail::ownerFault;
using detail::pairsFault;

namespace
{

constexpr LockRange kRecordLock{0, 1};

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

// Where one file of the record stands now.
struct Standing {
    std::string path;
    bool present = false;
    uid_t owner = 0; // of the file, when present
};

enum class Found { Fine, Damaged, Unreadable };

// Looks `name` up in `folder` without following a link: absent, or standing as the kind the
// run makes (a regular file, a folder for a Folder record). Anything else is damage; a name that
// cannot even be looked at is unreadable. Both leave `why`.
Found lookUp(const fs::path& folder, const std::string& name, SwapSubject subject, Standing& out,
             std::string& why)
{
    out.path = (folder / name).string();
    struct stat st {
    };
    if (::lstat(out.path.c_str(), &st) != 0) {
        if (errno == ENOENT) {
            out.present = false;
            return Found::Fine;
        }
        why = out.path + ": " + std::strerror(errno);
        return Found::Unreadable;
    }
    if (S_ISLNK(st.st_mode)) {
        why = named(name) + " ist eine Verknüpfung";
        return Found::Damaged;
    }
    if (subject == SwapSubject::Folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
        why = named(name) + (subject == SwapSubject::Folder ? " ist kein Ordner"
                                                            : " ist keine gewöhnliche Datei");
        return Found::Damaged;
    }
    out.present = true;
    out.owner = st.st_uid;
    return Found::Fine;
}

struct PairOnDisk {
    Standing target, temp, backup;
    bool existed = true;
};

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat sa {
    }, sb{};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Removes a regular file of the run (looked up before); a name gone meanwhile is fine.
bool removeFile(const Standing& f, std::string& why)
{
    struct stat st {
    };
    if (!f.present || ::lstat(f.path.c_str(), &st) != 0)
        return true;
    if (!S_ISREG(st.st_mode)) {
        why = f.path + ": keine gewöhnliche Datei";
        return false;
    }
    if (::unlink(f.path.c_str()) != 0 && errno != ENOENT) {
        why = f.path + ": " + std::strerror(errno);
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
bool undoFilePair(const PairOnDisk& p, SwapRecovery& out, std::string& why)
{
    if (p.backup.present) {
        if (p.target.present && sameFile(p.backup.path, p.target.path)) {
            // Only the second name was made: the old file still stands under its own.
            if (!removeFile(p.backup, why))
                return false;
        } else {
            if (!moveTo(p.backup.path, p.target.path, why))
                return false;
            out.restored.emplace_back(p.target.path, p.backup.path);
        }
    } else if (!p.existed && !p.temp.present && p.target.present) {
        // A file the run added is taken away again.
        if (!removeFile(p.target, why))
            return false;
    }
    return removeFile(p.temp, why);
}

// Removes one of the hidden folders of a Folder record (looked up before: a folder, not a link)
// with everything in it; links inside are removed, never followed.
bool removeWorkingFolder(const std::string& path, std::string& why)
{
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0)
        return true;
    if (!S_ISDIR(st.st_mode)) {
        why = path + ": kein Ordner";
        return false;
    }
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec && ::lstat(path.c_str(), &st) == 0) {
        why = path + ": " + ec.message();
        return false;
    }
    return true;
}

// Puts the old folder of one pair back under its name; the new one goes back to its hidden name
// (a folder cannot be renamed over another) and is removed from there.
bool undoFolderPair(const PairOnDisk& p, SwapRecovery& out, std::string& why)
{
    if (p.backup.present) {
        if (p.target.present && !moveTo(p.target.path, p.temp.path, why))
            return false;
        if (!moveTo(p.backup.path, p.target.path, why))
            return false;
        out.restored.emplace_back(p.target.path, p.backup.path);
    } else if (!p.existed && !p.temp.present && p.target.present) {
        // A folder the run added is taken away again.
        if (!moveTo(p.target.path, p.temp.path, why))
            return false;
    }
    return removeWorkingFolder(p.temp.path, why);
}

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
std::string runningRecord(const std::string& file, const std::string& path)
{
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
    const std::string folder = p.parent_path().empty() ? "." : p.parent_path().string();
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
    return linked_ || linkIntoPlace(err);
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
    readRecord(fd, path, subject, subjectNameOf(file), indexFiles, out);
    ::close(fd);
    return out;
}

SwapRecovery recoverSwap(const std::string& file, SwapSubject subject,
                         const SwapIndexFiles& indexFiles)
{
    SwapRecovery out;
    const std::string path = SwapRecord::pathFor(file);
    SwapRecordContents rec;
    const int fd = openRecord(path, O_RDWR, rec);
    if (fd < 0) {
        if (rec.state != SwapRecordContents::State::Missing) {
            out.kind = SwapRecovery::Kind::Failed;
            out.message = rec.message;
            out.deniedFile = rec.deniedFile;
            out.refusedRecord = path;
        }
        return out;
    }
    struct CloseFd {
        int fd;
        ~CloseFd() { ::close(fd); }
    } closer{fd};
    // Only a plain file is locked: a lock on anything else says nothing about a run. (A run's
    // own record has a second name for a moment while it is put in place, under its lock.)
    struct stat recordStat {
    };
    const bool plain = plainSmallFile(fd, path, rec, recordStat);
    if (plain && !ofdLock(fd, kRecordLock, LockKind::Write, false)) {
        out.kind = SwapRecovery::Kind::Busy;
        return out;
    }
    if (plain)
        readRecord(fd, path, subject, subjectNameOf(file), indexFiles, rec);
    if (rec.state != SwapRecordContents::State::Read) {
        out.kind = SwapRecovery::Kind::Failed;
        out.message = rec.message;
        out.refusedRecord = path;
        return out;
    }

    // Every file is looked up before anything is changed: one that stands as a link or as
    // another kind of file leaves everything as it is.
    const fs::path folder = fs::path(path).parent_path();
    std::vector<PairOnDisk> pairs;
    std::string why;
    for (const SwapPair& p : rec.pairs) {
        PairOnDisk d;
        d.existed = p.existed;
        Found found = lookUp(folder, p.target, subject, d.target, why);
        if (found == Found::Fine)
            found = lookUp(folder, p.temp, subject, d.temp, why);
        if (found == Found::Fine)
            found = lookUp(folder, p.backup, subject, d.backup, why);
        if (found != Found::Fine) {
            out.kind = SwapRecovery::Kind::Failed;
            if (found == Found::Damaged) {
                setDamaged(rec, path, why);
                out.message = rec.message;
                out.refusedRecord = path;
            } else {
                out.message = "Die Datei " + path + " kann nicht befolgt werden: " + why;
            }
            return out;
        }
        // A folder swap never has all three at once: the old folder moves aside before the new
        // one takes its name.
        if (subject == SwapSubject::Folder && d.target.present && d.temp.present &&
            d.backup.present) {
            out.kind = SwapRecovery::Kind::Failed;
            setDamaged(rec, path,
                       "die Ordner " + p.target + ", " + p.temp + " und " + p.backup +
                           " stehen alle");
            out.message = rec.message;
            out.refusedRecord = path;
            return out;
        }
        pairs.push_back(std::move(d));
    }

    // A file of another user than the one who made the record is never removed or renamed
    // over: the working names go in every stage, the second names once the run is done, and
    // the names a swap is undone into are taken over (a second name that is only a link of the
    // file under its name shares that file's owner).
    for (const PairOnDisk& p : pairs)
        for (const Standing* f : {&p.temp, &p.backup, &p.target}) {
            const bool touched = f == &p.temp ||
                                 (f == &p.backup && rec.stage == SwapRecord::Stage::Done) ||
                                 (f == &p.target && rec.stage == SwapRecord::Stage::Swapping);
            if (!f->present || !touched || f->owner == recordStat.st_uid)
                continue;
            out.kind = SwapRecovery::Kind::Failed;
            setDamaged(rec, path,
                       "die Datei " + f->path + " gehört einem anderen Benutzer als sie selbst");
            out.message = rec.message;
            out.refusedRecord = path;
            return out;
        }

    // Removes the temporary or second name of a pair: a regular file, or a Folder record's
    // hidden folder.
    const auto drop = [&](const Standing& f) {
        return subject == SwapSubject::Folder ? removeWorkingFolder(f.path, why)
                                              : removeFile(f, why);
    };
    bool ok = true;
    if (rec.stage == SwapRecord::Stage::Done) {
        for (const PairOnDisk& p : pairs)
            ok = ok && drop(p.backup) && drop(p.temp);
        out.kind = SwapRecovery::Kind::Finished;
    } else if (rec.stage == SwapRecord::Stage::Swapping) {
        for (const PairOnDisk& p : pairs)
            ok = ok && (subject == SwapSubject::Folder ? undoFolderPair(p, out, why)
                                                       : undoFilePair(p, out, why));
        out.kind = SwapRecovery::Kind::Undone;
    } else {
        // Building: only temporary files exist.
        for (const PairOnDisk& p : pairs)
            ok = ok && drop(p.temp);
        out.kind = SwapRecovery::Kind::Undone;
    }
    if (!ok) {
        out.kind = SwapRecovery::Kind::Failed;
        out.message =
            "Ein abgebrochener Lauf an " + file + " kann nicht rückgängig gemacht werden: " + why;
        return out;
    }
    // Another user's record in a folder where only owners remove files (the sticky bit) is
    // emptied instead: a record that names nothing leaves nothing to follow.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        (void)io::ftruncate(fd, 0);
    return out;
}

} // namespace xbase
