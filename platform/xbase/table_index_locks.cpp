// Table: the update locks of the attached index files, the putting right of a change another
// writer left unfinished under them, and the hold of the whole table for a rewrite of its files
// (see table.h).
//
// Every lock taken here is held by a scoped object in the code that takes it (HeldLock,
// indexLockGuard), so that a return on any path and an exception that passes give it back.
#include "platform/xbase/table_internal.h"

#include "platform/xbase/dbf_tail.h"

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
    }
    return true;
}

// Puts right every attached index file that carries the mark of a change whose writer ended in
// the middle of it (the update locks are held for writing, or the table is open exclusively):
// its pages go back from the journal beside it, and in every tag of the file the keys of each
// record the journal names go from those of the record's former image to those of the record as
// the file holds it now (a record the count does not reach was never added, or was taken back).
// That is one journaled change of the file, so a writer that dies while it runs leaves it to the
// next one, and its mark goes only once its pages and those records are on the disk. A file
// whose journal is missing or torn stays refused until it is rebuilt.
bool Table::indexesTakeChanges(Error& err) const
{
    return std::all_of(indexes_.begin(), indexes_.end(),
                       [&](const auto& s) { return s->index->changeAllowed(err); });
}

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
        if (ok)
            o.end();
        else
            o.abandon();
    }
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
