// Table: record and file locks (see table.h).
//
// Taking a lock first writes the pending change and then reads the record anew, so that what
// another workstation wrote before the lock is seen (a table held alone skips the read). Only a
// shared, writable table locks byte ranges in the file; otherwise a lock is just noted. A record
// lock is given up only after the pending change went to the file; when that write fails, the lock
// stays so that a retry can write it. The file lock is always given up by unlockAll: a change that
// cannot be written under it is dropped, and the failure is named.
#include "platform/xbase/table_internal.h"

#include "platform/xbase/dbf_tail.h"

namespace xbase
{

using namespace table_internal;

namespace
{

// A refused lock: another workstation of this system holds it (its locks are open file
// description locks), or another program does (a process's lock, which the system names with
// its holder). The second is told as such (LockBlocked), so that the save that asks to try again
// says who holds the table, and not a workstation that holds nothing.
bool lockRefused(Error& err, int fd, LockRange range, const std::string& otherWorkstation,
                 const std::string& otherProgram)
{
    if (processLockedByOther(fd, range))
        err.set(ErrorCode::LockBlocked, otherProgram);
    else
        err.set(ErrorCode::LockFailed, otherWorkstation);
    return false;
}

} // namespace

bool Table::lockRecord(Error& err)
{
    // Not another workstation's lock: a lock asked for no record (after a read that failed,
    // which leaves the table at its end) is refused for good, so that nobody waits for it.
    if (eof_)
        return fail(&err, ErrorCode::ReadFailed,
                    "Kein Satz der Tabelle " + path_ +
                        " ausgewählt: der Satz konnte nicht gelesen werden, oder die Tabelle "
                        "steht an ihrem Ende.");
    return lockRecord(recno_, err);
}

bool Table::lockRecord(uint32_t recno, Error& err)
{
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(err))
        return false;
    refreshCount();
    if (recno < 1 || recno > count_)
        return fail(&err, ErrorCode::ReadFailed,
                    "Satz " + std::to_string(recno) + " der Tabelle " + path_ + " gibt es nicht.");
    const LockRange range = recordLockRange(scheme_, recno, hdr_.headerLength, hdr_.recordLength);
    auto held = heldRange(fd_, range, false);
    if (mode_ == ShareMode::Shared && !readOnly_ && !fileLocked_ && !recordLocks_.count(recno)) {
        if (!ofdLock(fd_, range, LockKind::Write, false))
            return lockRefused(err, fd_, range,
                               "Satz " + std::to_string(recno) + " der Tabelle " + path_ +
                                   " ist von einem anderen Benutzer gesperrt.",
                               "Ein anderes Programm hält einen Satz der Tabelle " + path_ +
                                   " gesperrt.");
        held.hold();
    }
    // An index file this object last found marked by a writer that died in the middle of its
    // change is put right now (lockIndexes): while another program's record lock keeps it from
    // its rebuild, no save could go through, so the record lock is refused with that cause and
    // may be asked for again. Any other refusal is left to the save, which names it.
    if (held.held() && !indexLocksHeld() &&
        std::any_of(indexes_.begin(), indexes_.end(),
                    [](const auto& s) { return s->index->interrupted(); })) {
        Error e;
        bool ok = false;
        {
            const auto indexLocks = indexLockGuard();
            ok = lockIndexes(true, e);
            if (ok)
                unlockIndexes();
        }
        if (!ok && e.code == ErrorCode::LockBlocked) {
            err = e;
            return false;
        }
    }
    recordLocks_.insert(recno);
    held.keep(); // the table's record locks hold it until unlock or close
    // What another workstation wrote before the lock; an exclusive open, or one under its own
    // file lock, has nobody else who could have written (the buffer was flushed above).
    const bool alone = mode_ == ShareMode::Exclusive || (fileLocked_ && !readOnly_);
    if (recno == recno_ && !eof_ && !alone)
        load(recno_, nullptr);
    return true;
}

bool Table::lockFile(Error& err)
{
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (!flushRecord(err))
        return false;
    const bool locking = mode_ == ShareMode::Shared && !readOnly_ && !fileLocked_;
    if (locking) {
        if (!ofdLock(fd_, fileLockRange(scheme_), LockKind::Write, false))
            return lockRefused(err, fd_, fileLockRange(scheme_),
                               "Die Tabelle " + path_ + " ist von einem anderen Benutzer gesperrt.",
                               "Ein anderes Programm hält die Tabelle " + path_ +
                                   " oder einen ihrer Sätze gesperrt.");
    }
    if (!fileLocked_) {
        indexCache_.forget(); // nodes cached before the lock may have changed since
        uint64_t size = 0;
        refreshCount(&size); // the count holds from here until the lock goes
        sizeAfterAppend_ = 0;
        window_.clear(); // others may have written before the lock
        // Records a writer that died before its count left behind it go aside before the
        // batch appends over them (as an append does outside the file lock): once per lock,
        // with the size the count was read with. A batch the index files refuse (after the
        // recovery under their locks, taken inside the file lock, which holds the append lock)
        // leaves them where they are, as a refused append does.
        const uint64_t end = hdr_.headerLength + uint64_t(count_) * hdr_.recordLength;
        if (locking && recordsBehindCount(end, size, hdr_.recordLength)) {
            std::string why;
            bool taken = false;
            {
                const auto indexLocks = indexLockGuard();
                appendLockHeld_ = true;
                const HeldLock appendHeld([this] { appendLockHeld_ = false; });
                if (lockIndexes(true, err)) {
                    taken = indexesTakeChanges(err);
                    unlockIndexes();
                }
            }
            // The recovery keeps aside what its dead writer left behind the count.
            if (taken && !io::fileSize(fd_, size))
                size = 0;
            if (!taken || (recordsBehindCount(end, size, hdr_.recordLength) &&
                           !setAsideBehindCount(fd_, path_, end, size, why))) {
                ofdUnlock(fd_, fileLockRange(scheme_));
                return taken ? fail(&err, ErrorCode::WriteFailed, why) : false;
            }
        }
    }
    fileLocked_ = true;
    if (!eof_ && recno_ <= count_)
        load(recno_, nullptr);
    return true;
}

bool Table::unlockRecord(uint32_t recno, Error* err)
{
    Error e;
    const bool ok = flush(e);
    if (!ok && (dirty_ || pendingInsert_) && recno == recno_) {
        if (err)
            *err = e;
        return false;
    }
    if (recordLocks_.erase(recno) && mode_ == ShareMode::Shared && !fileLocked_)
        ofdUnlock(fd_, recordLockRange(scheme_, recno, hdr_.headerLength, hdr_.recordLength));
    if (!ok && err)
        *err = e;
    return ok;
}

bool Table::unlockAll(Error* err)
{
    if (fd_ < 0)
        return true;
    // The locks go when this ends, also when an exception passes the writes below: the change
    // it was writing then failed, and goes too.
    HeldLock giveBack([this, passing = std::uncaught_exceptions()] {
        if (std::uncaught_exceptions() > passing && (dirty_ || pendingInsert_)) {
            try {
                dropPendingChange();
            } catch (...) {
                dirty_ = pendingInsert_ = false;
            }
        }
        releaseTableLocks();
    });
    Error e;
    const bool ok = flush(e);
    if (!ok && (dirty_ || pendingInsert_)) {
        if (!fileLocked_ || mode_ != ShareMode::Shared) {
            // The change is still pending: its record lock stays, so that a retry can write it.
            giveBack.keep();
            if (err)
                *err = e;
            return false;
        }
        // Under the file lock every other workstation waits for this one: the change that
        // cannot be written is dropped (a record appended under the lock is taken back), and
        // the locks go below with the failure still named.
        dropPendingChange();
    }
    // The batch's pages and count reach the files before anybody else may write.
    bool batchOk = endBatch(e);
    if (backlogFault_) {
        // Records a reader of the mapping could not write before it read.
        if (batchOk)
            e = backlogFault_;
        batchOk = false;
        backlogFault_ = {};
    }
    giveBack.release();
    if ((!ok || !batchOk) && err)
        *err = e;
    return ok && batchOk;
}

void Table::releaseTableLocks()
{
    if (mode_ == ShareMode::Shared) {
        // Every record lock lies inside the file lock range: one release frees them all (a
        // release byte by byte would first cut the file lock into as many ranges).
        if (fileLocked_)
            ofdUnlock(fd_, fileLockRange(scheme_));
        else
            for (uint32_t r : recordLocks_)
                ofdUnlock(fd_, recordLockRange(scheme_, r, hdr_.headerLength, hdr_.recordLength));
    }
    recordLocks_.clear();
    if (fileLocked_ && mode_ == ShareMode::Shared) {
        // Records are read one by one again, from the file.
        window_.clear();
        unmapRecords();
        mapRefused_ = false;
    }
    fileLocked_ = false;
    indexCache_.forget();
    sizeAfterAppend_ = 0;
}

void Table::dropPendingChange()
{
    Error ignored;
    if (pendingInsert_ && recno_ == count_ && discardAppended(ignored))
        return;
    if (!pendingInsert_ && recno_ >= 1 && recno_ <= count_) {
        rec_ = orig_; // the record as the file holds it
        dirty_ = false;
        return;
    }
    // An appended record that cannot be taken back stays on file, its keys waiting: the table
    // check names it.
    dirty_ = pendingInsert_ = false;
    loadEof();
}

bool Table::isRecordLocked(uint32_t recno) const
{
    return fileLocked_ || recordLocks_.count(recno) > 0;
}

} // namespace xbase
