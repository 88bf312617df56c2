// Table: record i/o, the header counters and the write-back of the record buffer (see table.h).
//
// Records are read through a read-ahead window on exclusive tables (scans), copied from the
// mapping of the records there on jumps, and read one by one on shared ones; writeRecord keeps
// the window equal to what it writes (the mapping shows the file as written).
// flushRecord writes a changed record and its index keys only while the lock of every index file
// whose keys change is held; when any step fails, file and indexes keep their former state and the
// change stays pending.
#include "platform/xbase/table_internal.h"

#include "platform/xbase/dbf_tail.h"

#include <chrono>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <thread>

namespace xbase
{

using namespace table_internal;

bool Table::readRecord(uint32_t recno, std::string& out, Error* err)
{
    const uint32_t rl = hdr_.recordLength;
    if (recno < 1 || recno > count_)
        return fail(err, ErrorCode::ReadFailed,
                    "Satz " + std::to_string(recno) + " gibt es nicht.");
    const uint64_t pos = hdr_.headerLength + uint64_t(recno - 1) * rl;
    out.resize(rl);
    if (failAt("record.read"))
        return fail(err, ErrorCode::ReadFailed, "Lesefehler in der Tabelle " + path_ + ".");
    // A record of the batch that has not reached the file yet is read from where it waits.
    if (const auto waiting = backlog_.find(recno); waiting != backlog_.end()) {
        out.assign(backlogBytes_, waiting->second, rl);
        lastRead_ = recno;
        return true;
    }
    // The read-ahead window serves runs of neighbouring records (scans); a jump (seek, go) reads
    // the one record only.
    const bool sequential = recno == lastRead_ + 1 || (recno + 1 == lastRead_);
    lastRead_ = recno;
    const bool inWindow =
        !window_.empty() && pos >= windowStart_ && pos + rl <= windowStart_ + window_.size();
    // Under this object's file lock nobody else writes the records either.
    const bool alone = mode_ == ShareMode::Exclusive || (fileLocked_ && !readOnly_);
    // An exclusive table reads a record it jumps to (seek, go) from the records' mapping. A scan
    // reads there too once a pass over the whole table (a pack, an index check) has
    // entered its pages into the mapping: a run that goes over the table again (writing,
    // building an index) then reads the file no second time. A scan of records not mapped that
    // way reads the file in windows below, since the first touch of each page of a fresh
    // mapping costs more than reading the page. While records of a batch wait (read above from
    // where they wait), the mapping is made without writing them first. Records appended past
    // the mapping are read below.
    if (mode_ == ShareMode::Exclusive && !inWindow && (!sequential || pos + rl <= mapPopulated_)) {
        const char* m = map_ && pos + rl <= mapLength_ ? map_
                        : mapRefused_                  ? nullptr
                                                       : mapRecords();
        if (m && pos + rl <= mapLength_) {
            std::memcpy(out.data(), m + pos, rl);
            return true;
        }
    }
    // A pass under ScanAhead reads in windows too; a jump in it reads afresh.
    if ((alone && (sequential || inWindow)) || (scanAhead_ && sequential)) {
        if (!inWindow || pos < windowStart_ || pos + rl > windowStart_ + window_.size()) {
            // Records a shared batch appended wait in the batch (read above), not on file.
            const uint32_t onFile =
                mode_ == ShareMode::Shared ? std::min(count_, hdr_.recordCount) : count_;
            const uint64_t end = hdr_.headerLength + uint64_t(std::max(onFile, recno)) * rl;
            const uint64_t want =
                std::min<uint64_t>(std::max<uint64_t>(kWindowSize / rl, 1) * rl, end - pos);
            window_.resize(size_t(want));
            if (!preadAll(fd_, window_.data(), window_.size(), off_t(pos))) {
                window_.clear();
                return fail(err, ErrorCode::ReadFailed, "Lesefehler in der Tabelle " + path_ + ".");
            }
            windowStart_ = pos;
        }
        std::memcpy(out.data(), window_.data() + (pos - windowStart_), rl);
        return true;
    }
    // Only a record on file is copied from the mapping: one a shared batch appended and could
    // not take in (its flush failed) lies behind the file's end.
    if (alone && (mode_ == ShareMode::Exclusive || recno <= hdr_.recordCount)) {
        // A jump under the file lock of a shared table copies the record from the mapping of
        // the records, which saves the system call and the file cache lookup of a read.
        const char* m = map_ && pos + rl <= mapLength_ ? map_
                        : mapRefused_                  ? nullptr
                                                       : mapRecords();
        if (m) {
            std::memcpy(out.data(), m + pos, rl);
            return true;
        }
    }
    if (!preadAll(fd_, out.data(), rl, off_t(pos)))
        return fail(err, ErrorCode::ReadFailed, "Lesefehler in der Tabelle " + path_ + ".");
    return true;
}

namespace
{

// Whether the file lies on a local disk file system. Only there are the records mapped: a read
// error of a mapped page ends the program instead of failing the read, and network file systems
// (and file systems in user space) have them more often than local disks.
bool onLocalDisk(int fd)
{
    struct statfs fs {
    };
    if (io::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53UL:     // ext2, ext3, ext4
    case 0x58465342UL: // xfs
    case 0x9123683EUL: // btrfs
    case 0x01021994UL: // tmpfs
    case 0xF2F52010UL: // f2fs
    case 0x794C7630UL: // overlayfs (containers)
        return true;
    default:
        return false;
    }
}

} // namespace

const char* Table::recordMap()
{
    // Whoever reads the mapping reads the file: the records still waiting go there first. When
    // they cannot, the next unlock reports it.
    if (Error e; !writeWaiting(e)) {
        backlogFault_ = e;
        return nullptr;
    }
    const char* m = mapRecords();
#ifdef MADV_POPULATE_READ
    // Its reader goes through every record (an index build, a scan): the pages are mapped in
    // one call instead of a fault each (a kernel without it faults them in one by one). A jump
    // maps the records without this.
    const size_t end = size_t(hdr_.headerLength) + size_t(count_) * hdr_.recordLength;
    if (m && end > mapPopulated_) {
        (void)::madvise(const_cast<char*>(m), end, MADV_POPULATE_READ);
        mapPopulated_ = end;
    }
#endif
    return m;
}

const char* Table::mapRecords()
{
    // The records on file: those a shared batch appended and has not written yet wait in the
    // batch (readRecord reads them there) and do not keep the others from being mapped.
    const uint32_t onFile = mode_ == ShareMode::Shared && !backlog_.empty()
                                ? std::min(count_, hdr_.recordCount)
                                : count_;
    const uint64_t end = uint64_t(hdr_.headerLength) + uint64_t(onFile) * hdr_.recordLength;
    struct stat st {
    };
    const bool alone = mode_ == ShareMode::Exclusive || (fileLocked_ && !readOnly_);
    if (!alone || onFile == 0 || fd_ < 0 || end > uint64_t(SIZE_MAX) || io::fstat(fd_, &st) != 0 ||
        uint64_t(st.st_size) < end) {
        unmapRecords();
        return nullptr;
    }
    // A mapping holds its file: another file under this descriptor has another identity.
    if (map_ && mapDev_ == uint64_t(st.st_dev) && mapIno_ == uint64_t(st.st_ino) &&
        mapLength_ >= end)
        return map_;
    unmapRecords();
    if (!onLocalDisk(fd_)) {
        mapRefused_ = true; // for the jumps; builds ask again
        return nullptr;
    }
    // Room for the records appended next: the part behind the end of the file is read only
    // once the file has grown over it.
    const uint64_t length = end + std::max<uint64_t>(end / 4, uint64_t(4) << 20);
    if (length > uint64_t(SIZE_MAX))
        return nullptr;
    // The mapping is made through a descriptor of its own: a mapping holds the open file it was
    // made through, and the locks of this open must go with the table's descriptor (a mapping
    // handed to the next open, see RecordMap, holds none of them).
    const int own = openDataFile(path_, O_RDONLY);
    struct stat ownSt {
    };
    void* m = MAP_FAILED;
    if (own >= 0 && io::fstat(own, &ownSt) == 0 && ownSt.st_dev == st.st_dev &&
        ownSt.st_ino == st.st_ino)
        m = ::mmap(nullptr, size_t(length), PROT_READ, MAP_SHARED, own, 0);
    if (own >= 0)
        ::close(own);
    if (m == MAP_FAILED)
        return nullptr;
    map_ = static_cast<const char*>(m);
    mapLength_ = size_t(length);
    mapDev_ = uint64_t(st.st_dev);
    mapIno_ = uint64_t(st.st_ino);
    return map_;
}

RecordMap::~RecordMap()
{
    if (at_)
        ::munmap(const_cast<char*>(at_), length_);
}

std::unique_ptr<RecordMap> Table::takeRecordMap()
{
    // The mapping shows the file: whatever the close writes, the next open reads there.
    if (!map_)
        return nullptr;
    std::unique_ptr<RecordMap> m(new RecordMap(map_, mapLength_, mapPopulated_, mapDev_, mapIno_));
    map_ = nullptr;
    mapLength_ = mapPopulated_ = 0;
    return m;
}

void Table::unmapRecords()
{
    if (map_)
        ::munmap(const_cast<char*>(map_), mapLength_);
    map_ = nullptr;
    mapLength_ = mapPopulated_ = 0;
}

bool Table::writeRecord(uint32_t recno, const std::string& rec, Error& err)
{
    const uint32_t rl = hdr_.recordLength;
    if (recno < 1 || recno > count_ || rec.size() != rl)
        return fail(&err, ErrorCode::WriteFailed,
                    "Satz " + std::to_string(recno) + " gibt es nicht.");
    const uint64_t pos = hdr_.headerLength + uint64_t(recno - 1) * rl;
    const bool waits = batchOpen_ || notesWait();
    if (waits) {
        // Reaches the file when the batch ends (writeBacklog), or at the flush that brings the
        // notes it points at to the disk first. Only the current record is written: when it
        // first waits, `orig_` is what the file holds.
        const auto [at, added] = backlog_.try_emplace(recno, backlogBytes_.size());
        // The room of a whole batch at once: the bytes are not copied again as they grow.
        if (added && backlogBytes_.empty() && backlogBytes_.capacity() < size_t(kBatchRows) * rl) {
            backlogBytes_.reserve(size_t(kBatchRows) * rl);
            backlogOnFile_.reserve(size_t(kBatchRows) * rl);
        }
        if (added) {
            backlogBytes_ += rec;
            backlogOnFile_ += recno == recno_ ? orig_ : rec;
        } else
            backlogBytes_.replace(at->second, rl, rec);
    } else if (!putBytes(rec.data(), rl, off_t(pos)))
        return fail(&err, ErrorCode::WriteFailed,
                    "Schreibfehler in der Tabelle " + path_ + ": " + std::strerror(errno));
    if (!window_.empty() && pos >= windowStart_ && pos + rl <= windowStart_ + window_.size())
        std::memcpy(window_.data() + (pos - windowStart_), rec.data(), rl);
    else if (!window_.empty() && pos < windowStart_ + window_.size() && pos + rl > windowStart_)
        window_.clear();
    // Records kept back for their notes go in pieces of a few megabytes, each after one sync of
    // the notes.
    if (waits && !batchOpen_ && backlogBytes_.size() >= kWaitingBytes)
        return writeWaiting(err);
    return true;
}

std::string table_internal::blankRecord(const DbfHeader& h)
{
    std::string r(h.recordLength, ' ');
    for (const auto& f : h.fields) {
        if (binaryField(f.info))
            std::fill(r.begin() + f.offset, r.begin() + f.offset + f.info.length, '\0');
    }
    return r;
}

bool Table::load(uint32_t recno, Error* err)
{
    if (!readRecord(recno, rec_, err)) {
        loadEof();
        return false;
    }
    orig_ = rec_;
    recno_ = recno;
    eof_ = false;
    return true;
}

void Table::loadEof()
{
    rec_ = blankRecord(hdr_);
    orig_ = rec_;
    recno_ = count_ + 1;
    eof_ = true;
}

bool Table::refreshCount(uint64_t* fileSize, uint32_t endKnownAt)
{
    if (fileSize)
        *fileSize = 0;
    // Under this object's file lock nobody else appends (the append lock lies inside the file
    // lock): the count read when the lock was taken holds until it goes.
    if (mode_ == ShareMode::Exclusive || fd_ < 0 || (fileLocked_ && !readOnly_))
        return true;
    unsigned char b[4];
    if (!preadAll(fd_, b, 4, 4))
        return false;
    const uint32_t c = detail::get32(b);
    uint64_t size = 0;
    if (c != 0 && c == endKnownAt)
        size = hdr_.headerLength + uint64_t(c) * hdr_.recordLength + 1;
    else if (!io::fileSize(fd_, size))
        return false;
    if (fileSize)
        *fileSize = size;
    const uint64_t present = (size - hdr_.headerLength) / hdr_.recordLength;
    count_ = uint32_t(std::min<uint64_t>(c, present));
    hdr_.recordCount = count_;
    return true;
}

uint32_t Table::recordCount()
{
    refreshCount();
    return count_;
}

// Whether the header already names today as the date of the last update: a record rewritten
// then changes neither the header nor the end of the file.
bool Table::headerIsToday() const
{
    // Asked at every record a run writes: the local date is worked out once a second, not
    // through the time-zone rules each time.
    const std::time_t now = std::time(nullptr);
    if (now != todayAt_) {
        std::tm tmv{};
        localtime_r(&now, &tmv);
        today_[0] = tmv.tm_year + 1900;
        today_[1] = tmv.tm_mon + 1;
        today_[2] = tmv.tm_mday;
        todayAt_ = now;
    }
    return hdr_.year == today_[0] && hdr_.month == today_[1] && hdr_.day == today_[2];
}

bool Table::writeHeaderCounters(Error& err)
{
    int y, m, d;
    today(y, m, d);
    hdr_.year = y;
    hdr_.month = m;
    hdr_.day = d;
    hdr_.recordCount = count_;
    unsigned char b[12];
    encodeHeaderCounters(hdr_, b);
    if (!putBytes(b + 1, 7, 1))
        return fail(&err, ErrorCode::WriteFailed,
                    "Schreibfehler im Kopf der Tabelle " + path_ + ".");
    headerDirty_ = false;
    return true;
}

// The memo blocks the records point at (deleted records included), read past the record cache.
std::vector<uint32_t> Table::memoStarts() const
{
    std::vector<uint32_t> starts;
    const uint32_t rl = hdr_.recordLength;
    if (rl == 0)
        return starts;
    std::string buf;
    const uint32_t perRead = std::max<uint32_t>(1, uint32_t(kWindowSize / rl));
    for (uint32_t first = 1; first <= count_; first += perRead) {
        const uint32_t n = std::min(perRead, count_ - first + 1);
        buf.resize(size_t(n) * rl);
        if (!preadAll(fd_, buf.data(), buf.size(),
                      off_t(hdr_.headerLength + uint64_t(first - 1) * rl)))
            break;
        // The records of the batch not written yet count as they will be.
        for (auto it = backlog_.lower_bound(first); it != backlog_.end() && it->first < first + n;
             ++it)
            std::memcpy(buf.data() + size_t(it->first - first) * rl,
                        backlogBytes_.data() + it->second, rl);
        for (uint32_t k = 0; k < n; ++k)
            for (size_t i = 0; i < fields_.size(); ++i) {
                uint32_t block = 0;
                if (isMemoField(fields_[i]) &&
                    memoPointer(buf.data() + size_t(k) * rl + offsets_[i], fields_[i].length,
                                block) &&
                    block != 0)
                    starts.push_back(block);
            }
    }
    return starts;
}

bool Table::writeEndMark(Error& err)
{
    const char eofMark = 0x1A;
    const uint64_t end = hdr_.headerLength + uint64_t(count_) * hdr_.recordLength;
    if (!putBytes(&eofMark, 1, off_t(end)))
        return fail(&err, ErrorCode::WriteFailed, "Schreibfehler in der Tabelle " + path_ + ".");
    return true;
}

bool Table::writable(Error& err, bool needLock) const
{
    if (fd_ < 0)
        return fail(&err, ErrorCode::OpenFailed, "Die Tabelle ist nicht geöffnet.");
    if (readOnly_)
        return fail(&err, ErrorCode::AccessDenied,
                    "Die Tabelle " + path_ + " ist nur zum Lesen geöffnet.");
    if (needLock && !staging_) {
        if (eof_ || recno_ < 1 || recno_ > count_)
            return fail(&err, ErrorCode::WriteFailed, "Kein Satz ausgewählt (Dateiende).");
        if (mode_ == ShareMode::Shared && !fileLocked_ && !recordLocks_.count(recno_))
            return fail(&err, ErrorCode::LockFailed,
                        "Satz " + std::to_string(recno_) + " der Tabelle " + path_ +
                            " ist nicht gesperrt.");
    }
    return true;
}

bool Table::flushRecord(Error& err)
{
    const auto indexLocks = indexLockGuard();
    if (staging_)
        return fail(&err, ErrorCode::WriteFailed,
                    "Der neue Satz der Tabelle " + path_ + " ist noch nicht angehängt.");
    if (fd_ < 0 || (!dirty_ && !pendingInsert_))
        return true;
    // The index locks come first: when they cannot be had, nothing is written and the change
    // stays pending, so that a later flush can still make record and indexes agree. The keys
    // change in memory; a shared file then writes the journal of its change, sets the mark of a
    // change in progress and writes its pages, brought to the disk, before the record is
    // written, and keeps the mark until the record is on the disk too: a writer that ends in
    // between leaves them for the next writer, who puts the file right from the journal. Under the
    // file lock the locks stay for a batch of records (nobody else can write meanwhile): the
    // records wait with the keys until the batch ends, where one journal per file names them all
    // (endBatch).
    const std::string* former = pendingInsert_ ? nullptr : &orig_;
    // A shared change of one record leaves the index files alone in which its keys stay as they
    // are (a save that changes no key locks none); they are back in their places when it ends.
    SetAsideIndexes aside;
    if (!batchOpen_ && mode_ == ShareMode::Shared && !fileLocked_)
        aside = setAsideUnchangedIndexes(former, rec_, recno_);
    struct Restore {
        Table& t;
        SetAsideIndexes& aside;
        ~Restore() { t.restoreIndexes(aside); }
    } const restore{*this, aside};
    if (!batchOpen_) {
        if (!lockIndexes(true, err))
            return false;
        if (!beginIndexChanges(err)) {
            unlockIndexes();
            return false;
        }
        batchOpen_ = fileLocked_ && !readOnly_;
    }
    const bool journaled = journaledChanges() && !batchOpen_;
    std::vector<IndexChange> done;
    bool ok = applyIndexChanges(former, &rec_, recno_, done, err) &&
              (!journaled || commitIndexChanges(recno_, former, err));
    bool wroteRecord = false;
    if (ok && dirty_) {
        // A batch brings its notes to the disk before its records (writeBacklog).
        wroteRecord = batchOpen_ || notesOnDisk(err);
        ok = wroteRecord &&
             (!failAt("record.write") ? writeRecord(recno_, rec_, err)
                                      : fail(&err, ErrorCode::WriteFailed,
                                             "Schreibfehler in der Tabelle " + path_ + "."));
        if (!ok && !journaled)
            undoIndexChanges(done); // the keys go back with the record that stays as it was
    }
    const auto putBackRecord = [&] {
        Error ignored;
        return !dirty_ || writeRecord(recno_, orig_, ignored); // the record as it was before
    };
    if (batchOpen_) {
        if (!ok) {
            // This record's keys are taken back (in the cache) and the record is as it was;
            // the records of the batch before it go to the files now.
            Error ignored;
            (void)endBatch(ignored); // this record's failure is what the caller hears
            return false;
        }
        if (pendingInsert_ && mode_ == ShareMode::Shared)
            batchAdded_.insert(recno_);
        ++batchRows_;
    } else {
        // A failed write of the index pages puts the files back as they were and the record
        // too.
        if (ok && !flushIndexesAndUnlock(err, putBackRecord))
            return false;
        if (!ok) {
            if (journaled)
                undoIndexFiles(wroteRecord ? std::function<bool()>(putBackRecord) : nullptr);
            unlockIndexes();
            return false;
        }
    }
    if (dirty_ && mode_ == ShareMode::Exclusive && !headerDirty_ && !headerIsToday())
        headerDirty_ = true; // the date of the last update (once known, not asked again)
    if (dirty_ && former)
        noteAbandonedMemos(*former, rec_);
    if (backlog_.empty())
        endAbandonedMemos();
    dirty_ = false;
    pendingInsert_ = false;
    orig_ = rec_;
    // A batch is bounded, so that the readers of other workstations wait for the index locks
    // only briefly. They try for them every few milliseconds: when others have the table open,
    // the locks stay free that long before the next batch takes them.
    if (batchOpen_ && (batchRows_ >= kBatchRows ||
                       (mode_ == ShareMode::Shared && journalImageBytes() >= kBatchJournalBytes))) {
        const bool ended = endBatch(err);
        if (mode_ == ShareMode::Shared &&
            ofdLockedByOther(fd_, {kOpenMarkOffset, 1}, LockKind::Write))
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        return ended;
    }
    return true;
}

// Ends a batch of writes under the file lock and gives up the index locks. An exclusive table
// writes its waiting records and then what flush() writes outside a batch; records that cannot
// be written are taken back with their keys (writeBacklog). A shared table writes each index
// file's journal, mark and changed pages (brought to the disk), then the records and the header
// count (brought to the disk too), and clears the marks. When the journals cannot be written,
// nothing of the batch reaches the files (its records are taken back, dropBacklog); when a later
// step fails, the marks and journals stay: the next writer (this one included) puts the index files
// back from them and brings the keys of the batch's records in line with the records as the file
// holds them.
bool Table::endBatch(Error& err)
{
    const auto indexLocks = indexLockGuard();
    if (!batchOpen_)
        return writeWaiting(err);
    batchOpen_ = false;
    batchRows_ = 0;
    if (mode_ == ShareMode::Exclusive) {
        // Records not written were taken back: the pages then go as the records on file want.
        Error flushErr;
        const bool written = writeBacklog(err);
        const bool flushed = flush(written ? err : flushErr);
        return written && flushed;
    }
    const uint32_t countOnFile = hdr_.recordCount;
    const bool appended = count_ > countOnFile;
    // Whether the batch did nothing but append (it changed no record the count names).
    const bool onlyAppends = backlog_.empty() || backlog_.begin()->first > countOnFile;
    // The records the batch appended count only when the header says so, and nothing stays
    // behind the count that a later append of either engine could write over or count by the
    // file's size: they go under the marks, which stay until the next writer's sync.
    const auto giveUp = [&](bool keepJournals, bool headerTouched = false) {
        count_ = countOnFile;
        if (headerTouched) {
            Error ignored; // the counter bytes may be half written: they go back as they were
            (void)writeHeaderCounters(ignored);
        }
        if (keepJournals && appended) {
            Error ignored;
            cutBehindCount(ignored);
        }
        hdr_.recordCount = count_;
        headerDirty_ = false;
        if (recno_ > count_ && !dirty_ && !pendingInsert_)
            loadEof();
        if (!keepJournals)
            dropBacklog();
        undoIndexFiles(keepJournals ? std::function<bool()>([] { return false; }) : nullptr);
        unlockIndexes();
        return false;
    };
    if (!commitBatchChanges(err))
        return giveUp(false);
    // The records, the end mark behind the last one appended, then the count, once the records
    // it names anew are on the disk.
    if (!writeBacklog(err) || (count_ > countOnFile && !writeEndMark(err)) ||
        !recordsBeforeCount(countOnFile, err))
        return giveUp(true);
    if (headerDirty_ && (failAt("batch.header") || !writeHeaderCounters(err))) {
        if (!err)
            err.set(ErrorCode::WriteFailed, "Schreibfehler im Kopf der Tabelle " + path_ + ".");
        return giveUp(true, true);
    }
    // When the records cannot be brought to the disk, a batch that only appended is taken back
    // whole: its count and its records go, and the next sync brings that to the disk before
    // the index files go back. One that changed records the count names keeps its marks: the
    // next writer brings the keys in line with the records as the file holds them.
    const auto takeBack = [&] {
        if (!onlyAppends)
            return false;
        count_ = countOnFile;
        Error ignored;
        const bool ok = writeHeaderCounters(ignored) && cutBehindCount(ignored);
        if (recno_ > count_ && !dirty_ && !pendingInsert_)
            loadEof();
        return ok;
    };
    return flushIndexesAndUnlock(err, takeBack);
}

// A recovery adopts what the file shows, which may be what a writer left in memory only: its
// sync failed, and a failed writeback leaves the pages clean and tells its error once, so a
// later sync would bring nothing of it to the disk. The records and the count are written again
// before the recovery's sync, so that they reach the disk with it. Records behind the count (a
// writer cut off before its count) are kept aside and cut, under the marks still set, as an
// append does: no append of either engine writes over them or counts them by the file's size,
// and a recovery that cannot keep them fails with the table as it was. The count is read again
// under the append lock, which keeps every other writer's append out meanwhile.
bool Table::settleAdopted(const std::vector<std::pair<uint32_t, std::string>>& records, Error& err)
{
    const uint32_t rl = hdr_.recordLength;
    for (const auto& [recno, rec] : records)
        if (!putBytes(rec.data(), rec.size(), off_t(hdr_.headerLength + uint64_t(recno - 1) * rl)))
            return fail(&err, ErrorCode::WriteFailed,
                        "Schreibfehler in der Tabelle " + path_ + ": " + std::strerror(errno));
    if (mode_ != ShareMode::Shared)
        return true;
    // An append takes its lock before the index locks held here: the lock is only tried. While
    // another writer appends, the count and what lies behind it stay to it (an append of this
    // engine recovers under its own append lock and cuts them then).
    const LockRange appendLock = appendLockRange(scheme_);
    const bool takeLock = !fileLocked_ && !appendLockHeld_;
    if (takeLock && !ofdLock(fd_, appendLock, LockKind::Write, false))
        return true;
    const auto appendHeld = heldRange(fd_, appendLock, takeLock);
    unsigned char h[8];
    uint64_t size = 0;
    if (!preadAll(fd_, h, sizeof h, 0) || !io::fileSize(fd_, size))
        return fail(&err, ErrorCode::ReadFailed,
                    "Der Kopf der Tabelle " + path_ + " kann nicht gelesen werden.");
    if (!putBytes(h, sizeof h, 0))
        return fail(&err, ErrorCode::WriteFailed,
                    "Schreibfehler im Kopf der Tabelle " + path_ + ".");
    const uint32_t onFile = detail::get32(h + 4);
    const uint64_t end = hdr_.headerLength + uint64_t(onFile) * rl;
    if (size <= end + 1)
        return true;
    // Kept aside as an append keeps them (dbf_tail.h), never only cut: the bytes are only there.
    std::string why;
    window_.clear();
    if (!setAsideBehindCount(fd_, path_, end, size, why))
        return fail(&err, ErrorCode::WriteFailed, why);
    return true;
}

bool Table::cutBehindCount(Error& err)
{
    window_.clear();
    const uint64_t end = hdr_.headerLength + uint64_t(count_) * hdr_.recordLength;
    if (!cutFile(off_t(end)))
        return fail(&err, ErrorCode::WriteFailed,
                    "Die Tabelle " + path_ + " kann nicht gekürzt werden.");
    return writeEndMark(err);
}

// Writes the waiting records of a batch, each run of adjacent records in one
// write: straight from the backlog when they stand there one after the other (written in
// ascending order), otherwise gathered in pieces of up to kRunBytes. A record goes only whole.
// When a write fails, the run it was writing gets the bytes back that the file held, and the
// records not written are taken back (dropBacklog): every record is then the old one or the
// new one, and the table reads as the file holds it.
bool Table::writeBacklog(Error& err)
{
    constexpr size_t kRunBytes = 256 * 1024;
    const uint32_t rl = hdr_.recordLength;
    const size_t perPiece = std::max<size_t>(1, kRunBytes / rl);
    std::string gathered;
    // The notes the records point at reach the disk first: on a table held alone once for all
    // the records that waited (notesWait).
    if (!backlog_.empty() &&
        !(mode_ == ShareMode::Exclusive && memo_.isOpen() ? memo_.sync(err) : notesOnDisk(err))) {
        dropBacklog();
        return false;
    }
    const auto bytesOf = [&](const std::string& from, auto first, auto end, bool inPlace) {
        if (inPlace)
            return from.data() + first->second;
        gathered.clear();
        for (auto it = first; it != end; ++it)
            gathered.append(from, it->second, rl);
        return static_cast<const char*>(gathered.data());
    };
    while (!backlog_.empty()) {
        auto end = backlog_.begin();
        const uint32_t first = end->first;
        const size_t from = end->second;
        size_t n = 0;
        bool inPlace = true;
        for (; end != backlog_.end() && end->first == first + n; ++end, ++n) {
            inPlace = inPlace && end->second == from + n * rl;
            if (!inPlace && n >= perPiece)
                break;
        }
        const uint64_t pos = hdr_.headerLength + uint64_t(first - 1) * rl;
        const bool written =
            !failAt("batch.records") &&
            putBytes(bytesOf(backlogBytes_, backlog_.begin(), end, inPlace), n * rl, off_t(pos));
        if (!written) {
            fail(&err, ErrorCode::WriteFailed,
                 "Schreibfehler in der Tabelle " + path_ + ": " + std::strerror(errno));
            // A write cut off inside the run may have changed some of its records.
            if (!putBytes(bytesOf(backlogOnFile_, backlog_.begin(), end, inPlace), n * rl,
                          off_t(pos)))
                keepIndexMarks_ = true;
            dropBacklog();
            return false;
        }
        backlog_.erase(backlog_.begin(), end);
    }
    backlogBytes_.clear(); // its memory serves the next batch
    backlogOnFile_.clear();
    endAbandonedMemos();
    return true;
}

void Table::noteAbandonedMemos(const std::string& before, const std::string& now)
{
    if (!memo_.isOpen() || memo_.kind() != MemoKind::Dbt3)
        return;
    for (size_t i = 0; i < fields_.size(); ++i) {
        uint32_t was = 0, is = 0;
        if (isMemoField(fields_[i]) &&
            memoPointer(before.data() + offsets_[i], fields_[i].length, was) && was != 0 &&
            (!memoPointer(now.data() + offsets_[i], fields_[i].length, is) || is != was))
            abandonedMemos_.push_back(was);
    }
}

// A failure leaves the blocks as they were: the record is written all the same.
void Table::endAbandonedMemos()
{
    for (const uint32_t block : abandonedMemos_) {
        Error ignored;
        memo_.endAbandoned(block, ignored);
    }
    abandonedMemos_.clear();
}

// Takes back the records of the batch that did not reach the file: their index keys go back to
// those of the records on file, the current record reads as the file holds it (a change not yet
// flushed stays pending on top of it), and nothing reads the bytes that were not written.
void Table::dropBacklog()
{
    const uint32_t rl = hdr_.recordLength;
    for (const auto& [recno, at] : backlog_) {
        const std::string waiting = backlogBytes_.substr(at, rl);
        const std::string onFile = backlogOnFile_.substr(at, rl);
        std::vector<IndexChange> done;
        Error e;
        // A shared table's index files go back as they were at the batch's start instead.
        if (mode_ == ShareMode::Exclusive && waiting != onFile &&
            !applyIndexChanges(&waiting, &onFile, recno, done, e))
            keepIndexMarks_ = true;
        if (recno == recno_ && !eof_) {
            orig_ = onFile;
            if (!dirty_ && !pendingInsert_)
                rec_ = onFile;
        }
    }
    backlog_.clear();
    backlogBytes_.clear();
    backlogOnFile_.clear();
    abandonedMemos_.clear(); // their records still point at them
    window_.clear();
    lastRead_ = 0;
}

bool Table::flush(Error& err)
{
    if (fd_ < 0)
        return true;
    bool ok = flushRecord(err);
    if (batchOpen_)
        return ok; // the header and the pages go when the batch ends
    // Records that waited for their notes: the notes, then the records, then the count.
    if (!writeWaiting(err))
        return false;
    if (headerDirty_) {
        // The records appended since the count was last written are on the disk before it.
        ok = recordsBeforeCount(hdr_.recordCount, err) && writeHeaderCounters(err) && ok;
        ok = writeEndMark(err) && ok;
    }
    bool indexesOk = true;
    for (auto& s : indexes_)
        if (!s->index->flush(err))
            indexesOk = false;
    // An exclusive table's marks go once the record and every page are written and brought to
    // the disk with the notes; a failed write or sync keeps them (and the pages), so that a
    // later flush may still succeed or the next open rebuilds the files. A flush that changed
    // anything reports success only once it is on the disk.
    if (ok && indexesOk && mode_ == ShareMode::Exclusive && !readOnly_ &&
        (!syncHeldAlone(err) || (!keepIndexMarks_ && !endIndexChanges(err))))
        indexesOk = false;
    return ok && indexesOk;
}

} // namespace xbase
