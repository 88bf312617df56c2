// Following a swap record that a run left behind (see file_swap.h): every file it names looked
// up before anything is changed, the run undone or finished, the record removed last.
#include "platform/xbase/file_swap.h"
#include "platform/xbase/file_swap_internal.h"
#include "platform/xbase/file_swap_names.h"

#include "platform/xbase/data_file.h"
#include "platform/xbase/dbf_format.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace fs = std::filesystem;

namespace xbase
{

using namespace detail;

namespace
{

// The smallest whole memo or index file: its first header block.
constexpr uint64_t kSmallestWholeFile = 512;

// Why the file at `path` is not whole; empty when it is. A table's header must read as one and
// its records fit the file; a memo or index file holds at least its first header block.
std::string notWhole(const std::string& path, bool table)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return path + ": " + std::strerror(errno);
    struct CloseFd {
        int fd;
        ~CloseFd() { ::close(fd); }
    } closer{fd};
    uint64_t size = 0;
    if (!io::fileSize(fd, size))
        return path + ": " + std::strerror(errno);
    if (!table)
        return size >= kSmallestWholeFile ? std::string()
                                          : "die Datei " + path + " ist unvollständig";
    unsigned char fixed[kDbfFixedHeader] = {};
    if (size < kDbfFixedHeader || io::pread(fd, fixed, sizeof fixed, 0) != ssize_t(sizeof fixed))
        return "die Tabelle " + path + " hat keinen vollständigen Kopf";
    const size_t headerLength = size_t(fixed[8]) | size_t(fixed[9]) << 8;
    std::string head(std::max(headerLength, kDbfFixedHeader), '\0');
    if (size < head.size() || io::pread(fd, head.data(), head.size(), 0) != ssize_t(head.size()))
        return "die Tabelle " + path + " hat keinen vollständigen Kopf";
    DbfHeader h;
    Error err;
    if (!parseDbfHeader(reinterpret_cast<const unsigned char*>(head.data()), head.size(), h, path,
                        err))
        return err.message;
    if (size < uint64_t(h.headerLength) + uint64_t(h.recordCount) * h.recordLength)
        return "die Tabelle " + path + " ist kürzer, als ihr Kopf sagt";
    return {};
}
// Where one file of the record stands now.
struct Standing {
    std::string path;
    bool present = false;
    uid_t owner = 0;   // of the file, when present
    nlink_t links = 0; // its names
    struct timespec changed {
    }; // when its status last changed (a rename or link sets it)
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
    out.links = st.st_nlink;
    out.changed = st.st_ctim;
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

// Whether the new file of a pair stands under its name with the old one under its second name
// (or none before it): the swap of this pair went through.
bool swappedIn(const PairOnDisk& p, SwapSubject subject)
{
    if (!p.target.present || p.temp.present)
        return false;
    if (!p.existed)
        return true;
    return p.backup.present &&
           (subject == SwapSubject::Folder || !sameFile(p.backup.path, p.target.path));
}

// When the record at `fd` was made; false where the file system does not tell.
bool recordBirth(int fd, struct timespec& out)
{
    struct statx sx {
    };
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) != 0 || !(sx.stx_mask & STATX_BTIME))
        return false;
    out.tv_sec = sx.stx_btime.tv_sec;
    out.tv_nsec = sx.stx_btime.tv_nsec;
    return true;
}

// Whether the second name of a pair is a copy the run keeps for the user once it is finished:
// the name and ".BAK" of a table or memo file (an old index file describes records that are
// gone and goes).
bool usersCopy(const SwapPair& p)
{
    if (p.backup != p.target + ".BAK")
        return false;
    std::string ext = fs::path(p.target).extension().string();
    for (char& c : ext)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return ext != ".CDX" && ext != ".NTX" && ext != ".IDX";
}

bool earlier(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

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
    // The fault step between the open and the lock, where a run may end or begin.
    if (plain && (failAt("swap.lock", path) || !ofdLock(fd, kRecordLock, LockKind::Write, false))) {
        out.kind = SwapRecovery::Kind::Busy;
        return out;
    }
    // A run that ended between the open and the lock took the record's name away with it (a
    // file server may take a while between the two): the record opened is no longer the one at
    // its name, and nothing is left to follow. Another run's record at the name now is busy.
    if (plain && !stillNamed(fd, path)) {
        if (swapPending(file))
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

    // How the run is followed. A swap whose table already stands as the new one is finished,
    // never undone: every other new file took its name before the table's, the table's own
    // name was away meanwhile, so whoever opened the table since (another program that knows
    // no record) found the new files whole and may have written to them.
    const std::string subjectName = subjectNameOf(file);
    if (subject == SwapSubject::TableFiles)
        for (const SwapPair& p : rec.pairs)
            if (p.target == subjectName)
                out.run = runOf(p.temp, p.target);
    bool forward = false;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (rec.stage == SwapRecord::Stage::Swapping && rec.pairs[i].target == subjectName)
            forward = swappedIn(pairs[i], subject);
    const bool finish = rec.stage == SwapRecord::Stage::Done || forward;

    // Only files the run made are removed or renamed over: of the user who made the record,
    // under one name, and (where the file system tells when the record was made) not older
    // than the record: a second name and a name a file took in the swap are younger. A
    // second name goes only when the file under the name it kept stands whole.
    struct timespec born {
    };
    const bool knownBirth = subject == SwapSubject::TableFiles && recordBirth(fd, born);
    const auto refuse = [&](const std::string& reason) {
        out.kind = SwapRecovery::Kind::Failed;
        setDamaged(rec, path, reason);
        out.message = rec.message;
        out.refusedRecord = path;
        return out;
    };
    for (size_t i = 0; i < pairs.size(); ++i) {
        const PairOnDisk& p = pairs[i];
        const bool linkedBackup =
            p.backup.present && p.target.present && sameFile(p.backup.path, p.target.path);
        const bool undoing = rec.stage == SwapRecord::Stage::Swapping && !forward;
        // What the recovery does with each: the working name always goes; the second name goes
        // when the run is finished and comes back when it is undone; the name is taken over
        // when the run is undone (or finished with a new file still under its working name).
        const bool keptCopy = forward && usersCopy(rec.pairs[i]);
        const bool backupTouched =
            rec.stage != SwapRecord::Stage::Building && !(finish && keptCopy);
        const bool targetTaken =
            (undoing && ((p.backup.present && !linkedBackup) || (!p.existed && !p.temp.present))) ||
            (forward && p.temp.present);
        for (const auto& [f, touched, younger] :
             {std::tuple<const Standing&, bool, bool>{p.temp, true, false},
              {p.backup, backupTouched, true},
              {p.target, targetTaken, !forward}}) {
            if (!f.present || !touched)
                continue;
            if (f.owner != recordStat.st_uid)
                return refuse("die Datei " + f.path +
                              " gehört einem anderen Benutzer als sie selbst");
            if (subject == SwapSubject::Folder)
                continue;
            if (f.links != 1 && !(linkedBackup && (&f == &p.backup || &f == &p.target)))
                return refuse("die Datei " + f.path +
                              " hat einen zweiten Namen und ist so keine Datei ihres Laufs");
            if (younger && knownBirth && earlier(f.changed, born))
                return refuse("die Datei " + f.path +
                              " ist älter als sie selbst und so keine Datei ihres Laufs");
        }
        if (finish && backupTouched && p.backup.present && subject == SwapSubject::TableFiles) {
            const std::string standing = p.temp.present && forward ? p.temp.path : p.target.path;
            // A file the run took away without a new one (a memo file no field needs) leaves
            // nothing to look at.
            if (!p.target.present && !(forward && p.temp.present))
                continue;
            if (const std::string broken = notWhole(standing, rec.pairs[i].target == subjectName);
                !broken.empty()) {
                out.kind = SwapRecovery::Kind::Failed;
                out.message = "Ein abgebrochener Lauf an " + file +
                              " kann nicht abgeschlossen werden: " + broken +
                              "; die vorige Fassung liegt unter " + p.backup.path +
                              ". Es wurde nichts verändert.";
                return out;
            }
        }
    }

    // Removes the temporary or second name of a pair: a regular file, or a Folder record's
    // hidden folder.
    const auto drop = [&](const Standing& f) {
        return subject == SwapSubject::Folder ? removeWorkingFolder(f.path, why)
                                              : removeFile(f, why);
    };
    bool ok = true;
    if (finish) {
        // A new file still under its working name takes its name (a record of an older run
        // that put the table in place first); the names reach the disk before a second name
        // goes.
        for (const PairOnDisk& p : pairs)
            if (forward && p.temp.present)
                ok = ok && moveTo(p.temp.path, p.target.path, why);
        ok = ok && (!forward || syncPath(folderOf(fs::path(path)), true) ||
                    (why = "der Ordner kann nicht auf den Datenträger gebracht werden", false));
        for (size_t i = 0; i < pairs.size(); ++i)
            if (!(forward && usersCopy(rec.pairs[i])))
                ok = ok && drop(pairs[i].backup) && (forward || drop(pairs[i].temp));
        out.kind = SwapRecovery::Kind::Finished;
    } else if (rec.stage == SwapRecord::Stage::Swapping) {
        // The table's own file comes back last, so that nobody finds it with half its files.
        std::vector<size_t> order;
        for (size_t i = 0; i < pairs.size(); ++i)
            if (rec.pairs[i].target != subjectName)
                order.push_back(i);
        for (size_t i = 0; i < pairs.size(); ++i)
            if (rec.pairs[i].target == subjectName)
                order.push_back(i);
        for (const size_t i : order)
            ok = ok && (subject == SwapSubject::Folder ? undoFolderPair(pairs[i], out, why)
                                                       : undoFilePair(pairs[i], out, why));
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
    // What was put back or finished reaches the disk before the record that named it goes: a
    // folder that cannot be synced keeps the record, and the next open follows it again.
    if (!syncPath(folderOf(fs::path(path)), true)) {
        const int e = errno;
        out.kind = SwapRecovery::Kind::Failed;
        out.message = "Ein abgebrochener Lauf an " + file +
                      " kann nicht abgeschlossen werden: der Ordner kann nicht auf den "
                      "Datenträger gebracht werden: " +
                      std::strerror(e);
        return out;
    }
    // Another user's record in a folder where only owners remove files (the sticky bit) is
    // emptied instead: a record that names nothing leaves nothing to follow.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        (void)io::ftruncate(fd, 0);
    return out;
}

} // namespace xbase
