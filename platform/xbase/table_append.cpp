// Table: appending a record and taking back an append that was not wanted (see table.h).
//
// An append holds the append lock while it reads the count, writes the new record (blank, or as
// appendRecord's fill set it), its index keys and the new count, and keeps the new record locked
// afterwards. A failed append leaves the record count as it was. discardAppended shortens the
// file only while the record is still the last one; otherwise the record stays, marked as
// deleted.
#include "platform/xbase/table_internal.h"

#include "platform/xbase/dbf_tail.h"

namespace xbase
{

using namespace table_internal;

bool Table::appendBlank(Error& err)
{
    if (!writable(err, false) || !flushRecord(err))
        return false;
    return appendImage(blankRecord(hdr_), err);
}

bool Table::appendRecord(const std::function<bool(Error&)>& fill, Error& err)
{
    if (!writable(err, false) || !flushRecord(err))
        return false;
    // The fields go into a blank buffer while the table still stands where it stood: only the
    // put functions write to it (staging_), and nothing is locked or written but memo text.
    std::string before = std::exchange(rec_, blankRecord(hdr_));
    staging_ = true;
    const bool filled = fill(err);
    staging_ = false;
    std::string image = std::exchange(rec_, std::move(before));
    dirty_ = false;
    if (!filled) {
        if (!err)
            err.set(ErrorCode::WriteFailed,
                    "Der neue Satz der Tabelle " + path_ + " kann nicht angelegt werden.");
        return false;
    }
    return appendImage(std::move(image), err);
}

bool Table::appendImage(std::string image, Error& err)
{
    const auto indexLocks = indexLockGuard();
    const bool shared = mode_ == ShareMode::Shared;
    const LockRange appendLock = appendLockRange(scheme_);
    const bool takeLock = shared && !fileLocked_;
    // Under this object's file lock nobody else can write the table: the new record's keys
    // follow with its first flush, as on an exclusive open, instead of blank keys now that the
    // flush would replace.
    const bool deferKeys = shared && fileLocked_;
    if (takeLock &&
        !takeAppendLock(&err, "Die Tabelle " + path_ + " kann zum Anhängen nicht gesperrt werden."))
        return false;
    const auto appendHeld = heldRange(fd_, appendLock, takeLock);
    struct HeldFlag {
        bool& held;
        ~HeldFlag() { held = false; }
    } const heldFlag{appendLockHeld_ = takeLock};

    // The file's size as read for the count under the append lock (0: not read there).
    uint64_t seenSize = 0;
    // While the header holds the count this object's last append wrote, nobody appended since:
    // every append, of either engine, raises the count once its record is on file, and one
    // taken back lowers it before the file is shortened back to its end mark. The file then
    // still ends where that append left it, behind its end mark, and its size is not asked.
    // Only a writer that died between its record and its count can have left bytes behind the
    // end mark that no count names; when this append fails, the file ends at the end mark again
    // and they go.
    const uint32_t endKnownAt = std::exchange(countAfterSharedAppend_, 0);
    if (shared) {
        // Record locks of this object end with an append (as in the xBase drivers).
        if (!fileLocked_) {
            for (uint32_t r : recordLocks_)
                ofdUnlock(fd_, recordLockRange(scheme_, r, hdr_.headerLength, hdr_.recordLength));
            recordLocks_.clear();
        }
        if (!refreshCount(&seenSize, endKnownAt))
            return fail(&err, ErrorCode::ReadFailed,
                        "Der Kopf der Tabelle " + path_ + " kann nicht gelesen werden.");
    }
    if (count_ >= 0xFFFFFFFEu)
        return fail(&err, ErrorCode::WriteFailed, "Die Tabelle " + path_ + " ist voll.");
    const uint32_t rl = hdr_.recordLength;
    const uint32_t newRecno = count_ + 1;
    const uint64_t pos = hdr_.headerLength + uint64_t(count_) * rl;
    // Records that a writer which died before its count left behind it are kept aside and cut
    // before this append writes: written over, they would keep what this record does not cover
    // (its end mark in the next one's deletion flag), for every program that counts the records
    // by the file's size. A shared append knows the file's size from the count it read (behind
    // this object's own last append only the end mark stands: the size is not asked); an
    // exclusive one asks it at its first append. Under the file lock the batch did so when it
    // took the lock (lockFile). An append the index files refuse (a change nobody could put
    // right, after the recovery under the index locks) is refused before anything is kept
    // aside: the records stay where the start's count repair finds them.
    bool indexesLocked = false;
    if (!deferKeys && !(!shared && sizeAfterAppend_ == pos + 1)) {
        uint64_t size = seenSize;
        if (size == 0 && !io::fileSize(fd_, size))
            size = 0;
        if (recordsBehindCount(pos, size, rl)) {
            if (shared && !lockIndexes(true, err))
                return false;
            indexesLocked = shared;
            // The recovery keeps aside what its dead writer left behind the count.
            if (shared && !io::fileSize(fd_, size))
                size = 0;
            std::string why;
            const bool taken = indexesTakeChanges(err);
            if (!taken || (recordsBehindCount(pos, size, rl) &&
                           !setAsideBehindCount(fd_, path_, pos, size, why))) {
                if (indexesLocked)
                    unlockIndexes();
                return taken ? fail(&err, ErrorCode::WriteFailed, why) : false;
            }
            window_.clear();
            size = pos + 1;
        }
        seenSize = size;
    }

    // Shared: every lock the new record needs is taken before it becomes visible.
    const LockRange newLock = recordLockRange(scheme_, newRecno, hdr_.headerLength, rl);
    // The new record's lock goes to the record locks of this object once the record is there.
    auto recordLockHeld = heldRange(fd_, newLock, false);
    if (shared) {
        if (!deferKeys && !indexesLocked && !lockIndexes(true, err))
            return false;
        indexesLocked = !deferKeys;
        if (!fileLocked_) {
            if (!ofdLock(fd_, newLock, LockKind::Write, false)) {
                unlockIndexes();
                return fail(&err, ErrorCode::LockFailed,
                            "Satz " + std::to_string(newRecno) + " der Tabelle " + path_ +
                                " ist von einem anderen Benutzer gesperrt.");
            }
            recordLockHeld.hold();
        }
    }
    const bool recordLockTaken = !fileLocked_ && shared;
    // What lies behind the last record now (normally the end mark), to put back on failure.
    // Under the file lock or an exclusive open, behind this object's last append lies just the
    // end mark it wrote; where the file ends one byte behind the last record, that byte is the
    // end mark (and put back as one).
    const bool afterOwnAppend = (deferKeys || !shared) && sizeAfterAppend_ == pos + 1;
    sizeAfterAppend_ = 0;
    // Under the file lock of a shared table the new record waits with the batch (below): this
    // append writes nothing to the file that a failure would have to take back, so the file's
    // end is neither asked nor read. Nobody else can append meanwhile (the append lock lies
    // inside the file lock), and the batch that writes the records holds its own guards.
    // On a table held alone a record that points at notes not yet on the disk waits for the
    // flush that brings them there (notesWait); under its file lock it waits with the batch,
    // whose end brings the notes and the memo file's pointer to the next free block to the disk
    // before the records and the count (writeBacklog).
    const bool waits =
        deferKeys ||
        (!shared && (notesWait() || (fileLocked_ && memo_.isOpen() && memo_.unsynced())));
    uint64_t sizeOnFile = 0;
    const uint64_t sizeBefore = afterOwnAppend || waits         ? pos + 1
                                : seenSize != 0                 ? seenSize
                                : io::fileSize(fd_, sizeOnFile) ? sizeOnFile
                                                                : pos + 1;
    const bool knownEnd = sizeBefore == pos + 1;
    std::string tail(size_t(sizeBefore > pos ? std::min<uint64_t>(sizeBefore - pos, rl + 1) : 0),
                     '\0');
    if (knownEnd)
        tail.assign(1, char(0x1A));
    else if (!tail.empty() && !preadAll(fd_, tail.data(), tail.size(), off_t(pos)))
        tail.clear();
    std::vector<IndexChange> done;
    // The record written goes again: what lay behind the last record comes back and the file ends
    // where it ended. A record that waits was not written: the file stays as it is.
    const auto removeRecord = [&] {
        if (waits)
            return true;
        if (!tail.empty())
            putBytes(tail.data(), tail.size(), off_t(pos));
        if (!cutFile(off_t(sizeBefore))) {
            // The count was not raised, so the bytes behind it stay invisible.
        }
        return true;
    };
    auto undo = [&](bool wroteRecord) {
        // The record goes before the index files go back, so that they keep their marks until
        // it is gone.
        if (indexesLocked)
            takeBackIndexChanges(done, wroteRecord ? std::function<bool()>(removeRecord) : nullptr);
        else if (wroteRecord)
            removeRecord();
        window_.clear();
        recordLockHeld.release();
        return false;
    };

    // The new record's keys change the index files in memory; their journals, marks and pages
    // reach the files before the record does.
    if (indexesLocked &&
        (!beginIndexChanges(err) || !applyIndexChanges(nullptr, &image, newRecno, done, err) ||
         !commitIndexChanges(newRecno, nullptr, err)))
        return undo(false);
    // Under the file lock of a shared table the new record waits with the batch, which writes
    // it after the journals that name it: another program counts a table's records by the
    // file's size, and a record on file before the batch's journals and marks would enter the
    // table unkeyed (blank, before its fields are set) if this writer died.
    if (!waits && !notesOnDisk(err))
        return undo(false);
    if (!waits) {
        std::string out;
        out.reserve(image.size() + 1);
        out += image;
        out += '\x1A';
        if (failAt("append.record") || !putBytes(out.data(), out.size(), off_t(pos))) {
            err.set(ErrorCode::WriteFailed,
                    "Schreibfehler in der Tabelle " + path_ + ": " + std::strerror(errno));
            return undo(true);
        }
    }
    if (!window_.empty() && pos < windowStart_ + window_.size())
        window_.clear();
    if (shared) {
        ++count_;
        const bool headerFault = failAt("append.header");
        if (deferKeys && !headerFault) {
            // Under the file lock the count goes to the header with the batch's pages.
            headerDirty_ = true;
        } else if (headerFault || !recordsBeforeCount(count_ - 1, err) ||
                   !writeHeaderCounters(err)) {
            --count_;
            hdr_.recordCount = count_;
            if (!err)
                err.set(ErrorCode::WriteFailed, "Schreibfehler im Kopf der Tabelle " + path_ + ".");
            // The counter bytes may be half written: they are put back as they were.
            Error ignored;
            (void)writeHeaderCounters(ignored); // the append fails with `err` either way
            return undo(true);
        }
        if (indexesLocked && !flushIndexesAndUnlock(err, [&] {
                // The record and its count could not be brought to the disk: the count goes
                // back and the record goes, before the index files go back, under the same
                // locks.
                --count_;
                Error ignored;
                return writeHeaderCounters(ignored) && removeRecord();
            })) {
            done.clear(); // taken back with the files
            indexesLocked = false;
            return undo(true);
        }
        if (recordLockTaken) {
            recordLocks_.insert(newRecno);
            recordLockHeld.keep();
        }
        if (!deferKeys && knownEnd)
            countAfterSharedAppend_ = count_; // the file ends behind the record's end mark
        pendingInsert_ = deferKeys;
    } else {
        ++count_;
        headerDirty_ = true;
        pendingInsert_ = true;
        sizeAfterAppend_ = std::max<uint64_t>(sizeBefore, pos + rl + 1);
    }
    orig_ = image;
    rec_ = std::move(image);
    recno_ = newRecno;
    eof_ = bof_ = false;
    dirty_ = waits; // goes to the batch with its keys at the next flush
    return true;
}

bool Table::discardAppended(Error& err)
{
    const auto indexLocks = indexLockGuard();
    if (!writable(err, false))
        return false;
    if (eof_ || recno_ < 1)
        return fail(&err, ErrorCode::WriteFailed, "Kein Satz ausgewählt (Dateiende).");
    const bool shared = mode_ == ShareMode::Shared;
    if (shared && !fileLocked_ && !recordLocks_.count(recno_))
        return fail(&err, ErrorCode::LockFailed,
                    "Satz " + std::to_string(recno_) + " der Tabelle " + path_ +
                        " ist nicht gesperrt.");
    // The batch's pages go first: the keys taken back below are then written on their own.
    if (!endBatch(err))
        return false;
    sizeAfterAppend_ = 0;
    countAfterSharedAppend_ = 0;
    const LockRange appendLock = appendLockRange(scheme_);
    const bool takeLock = shared && !fileLocked_;
    if (takeLock && !takeAppendLock(&err, "Die Tabelle " + path_ + " kann nicht gesperrt werden."))
        return false;
    const auto appendHeld = heldRange(fd_, appendLock, takeLock);
    refreshCount();
    if (recno_ != count_) {
        // Somebody appended behind it: the record stays, marked as deleted.
        rec_[0] = '*';
        dirty_ = true;
        return flushRecord(err);
    }
    // Keys on file: those of the record as written. A record whose keys still wait (appended
    // under the file lock or on an exclusive open) goes without touching the index files, so
    // that it can be taken back also when an index cannot be changed.
    const bool keysOnFile = !pendingInsert_;
    std::vector<IndexChange> done;
    if (keysOnFile) {
        if (!lockIndexes(true, err))
            return false;
        if (!beginIndexChanges(err)) {
            unlockIndexes();
            return false;
        }
        if (!applyIndexChanges(&orig_, nullptr, recno_, done, err) ||
            (journaledChanges() && !commitIndexChanges(recno_, &orig_, err))) {
            takeBackIndexChanges(done);
            return false;
        }
    }
    --count_;
    const uint64_t end = hdr_.headerLength + uint64_t(count_) * hdr_.recordLength;
    // The record on the file is marked as deleted before the count goes down: a writer cut off
    // before the file is shortened leaves it behind the count, where the start's check takes
    // whole records back into the table; this one comes back deleted.
    const bool onFile = shared || keysOnFile;
    const char gone = '*';
    const bool marked = onFile && putBytes(&gone, 1, off_t(end));
    if ((onFile && !marked) || !writeHeaderCounters(err) || failAt("discard.shorten") ||
        !cutFile(off_t(end)) || !writeEndMark(err)) {
        // The count and the record come back before the index files go back.
        const auto putBack = [&] {
            ++count_;
            Error ignored;
            const bool counted = writeHeaderCounters(ignored);
            return (!marked || putBytes(orig_.data(), 1, off_t(end))) && counted;
        };
        if (keysOnFile)
            takeBackIndexChanges(done, putBack);
        else
            putBack();
        if (!err)
            err.set(ErrorCode::WriteFailed, "Die Tabelle " + path_ + " kann nicht gekürzt werden.");
        return false;
    }
    // The record is gone from the table: when that cannot be brought to the disk, it comes back
    // whole with its count, and the next sync brings that to the disk before the index files go
    // back (a sync that failed brought nothing there that could be trusted). When that fails
    // too, the index files keep their marks and journals, and the next writer brings them in
    // line with the table.
    const auto restore = [&] {
        ++count_;
        window_.clear();
        std::string out = orig_;
        out += '\x1A';
        Error ignored;
        return putBytes(out.data(), out.size(), off_t(end)) && writeHeaderCounters(ignored);
    };
    if (keysOnFile && !flushIndexesAndUnlock(err, restore))
        return false;
    if (shared && recordLocks_.erase(recno_) && !fileLocked_)
        ofdUnlock(fd_, recordLockRange(scheme_, recno_, hdr_.headerLength, hdr_.recordLength));
    window_.clear();
    dirty_ = pendingInsert_ = false;
    loadEof();
    return true;
}

} // namespace xbase
