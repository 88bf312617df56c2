// Internal: the one owner of an index file and of every change made to it.
//
// Owns: the open file (positioned reads and writes, RawFile), the journal beside it
// (index_journal.h), the knowledge that its update lock is held, and the order in which one
// change reaches the disk. The layout that reads the file (NtxTree; CdxFile for all tags of one
// compound file, which share one owner) keeps only its page and header encoding: it reads and
// writes through this object and says where the stamp of a change lies (IndexStamp), but it
// never decides when the journal, the mark, the pages and the clearing of the mark are written.
//
// Promises:
// - A change of a shared file reaches the disk in this order and no other: the journal (the
//   former bytes of every range the change overwrites, the records it is for and the stamp),
//   then the stamp (mark and change id) over the header as it was, brought to the disk
//   (fdatasync), then the pages (those the file grows by first, the header last; pages in the
//   header's block of the file go in the header's write, which a kill cannot cut), brought to
//   the disk too, and only then, in a write of its own, the clearing of the mark. Nothing of
//   the change is on disk before its journal; a power cut never keeps a page of the change
//   without its mark, and a cleared mark on the disk never stands beside a page of its change
//   that the disk lost. The caller writes the records the change is for between the pages and
//   the clearing, and brings them to the disk before it.
// - A mark is cleared only after a sync of every write made while the file carried it: the
//   owner refuses the clearing otherwise (owesSync). A recovery is a change like a save: the
//   pages it puts back from a dead writer's journal are written under that writer's mark, and
//   the change that brings the keys in line syncs them before its own clearing of the mark. A
//   change of a file held alone (Direct) keeps no journal: its mark reaches the disk before
//   any page, and the table holding the file brings the pages there before the mark goes.
// - Every move is checked against the state: an illegal move (a commit before begin, pages
//   without a journal, a begin without the update lock, an unlock while a change runs, anything
//   but rollback, abandon, unlock or close after an error) throws IllegalMove and writes nothing.
// - The update lock is taken and given back here, on a descriptor of this object's own, at the
//   place the format's other writers lock (setUpdateLock); the state says whether it is held.
//   HeldUpdateLock gives it back when its scope ends, also when an exception passes.
// - rollback() leaves the file as it was at begin(): the former bytes go back and reach the
//   disk before the mark goes. When one of its writes fails, the mark stays on the file beside
//   the journal and the owner ends in Error: it never vouches for a file it could not put
//   back. abandon() writes nothing and leaves the mark and journal of a committed change on
//   disk for whoever comes next.
// - recover() follows only a journal that fits this file (its shape, its stamp, and pages that
//   hold their before- or after-image); otherwise it writes nothing.
#pragma once

#include "platform/xbase/raw_file.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace xbase::detail
{

// Where a layout keeps the stamp of a change: the mark and the change id in its first header
// (kChangeMarkOffset), as read last or written. The layout encodes them; the owner decides
// when they are written.
class IndexStamp
{
  public:
    virtual ~IndexStamp() = default;
    virtual bool markOnFile() const = 0;
    // Writes the mark at once (kept when the owner keeps the writes of a change).
    virtual void writeMark(bool on) = 0;
    virtual uint64_t changeId() const = 0;
    virtual void writeChangeId(uint64_t id) = 0;
    // The shape a journal of this file must have, with the stamp's ranges in file order.
    virtual JournalShape journalShape() const = 0;
};

// A move the state of the owner does not allow: a programming error, reported as a failed
// write that changed nothing.
struct IllegalMove : IoFailure {
    using IoFailure::IoFailure;
};

// The update lock could not be had for reading while the file was opened (open with a wait).
struct LockRefused : IoFailure {
    using IoFailure::IoFailure;
};

class SharedIndexFile
{
  public:
    // Closed: no file. Reading: open, the update lock not held. Locked: the update lock held (or
    // the file held alone), no change runs. Changing: a change runs, its writes are kept in
    // memory, nothing of it is on disk. Journaled: its journal and stamp (the mark) are on disk,
    // its pages not. PagesWritten: its pages are on the disk too (synced), the mark still set.
    // Cleared: the mark is off again; end() closes the change, rollback() can still take it
    // back. Direct: a change of a file held alone, without a journal: the mark went to disk at
    // once, pages go straight to the file. Error: a write of the change or of its roll-back
    // failed; only rollback, abandon, unlock and close are allowed.
    enum class State {
        Closed,
        Reading,
        Locked,
        Changing,
        Journaled,
        PagesWritten,
        Cleared,
        Direct,
        Error
    };

    // How the file is held while Locked: by the update lock (for reading or for writing), or
    // alone, without a lock, because its caller holds the whole table alone.
    enum class Hold { None, Read, Write, Alone };

    SharedIndexFile() = default;
    ~SharedIndexFile();
    SharedIndexFile(const SharedIndexFile&) = delete;
    SharedIndexFile& operator=(const SharedIndexFile&) = delete;

    // The layout that encodes the stamp (set once, by the layout that opens the file).
    void setStamp(IndexStamp& stamp) { stamp_ = &stamp; }

    // --- The file: positioned I/O (see RawFile); writes are kept while a change runs.
    // With `readLockWaitMs` >= 0 the update lock is taken for reading at once, before anything
    // is read (Locked, Hold::Read; LockRefused and closed when another holds it that long).
    bool open(const std::string& path, bool create, bool readOnly, int readLockWaitMs = -1);
    void close();
    void setUpdateLock(LockRange r)
    {
        update_ = r;
        io_.setUpdateLock(r);
    }
    bool isOpen() const { return io_.isOpen(); }
    bool readOnly() const { return io_.readOnly(); }
    const std::string& path() const { return io_.path(); }
    uint64_t size() const { return io_.size(); }
    std::optional<uint64_t> ownSize() const { return io_.ownSize(); }
    void forgetSize() { io_.forgetSize(); }
    void read(uint64_t off, void* buf, size_t n) const { io_.read(off, buf, n); }
    void write(uint64_t off, const void* buf, size_t n) { io_.write(off, buf, n); }
    void truncate(uint64_t n) { io_.truncate(n); }
    // Brings every write made so far to the disk (step "index.sync:" and its path); throws
    // IoFailure.
    void syncWrites() { io_.syncWrites(); }
    // Whether a write reached the file since the last syncWrites.
    bool unsynced() const { return io_.unsynced(); }
    void forgetReads() const { io_.forgetReads(); }
    std::map<uint64_t, std::string> takeReads() const { return io_.takeReads(); }
    void keepOlderReads(std::map<uint64_t, std::string>&& older) const
    {
        io_.keepOlderReads(std::move(older));
    }

    // --- The state and its moves.
    State state() const { return state_; }
    static const char* stateName(State s);
    // A change runs (from begin or beginDirect until end, rollback or abandon).
    bool inChange() const;
    // A change runs whose writes are kept and journaled.
    bool journaling() const;
    // The stamp as the layout read it last or wrote it.
    bool markFound() const { return stamp_ && stamp_->markOnFile(); }

    // Reading/Locked -> Locked: takes the update lock (`kind`), waiting at most `waitMs`; false,
    // with the state as it was, when another holds it that long. A lock held already is turned
    // into `kind`.
    bool lock(LockKind kind, int waitMs);
    // Reading -> Locked without a lock: the caller holds the whole table, and so this file, alone.
    void holdAlone();
    // Locked/Error -> Reading: the lock is given back (a change that failed is forgotten without
    // a write). Refused while a change runs: it ends (end, rollback, abandon) first.
    void unlock();
    Hold hold() const { return hold_; }
    // The file's identity on disk (device, inode), asked once per open; {0, 0} when it cannot
    // be asked.
    std::pair<uint64_t, uint64_t> identity() const;
    // Another writer may have run since this object read the file last, and may have left a
    // journal (the layout, which reads the change counter, forgets the size when one did).
    void noteOtherWriters() { io_.noteOtherWriters(); }
    // Locked (not for reading only) -> Changing: the writes from now on stay in memory. A second
    // begin while a change runs (another tag of the same file) joins it.
    void begin();
    // Locked -> Direct (a file held alone): the journal is emptied, then the mark written and
    // brought to the disk. When that sync fails the change does not begin: the mark is put back
    // as it was, the state stays Locked and the failure goes on to the caller.
    void beginDirect();
    // Changing/Journaled -> Journaled: the journal naming `records` and the kept writes, then
    // the stamp (a new change id, the mark) over the header as it was, brought to the disk.
    // With `syncJournal` the journal is brought to the disk before the stamp is written, so that
    // a power cut never keeps the mark without the journal (a batch, whose records stand behind
    // the count until its end). False, nothing written and the state unchanged, when nothing is
    // kept (the change alters nothing here yet).
    bool commit(const std::vector<JournalRecord>& records, bool syncJournal = false);
    // Journaled -> PagesWritten: the kept writes reach the file, the header last, and are brought
    // to the disk (one fdatasync); the mark stays set. A change that kept nothing (Changing)
    // moves on too, without a write, and syncs only what owesSync() names; once written, a
    // second call (another tag) does nothing.
    void writePages();
    // Whether writes made while the file carries its mark are not on the disk yet (the pages a
    // recovery put back): the mark may not go before writePages (or a rollback) brings them
    // there. Never for a Direct change (the table holding the file alone syncs its pages).
    bool owesSync() const;
    // Whether the change keeps writes that its journal does not hold yet (commit writes it).
    bool keepsWrites() const { return io_.holdsChanges(); }
    // PagesWritten/Direct -> Cleared: the mark goes off in a write of its own (a change that
    // kept nothing writes nothing). Refused (IllegalMove) while owesSync(). A failed write
    // leaves the state as it was, for a retry.
    void clearMark();
    // Cleared/Direct/Changing (nothing kept) -> Locked: the change ends. A Direct change whose
    // mark was not cleared keeps it on disk, so that the file is rebuilt before it is trusted.
    void end();
    // pages, the mark clear and the end in one.
    void finish();
    // Any change -> Locked: the file goes back to what it was at begin (journaled changes: from
    // the journal in memory, brought to the disk) and the mark is cleared; a Direct change keeps
    // its mark. `reread` is called between the two: the layout forgets its cached pages and
    // reads its header anew. A failed write -> Error, the mark left on the file.
    void rollback(const std::function<void()>& reread);
    // Any change -> Locked without a write: the mark and journal on disk stay for the next
    // writer (a write of the change may have reached the file).
    void abandon();
    // Locked, no change: the pages of the unfinished change whose mark the file carries go back
    // from the journal beside the file; the mark stays on until the caller has brought the
    // records the journal names in line (a change of its own: begin, commit, writePages, the
    // records synced, clearMark), and the pages put back reach the disk in that change's
    // writePages or commit before the mark can go (owesSync). False (`why`) when there is no
    // journal that can be trusted: nothing is written then.
    bool recover(JournalContent& out, std::string& why);

    // Whether the file at `path` carries the mark while nobody holds its update lock `update`
    // and no journal beside it that fits `shape` can put the change right.
    static bool interruptedOnDisk(const std::string& path, const JournalShape& shape,
                                  LockRange update);

  private:
    void require(bool allowed, const char* move) const;
    // Runs a write step; a failure moves to Error and goes on to the caller.
    template <class Step> void writing(Step step);

    void releaseLock() noexcept;

    RawFile io_;
    IndexStamp* stamp_ = nullptr;
    // The descriptor the update lock is held on (open with the file), and its place.
    int lockFd_ = -1;
    LockRange update_ = indexUpdateLock(LockScheme::FoxPro);
    Hold hold_ = Hold::None;
    mutable std::optional<std::pair<uint64_t, uint64_t>> identity_;
    // Invariant: Changing, Journaled, PagesWritten and Cleared keep io_ holding or hold the
    // committed journal; Locked and Reading keep nothing in memory (io_ holds no writes).
    State state_ = State::Closed;
};

// The update lock of one owner, held for a scope: taken (or the file declared held alone) by
// take/holdAlone, given back when the scope ends unless kept; a change still running then is
// abandoned first, without a write (its journal and mark, if on disk, stay for the next writer).
class HeldUpdateLock
{
  public:
    explicit HeldUpdateLock(SharedIndexFile& file) : file_(&file) {}
    HeldUpdateLock(const HeldUpdateLock&) = delete;
    HeldUpdateLock& operator=(const HeldUpdateLock&) = delete;
    ~HeldUpdateLock();
    bool take(LockKind kind, int waitMs);
    void holdAlone();
    // The lock stays held beyond the scope (its holder gives it back later).
    void keep() { held_ = false; }
    // A lock taken earlier (or a hold alone) is given back with this scope.
    void adopt() { held_ = true; }
    bool held() const { return held_; }

  private:
    SharedIndexFile* file_;
    bool held_ = false;
};

} // namespace xbase::detail
