// Table: the update locks of the attached index files, the putting right of a change another
// writer left unfinished under them, and the hold of the whole table for a rewrite of its files
// (see table.h).
//
// Every lock taken here is held by a scoped object in the code that takes it (HeldLock,
// indexLockGuard), so that a return on any path and an exception that passes give it back.
#include "platform/xbase/table_internal.h"

#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/raw_file.h"

#include <chrono>
#include <thread>

namespace xbase
{

using namespace table_internal;

bool Table::lockIndexes(bool write, Error& err)
{
    if (mode_ != ShareMode::Shared)
        return true;
    if (batchOpen_) {
        // A batch under the file lock holds every update lock already.
        for (auto& s : indexes_)
            s->cursorValid = false;
        return true;
    }
    // Each file's owner takes its update lock (the tags of one file share it), in the order of
    // the files' identity on disk, whatever order a process attached them in, so that two
    // processes never wait for each other.
    const IndexOwners owners = indexOwners();
    std::vector<IndexOwner*> order;
    order.reserve(owners->size());
    for (IndexOwner& o : *owners)
        order.push_back(&o);
    std::sort(order.begin(), order.end(), [](const IndexOwner* a, const IndexOwner* b) {
        return a->identity() < b->identity();
    });
    const bool forWriting = write && !readOnly_;
    for (size_t k = 0; k < order.size(); ++k) {
        if (!order[k]->lock(forWriting, indexLockWait(), err)) {
            while (k-- > 0)
                order[k]->unlock();
            return false;
        }
    }
    const bool keepCache = indexCache_.keepAt(fileLocked_);
    for (auto& s : indexes_) {
        if (!keepCache)
            s->index->invalidateCache();
        s->cursorValid = false;
    }
    // A mark left by a writer that ended in the middle of its change is put right at once, by a
    // reader too, under the locks held for writing.
    const bool marked = std::any_of(indexes_.begin(), indexes_.end(),
                                    [](const auto& s) { return s->index->interrupted(); });
    if (marked && !readOnly_) {
        if (!forWriting) {
            unlockIndexes();
            return lockIndexes(true, err);
        }
        recoverIndexes();
        // A file the journal could not put right is rebuilt from the records, once per lock;
        // the locks are taken anew for the rebuilt files. Not while room for a record stands
        // behind the count (rebuildLeftIndexes): the locks then stay as they are.
        if (mode_ == ShareMode::Shared && !rebuildingIndexes_ &&
            std::any_of(indexes_.begin(), indexes_.end(),
                        [](const auto& s) { return s->index->interrupted(); }) &&
            !roomBehindCount()) {
            unlockIndexes();
            rebuildingIndexes_ = true;
            const HeldLock rebuilt([this] { rebuildingIndexes_ = false; });
            const bool heldOff = rebuildLeftIndexes();
            if (!lockIndexes(true, err))
                return false;
            const auto marked = std::find_if(indexes_.begin(), indexes_.end(),
                                             [](const auto& s) { return s->index->interrupted(); });
            if (heldOff && marked != indexes_.end()) {
                // Not damage: the file is rebuilt at the first lock after that program's writer
                // has added its keys, so a save may try again.
                unlockIndexes();
                return fail(&err, ErrorCode::LockBlocked,
                            "Ein anderes Programm hält einen Satz der Tabelle " + path_ +
                                " gesperrt, während ihre Indexdatei " + (*marked)->index->path() +
                                " nach einer nicht beendeten Änderung neu aufgebaut werden muss. "
                                "Sie wird neu aufgebaut, sobald das andere Programm die Sperre "
                                "aufhebt.");
            }
            return true;
        }
    }
    return true;
}

bool Table::indexesTakeChanges(Error& err) const
{
    return std::all_of(indexes_.begin(), indexes_.end(),
                       [&](const auto& s) { return s->index->changeAllowed(err); });
}

// Puts right every attached index file that carries the mark of a change whose writer ended in
// the middle of it (the update locks are held for writing, or the table is open exclusively):
// its pages go back from the journal beside it, and in every tag of the file the keys of each
// record the journal names go from those of the record's former image to those of the record as
// the file holds it now (a record the count does not reach was never added, or was taken back).
// That is one journaled change of the file, so a writer that dies while it runs leaves it to the
// next one, and its mark goes only once its pages and those records are on the disk. A file
// whose journal is missing, torn or no longer its own (another program wrote the file since)
// stays refused here; a shared table rebuilds it (rebuildLeftIndexes).
void Table::recoverIndexes()
{
    const IndexOwners owners = indexOwners();
    for (IndexOwner& o : *owners) {
        if (!o.interrupted())
            continue;
        for (auto& s : indexes_)
            s->cursorValid = false;
        std::vector<Index::ChangedRecord> named;
        Error e;
        if (!o.recover(named, e))
            continue;
        refreshCount();
        // The records the header counts: under this object's file lock, the records it appended
        // itself count only once its batch has ended (their keys follow with it).
        const uint32_t counted = mode_ == ShareMode::Shared ? hdr_.recordCount : count_;
        std::vector<IndexChange> done;
        bool ok = o.begin(true, e);
        std::vector<std::pair<uint32_t, std::string>> adopted;
        for (const Index::ChangedRecord& r : named) {
            if (!ok)
                break;
            const bool exists = r.recno >= 1 && r.recno <= counted;
            const std::string* former = r.existed ? &r.former : nullptr;
            std::string now;
            ok = (!r.existed || r.former.size() == hdr_.recordLength) &&
                 (!exists || readRecord(r.recno, now, &e));
            for (Index* tag : o.tags())
                ok = ok && changeKeys(*tag, former, exists ? &now : nullptr, r.recno, done, e);
            if (exists)
                adopted.emplace_back(r.recno, std::move(now));
        }
        // The records the keys were brought in line with (a dead writer's, perhaps not on the
        // disk yet) reach the disk before the mark goes, as the pages do (settleAdopted).
        ok = ok && o.commit(named, e) && o.writePages(e) && settleAdopted(adopted, e) &&
             syncRecords(e) && o.clearMark(e);
        if (ok) {
            o.end();
            continue;
        }
        // A write that failed leaves this file and the ones after it to the next writer: the
        // table's end stays as the dead writer left it for all of them.
        o.abandon();
        break;
    }
}

// Rebuilds from the records, in place, each attached index file that still carries the mark of
// a dead writer's change after recoverIndexes (shared, the index locks given back): a
// workstation that died costs the others no exclusive rebuild. The hold: the table's append lock
// (nobody appends of either engine, so the count and the records it names stand still) and the
// file's update lock on a descriptor of its own (nobody changes a key). Under them the mark is
// read again (another workstation may have put the file right meanwhile); the rewrite in place
// empties the dead writer's journal, keeps the file's name and identity for everybody who has
// it open, and clears the mark only once the new tree is on the disk. Nothing is rebuilt (the
// file stays refused for the start's repair) while room for a record stands behind the count
// (which records belong to the table is the count repair's to decide, dbf_tail.h), for a file
// with several tags (the others would be lost), or when a lock cannot be had in time.
bool Table::rebuildLeftIndexes()
{
    if (mode_ != ShareMode::Shared || readOnly_ || batchOpen_ || !backlog_.empty())
        return false;
    const LockRange appendLock = appendLockRange(scheme_);
    const bool takeLock = !fileLocked_ && !appendLockHeld_;
    if (takeLock && !takeAppendLock(nullptr, {}))
        return false;
    const auto appendHeld = heldRange(fd_, appendLock, takeLock);
    if (!refreshCount() || roomBehindCount())
        return false;
    // Nobody may stand between a record and its keys while the files are built from the
    // records. This engine writes a record and its keys under the index locks; another xBase
    // program writes an appended or changed record under its record lock before it takes the
    // index lock, and would then add the key the rebuild took from that record a second time.
    // A record lock of such a program is waited for (it ends with that program's keys); one
    // that stands longer leaves the files marked for a later try, and one taken while a file is
    // built marks that file again.
    const LockRange whole = fileLockRange(scheme_);
    const LockRange records{whole.start + 1, whole.length - 1}; // behind the append lock
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(appendLockWait());
    while (processLockedByOther(fd_, records)) {
        if (failAt("index.rebuild.wait") || std::chrono::steady_clock::now() >= until)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const IndexOwners owners = indexOwners();
    for (IndexOwner& o : *owners) {
        if (!o.interrupted() || o.tags().size() != 1)
            continue;
        Index& old = *o.tags().front();
        const std::string path = old.path();
        Error unread;
        if (old.format() == IndexFormat::CDX && Index::tagNames(path, unread).size() != 1)
            continue; // the file's other tags would be lost

        std::vector<int> held;
        const auto fileHeld = heldRewriteLocks(held);
        const int fd = openDataFile(path, O_RDWR);
        if (fd < 0)
            continue;
        held.push_back(fd);
        unsigned char mark = 0;
        if (!ofdLockTimed(fd, Index::updateLock(path), LockKind::Write, indexLockWait()) ||
            !preadAll(fd, &mark, 1, off_t(detail::kChangeMarkOffset)) || mark == 0)
            continue;
        const IndexBuild build{path, old.format(), old.options()};
        TableRecordSource src(*this, true);
        std::vector<Error> errors;
        std::unique_ptr<Index> fresh =
            std::move(Index::rewriteInPlace({build}, fields_, cp_, src, errors).front());
        if (!fresh)
            continue; // the file stays as usable as it was: refused, for the start's rebuild
        // The same object goes on with the new tree: callers that hold it keep it.
        old.takeOver(*fresh);
        if (processLockedByOther(fd_, records)) {
            // Rebuilt again at a later lock, when that program has added its keys.
            const unsigned char on = 1;
            if (pwriteAll(fd, &on, 1, off_t(detail::kChangeMarkOffset)))
                detail::syncData(fd, "index.sync", path);
            return true;
        }
    }
    return false;
}

bool Table::takeAppendLock(Error* err, const std::string& refused)
{
    const LockWait got =
        ofdLockWhileProgressing(fd_, appendLockRange(scheme_), LockKind::Write, appendLockWait(),
                                indexLockWait(), [this] { return progressStamp(); });
    if (got == LockWait::Taken)
        return true;
    if (got == LockWait::Busy)
        return fail(err, ErrorCode::LockFailed, refused);
    const int seconds = std::max(1, (appendLockWait() + 500) / 1000);
    return fail(err, ErrorCode::LockFailed,
                refused + " Ein anderer Arbeitsplatz oder ein anderes Programm hält sie seit " +
                    std::to_string(seconds) + (seconds == 1 ? " Sekunde" : " Sekunden") +
                    " gesperrt, ohne an ihr oder ihren Index- und Memodateien etwas zu ändern: "
                    "Es kommt nicht weiter.");
}

uint64_t Table::progressStamp() const
{
    uint64_t h = 1469598103934665603ULL; // FNV-1a over the files' sizes and change times
    const auto mix = [&h](uint64_t v) {
        for (int k = 0; k < 8; ++k) {
            h ^= (v >> (8 * k)) & 0xFF;
            h *= 1099511628211ULL;
        }
    };
    const auto add = [&](const struct stat& st) {
        mix(uint64_t(st.st_size));
        mix(uint64_t(st.st_mtim.tv_sec));
        mix(uint64_t(st.st_mtim.tv_nsec));
    };
    struct stat st {
    };
    if (io::fstat(fd_, &st) == 0)
        add(st);
    std::vector<std::string> paths;
    if (memo_.isOpen())
        paths.push_back(memo_.path());
    for (const auto& s : indexes_)
        paths.push_back(s->index->path());
    for (const std::string& p : paths)
        if (::stat(p.c_str(), &st) == 0)
            add(st);
    return h;
}

void Table::unlockIndexes()
{
    if (mode_ != ShareMode::Shared)
        return;
    for (auto& s : indexes_)
        s->cursorValid = false;
    if (batchOpen_)
        return;
    // A change still running is forgotten without a write before any lock goes, then each
    // file's owner gives its lock back.
    const IndexOwners owners = indexOwners();
    for (IndexOwner& o : *owners)
        if (o.changing())
            o.abandon();
    for (IndexOwner& o : *owners)
        o.unlock();
}

void Table::abandonIndexWork() noexcept
{
    try {
        if (!indexLocksHeld())
            return;
        if (batchOpen_ || (mode_ == ShareMode::Shared && !backlog_.empty())) {
            // The batch's records wait in memory and its count in the header: both go (also
            // when the batch was ending).
            batchOpen_ = false;
            batchRows_ = 0;
            count_ = hdr_.recordCount;
            headerDirty_ = false;
            dropBacklog();
        }
        indexCache_.forget();
        const IndexOwners owners = indexOwners();
        for (IndexOwner& o : *owners)
            o.abandon();
    } catch (...) {
        // What is left in memory is read anew under the next locks (the cache is not kept).
        indexCache_.forget();
    }
    batchOpen_ = false;
    try {
        unlockIndexes();
    } catch (...) {
        // The locks end with the files' descriptors at the latest.
    }
}

// True when this object holds the table alone: an exclusive open, or a shared open whose open
// mark could be raised to an exclusive one (nobody else, of this engine or another, has the table
// open). The raised mark is lowered again by releaseAlone.
bool Table::holdAlone(bool& upgraded, Error& err)
{
    upgraded = false;
    if (mode_ == ShareMode::Exclusive)
        return true;
    if (!raiseOpenMark(fd_))
        return fail(&err, ErrorCode::AccessDenied, busyText(path_));
    upgraded = true;
    return true;
}

void Table::releaseAlone(bool upgraded)
{
    if (upgraded && fd_ >= 0)
        lowerOpenMark(fd_);
}

bool Table::roomBehindCount()
{
    uint64_t size = 0;
    return !io::fileSize(fd_, size) ||
           recordsBehindCount(hdr_.headerLength + uint64_t(count_) * hdr_.recordLength, size,
                              hdr_.recordLength);
}

bool Table::nothingBehindCount(Error& err)
{
    uint64_t size = 0;
    if (!io::fileSize(fd_, size))
        return fail(&err, ErrorCode::ReadFailed,
                    "Die Tabelle " + path_ + " kann nicht gelesen werden.");
    const uint64_t end = hdr_.headerLength + uint64_t(count_) * hdr_.recordLength;
    if (!recordsBehindCount(end, size, hdr_.recordLength))
        return true;
    return fail(&err, ErrorCode::CorruptHeader,
                "Hinter dem letzten gezählten Satz der Tabelle " + path_ + " stehen " +
                    std::to_string(size - end) +
                    " Bytes eines abgebrochenen Laufs. Die Indexdateien werden erst neu "
                    "aufgebaut, wenn der Satzzähler richtiggestellt ist (Datenbank-Überprüfung "
                    "beim nächsten Programmstart).");
}

bool Table::takeRewriteLocks(std::vector<int>& fds, Error& err)
{
    if (readOnly_)
        return true;
    // Each file once (its tags share it), in the order of their identity on disk.
    struct File {
        uint64_t dev;
        uint64_t ino;
        std::string path;
    };
    std::vector<File> files;
    for (const auto& s : indexes_) {
        struct stat st {
        };
        const std::string& path = s->index->path();
        if (::stat(path.c_str(), &st) != 0)
            continue; // nothing on disk to keep others from
        const uint64_t dev = uint64_t(st.st_dev), ino = uint64_t(st.st_ino);
        if (std::none_of(files.begin(), files.end(),
                         [&](const File& f) { return f.dev == dev && f.ino == ino; }))
            files.push_back({dev, ino, path});
    }
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) {
        return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino;
    });
    fds.reserve(fds.size() + files.size());
    for (const File& f : files) {
        const int fd = openDataFile(f.path, O_RDWR);
        if (fd < 0 ||
            !ofdLockTimed(fd, Index::updateLock(f.path), LockKind::Write, indexLockWait())) {
            if (fd >= 0)
                ::close(fd);
            return fail(&err, ErrorCode::LockFailed,
                        "Die Indexdatei " + f.path + " kann nicht gesperrt werden.");
        }
        fds.push_back(fd);
    }
    return true;
}

void Table::releaseRewriteLocks(std::vector<int>& fds)
{
    for (const int fd : fds)
        ::close(fd); // the lock belongs to this open of the file and ends with it
    fds.clear();
}

} // namespace xbase
