// Internal: an open index file with positioned reads and writes, the keeping of a change's
// writes in memory and the journal beside the file (index_journal.h). Only the file's owner
// (SharedIndexFile) decides when a kept change, its journal and its stamp reach the disk.
#pragma once

#include "platform/xbase/error.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/index_journal.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::detail
{

class SharedIndexFile;

struct CorruptPage : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct IoFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
    // `denied`: the file this user may not write, when that is why the write failed.
    IoFailure(const std::string& what, std::string denied)
        : std::runtime_error(what), deniedFile(std::move(denied))
    {
    }
    std::string deniedFile;
};

// The mark of a change in progress: one byte of the file's first header, 0 when the file agrees
// with its table, 1 from before a writer changes the table's records or the index pages until
// all of them are written. Byte 279 is free in both layouts (NTX: the unused byte between the
// unique and the descending flag; CDX: inside the reserved bytes 16..501 of the
// first header), so other xBase software reads the files as before and leaves it alone. A writer
// sets it only while it holds the file's update lock, so whoever reads it under that lock and
// finds it set knows that its writer ended in the middle of a change. A writer of a shared file
// writes the journal of its change (index_journal.h) before it sets the mark, and one that sets
// the mark without a journal empties the journal first: so a journal that passes its checks
// while the mark is set is the one of the unfinished change: the change is undone from it and the
// keys of the record it names are brought in line with that record; otherwise the file is rebuilt
// before it is used.
constexpr uint64_t kChangeMarkOffset = 279;

// An open file with positioned reads and writes.
//
// A change of a shared file is journaled (the steps are private: SharedIndexFile calls them in
// their order): from holdWrites() on, write() keeps what it is given
// in memory, and read() and size() show the kept bytes over the file's. The change then reaches
// the file in three steps: writeJournal() writes the journal beside the file (the former bytes
// of every kept range with the sum of what the change writes there, the file's sizes before and
// after and the record the change is for) in one write, writeStamp() writes the mark with the
// rest of the stamp over the header as it was (nothing else of the header: its root still
// points at pages on file), writeHeld() the rest: the pages the file grows by first, then the
// others from the back of the file to its header (kept ranges within one block of kWriteBlock
// bytes in one write, which a kill cannot cut). undo() puts the file back as it was at
// holdWrites(). The former bytes come from the reads of the file made since it was last read
// anew (forgetReads), so that a journal costs no read of its own; only a range that was never
// read is read for it.
class RawFile
{
  public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    bool open(const std::string& path, bool create, bool readOnly);
    void close();
    // The file's update lock (file_lock.h), taken by the layout that opens it.
    void setUpdateLock(LockRange r) { updateLock_ = r; }
    bool isOpen() const { return fd_ >= 0; }
    bool readOnly() const { return readOnly_; }
    const std::string& path() const { return path_; }
    uint64_t size() const;
    // The size this object's own writes left, when known since the file was last asked (no
    // fstat); nothing while a change keeps writes. Only for a caller that has seen that nobody
    // else wrote the file since (its change counter): forgetSize() otherwise.
    std::optional<uint64_t> ownSize() const
    {
        if (sizeKnown_ && held_.empty())
            return size_;
        return std::nullopt;
    }
    void forgetSize() { sizeKnown_ = false; }
    void read(uint64_t off, void* buf,
              size_t n) const; // throws IoFailure / CorruptPage on short read
    void write(uint64_t off, const void* buf, size_t n); // throws IoFailure
    void truncate(uint64_t n);

    // The bytes read so far may no longer be the file's (it was read anew).
    void forgetReads() const;
    // The bytes read so far, taken out: what is read from now on is remembered alone, and
    // keepOlderReads() puts back those of the taken ranges that no later read overlaps.
    std::map<uint64_t, std::string> takeReads() const;
    void keepOlderReads(std::map<uint64_t, std::string>&& older) const;

  private:
    friend class SharedIndexFile;
    // The journaled change (all of these but holding() throw IoFailure when a write fails). A
    // second holdWrites() while one runs (tags of one file) joins it.
    void holdWrites();
    bool holding() const { return holding_; }
    bool holdsChanges() const { return !held_.empty(); }
    // `records`: the records the change is for, with their former images; `stamp`: the
    // ranges of the header that bind the journal to the change (JournalContent::stamp), read
    // as the kept writes show them.
    // With `sync` the journal is brought to the disk (step "journal.sync:" and its path).
    void writeJournal(const std::vector<JournalRecord>& records,
                      const std::vector<std::pair<uint64_t, size_t>>& stamp, uint32_t pageSize,
                      bool sync = false);
    // Writes the kept bytes of the stamp's ranges at once, in one write over the former bytes
    // between them; the kept writes stay for writeHeld().
    void writeStamp(const std::vector<std::pair<uint64_t, size_t>>& stamp);
    void writeHeld(); // and stops holding
    // Brings every write made so far to the disk (syncData, step "index.sync:" and its path).
    void syncWrites();
    // Whether a write reached the file (or its size changed) since the last syncWrites.
    bool unsynced() const { return unsynced_; }
    // Puts the file back as it was at holdWrites() and stops holding; the bytes of the journal's
    // stamp stay as the change wrote them wherever a former range covers them, so that the
    // mark stays on until its owner clears it and the journal still belongs to the file. True
    // when anything had to be written for it (the change had written more than its stamp).
    bool undo();
    // Puts the file back from a journal read from disk (see undo for the stamp).
    void restore(const JournalContent& j);
    // The journal beside the file when it may be followed (journalToFollow).
    bool journalToFollow(const JournalShape& shape, JournalContent& out, std::string& why) const;
    // Stops holding and forgets the change, written or not (its journal stays on disk).
    void dropHeld();
    // Ends a journaled change. Its journal stays beside the file (the mark is off, so nobody
    // follows it) and is emptied when the file is closed.
    void endJournal();
    // Empties the journal unless it is known to be empty: before a mark without a journal.
    void clearJournal();
    // Another writer may have run since this object last looked (its journal is not known).
    void noteOtherWriters();

    void writeDisk(uint64_t off, const char* buf, size_t n);
    void readDisk(uint64_t off, char* buf, size_t n) const;
    // The file's bytes at `off` before the change, into `out`.
    void formerBytes(uint64_t off, size_t n, std::string& out) const;
    // The bytes at `off` as remembered from one read or write of this change's lock, when all
    // of them are (no read for them); valid until the next read or write.
    std::optional<std::string_view> knownBytes(uint64_t off, size_t n) const;
    // Writes of kept ranges are joined within blocks of this size (see writeHeld).
    static constexpr uint64_t kWriteBlock = 4096;
    void remember(uint64_t off, const char* buf, size_t n) const;
    void overwriteSeen(uint64_t off, std::string_view bytes) const;
    // Ranges of the file's bytes by their offset (kept writes, bytes read). The nodes of ranges
    // that go are kept (a few, not large ones) for the next ones, so that a change and the reads
    // before it allocate little.
    using Ranges = std::map<uint64_t, std::string>;
    Ranges::node_type takeNode(uint64_t off) const; // a node at `off`, its bytes empty
    void keepNode(Ranges::node_type&& node) const;
    void addRange(Ranges& ranges, uint64_t off, std::string_view bytes) const;
    Ranges::iterator dropRange(Ranges& ranges, Ranges::iterator it) const;
    void dropRanges(Ranges& ranges, Ranges::iterator from, Ranges::iterator to) const;
    static constexpr size_t kSpareNodes = 64;
    static constexpr size_t kSpareBytes = 4 * kWriteBlock;
    mutable std::vector<Ranges::node_type> spareNodes_;
    // Empties the journal this object wrote or followed, under the file's update lock.
    void emptyOwnJournal();

    int fd_ = -1;
    bool readOnly_ = false;
    std::string path_;
    LockRange updateLock_ = indexUpdateLock(LockScheme::FoxPro);
    // The file's size as last seen (sizeKnown_), kept up to date by this object's writes.
    mutable uint64_t size_ = 0;
    mutable bool sizeKnown_ = false;
    bool unsynced_ = false;
    bool holding_ = false;
    uint64_t sizeAtHold_ = 0;
    std::map<uint64_t, std::string> held_; // kept writes: disjoint, not touching each other
    // Bytes of the file as read (from the first holdWrites on): disjoint ranges.
    mutable std::map<uint64_t, std::string> seen_;
    bool remembering_ = false;
    // The journal written for the change that runs, and whether any kept range reached the file.
    std::optional<JournalContent> committed_;
    // The journal of a change that is over, whose storage the next journal is built in, and
    // the bytes of the last joined write: kept so that a change allocates little.
    JournalContent spare_;
    std::string joined_;
    void forgetCommitted();
    bool wroteHeld_ = false;
    JournalFile journal_;
    bool journalOwn_ = false;    // this object wrote or followed the journal, not emptied yet
                                 // (emptied at close)
    bool journalForeign_ = true; // another writer may have left one
};

} // namespace xbase::detail
