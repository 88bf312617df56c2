// Internal: the page store and the two tree layouts behind xbase::Index.
//
// Both formats keep decoded pages in a cache keyed by file offset (PagedTree, below); changed
// pages are encoded and written on flush(). A cursor is the path from the root to the current entry
// (page offset and entry index per level), so that navigation never follows sibling links and a
// damaged file cannot make it loop. Every page read is checked (offset inside the file, counts that
// fit the page, no page twice on one path), and so is every walk (no page entered twice by one run
// of next() or prev(), no entry met at a second place); a failed check throws CorruptPage, which
// the Index front end turns into ErrorCode::CorruptIndex.
#pragma once

#include "platform/xbase/error.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/index_journal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace xbase::detail
{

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
// A change of a shared file is journaled: from holdWrites() on, write() keeps what it is given
// in memory, and read() and size() show the kept bytes over the file's. The change then reaches
// the file in three steps: writeJournal() writes the journal beside the file (the former bytes
// of every kept range with the sum of what the change writes there, the file's sizes before and
// after and the record the change is for) in one write, writeStamp() writes the mark with the
// rest of the stamp over the header as it was (nothing else of the header: its root still
// points at pages on file), writeHeld() the rest: the pages the file grows by first, then the
// others from the back of the file to its header. undo() puts the file back as it was at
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
    void read(uint64_t off, void* buf,
              size_t n) const; // throws IoFailure / CorruptPage on short read
    void write(uint64_t off, const void* buf, size_t n); // throws IoFailure
    void truncate(uint64_t n);
    void sync();

    // The journaled change (all of these but holding() throw IoFailure when a write fails). A
    // second holdWrites() while one runs (tags of one file) joins it.
    void holdWrites();
    bool holding() const { return holding_; }
    bool holdsChanges() const { return !held_.empty(); }
    // `records`: the records the change is for, with their former images; `stamp`: the
    // ranges of the header that bind the journal to the change (JournalContent::stamp), read
    // as the kept writes show them.
    void writeJournal(const std::vector<JournalRecord>& records,
                      const std::vector<std::pair<uint64_t, size_t>>& stamp, uint32_t pageSize);
    // Writes the kept bytes of the stamp's ranges at once, in one write over the former bytes
    // between them; the kept writes stay for writeHeld().
    void writeStamp(const std::vector<std::pair<uint64_t, size_t>>& stamp);
    void writeHeld(); // and stops holding
    // Puts the file back as it was at holdWrites() and stops holding; the bytes of the journal's
    // stamp stay as the change wrote them wherever a former range covers them, so that the
    // mark stays on until its owner clears it and the journal still belongs to the file.
    void undo();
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
    // The bytes read so far may no longer be the file's (it was read anew).
    void forgetReads() const;
    // The bytes read so far, taken out: what is read from now on is remembered alone, and
    // keepOlderReads() puts back those of the taken ranges that no later read overlaps.
    std::map<uint64_t, std::string> takeReads() const;
    void keepOlderReads(std::map<uint64_t, std::string>&& older) const;

  private:
    void writeDisk(uint64_t off, const char* buf, size_t n);
    void readDisk(uint64_t off, char* buf, size_t n) const;
    std::string formerBytes(uint64_t off, size_t n) const;
    void remember(uint64_t off, const char* buf, size_t n) const;
    void overwriteSeen(uint64_t off, std::string_view bytes) const;
    // Empties the journal this object wrote or followed, under the file's update lock.
    void emptyOwnJournal();

    int fd_ = -1;
    bool readOnly_ = false;
    std::string path_;
    LockRange updateLock_ = indexUpdateLock(LockScheme::FoxPro);
    // The file's size as last seen (sizeKnown_), kept up to date by this object's writes.
    mutable uint64_t size_ = 0;
    mutable bool sizeKnown_ = false;
    bool holding_ = false;
    uint64_t sizeAtHold_ = 0;
    std::map<uint64_t, std::string> held_; // kept writes: disjoint, not touching each other
    // Bytes of the file as read (from the first holdWrites on): disjoint ranges.
    mutable std::map<uint64_t, std::string> seen_;
    bool remembering_ = false;
    // The journal written for the change that runs, and whether any kept range reached the file.
    std::optional<JournalContent> committed_;
    bool wroteHeld_ = false;
    JournalFile journal_;
    bool journalOwn_ = false;    // this object wrote or followed the journal, not emptied yet
                                 // (emptied at close)
    bool journalForeign_ = true; // another writer may have left one
};

struct Entry {
    std::string key;
    uint32_t recno = 0;
    uint32_t child = 0; // file offset of the child page, 0 in leaves
};

struct Page {
    uint32_t off = 0;
    bool leaf = true;
    bool dirty = false;
    std::vector<Entry> e;
    uint32_t rightChild = 0;    // NTX: the child right of the last key
    uint32_t left = 0xFFFFFFFF; // CDX: sibling links
    uint32_t right = 0xFFFFFFFF;
    // CDX leaves: bytes the compressed keys take and the greatest record number, kept up to date
    // by inserts so that the fit test need not pack the page again; sizeValid false = unknown.
    bool sizeValid = false;
    size_t stored = 0;
    uint32_t maxRec = 0;
    // Allocated by the change not yet written: no page on disk points at it yet, so it is
    // written before the pages that will.
    bool fresh = false;
};

// The keys of a bulk build in index order: fixed-width key bytes kept in the order they were
// collected, the record number of each, and the collection slots in index order. The layouts
// write their pages straight from it, without a string per key.
struct SortedKeys {
    const char* keys = nullptr;       // keyLen bytes per collected key
    const uint32_t* recnos = nullptr; // record number per collected key
    std::vector<uint32_t> order;      // collection slots, in index order
    size_t keyLen = 0;

    size_t size() const { return order.size(); }
    std::string_view key(size_t i) const { return {keys + size_t(order[i]) * keyLen, keyLen}; }
    uint32_t recno(size_t i) const { return recnos[order[i]]; }
};

// The pages of a new file, written in file order from `start` on: each page is filled in a
// buffer of a few hundred kilobytes that goes to the file whenever it is full, so that a build
// writes in large pieces without holding the whole file in memory.
class PageSink
{
  public:
    PageSink(RawFile& file, uint64_t start, size_t pageSize)
        : file_(file), at_(start), pageSize_(pageSize)
    {
        buf_.reserve(kPiece);
    }
    // The next page to fill (not cleared).
    unsigned char* next()
    {
        if (buf_.size() + pageSize_ > kPiece)
            finish();
        buf_.resize(buf_.size() + pageSize_);
        return buf_.data() + buf_.size() - pageSize_;
    }
    // Writes the pages not yet written (throws IoFailure).
    void finish()
    {
        if (buf_.empty())
            return;
        file_.write(at_, buf_.data(), buf_.size());
        at_ += buf_.size();
        buf_.clear();
    }

  private:
    static constexpr size_t kPiece = 256 * 1024;
    RawFile& file_;
    uint64_t at_;
    size_t pageSize_;
    std::vector<unsigned char> buf_;
};

// One order, independent of the layout: the front end talks to this.
class Tree
{
  public:
    virtual ~Tree() = default;

    virtual int keyLength() const = 0;
    virtual bool physicallyDescending() const = 0;

    virtual void insert(const std::string& key, uint32_t recno) = 0;
    virtual bool remove(const std::string& key, uint32_t recno) = 0;

    // Cursor; each returns false when it ran off the end.
    virtual bool first() = 0;
    virtual bool last() = 0;
    virtual bool next() = 0;
    virtual bool prev() = 0;
    // First entry whose key (its first prefix.size() bytes) is not before `prefix`.
    virtual bool seekGE(std::string_view prefix) = 0;
    // First entry not before the pair (key, recno).
    virtual bool seekPair(std::string_view key, uint32_t recno) = 0;
    virtual bool valid() const = 0;
    virtual const Entry& current() const = 0;
    virtual void resetCursor() = 0;

    // Structure check beyond the key order (throws CorruptPage): for CDX the inner keys equal the
    // last key of their child and the neighbour links match; for both, leaves on one level.
    virtual void verify() = 0;
    virtual void flush() = 0;
    virtual void dropCache() = 0;
    // Maximum number of pages, for loop guards.
    virtual uint64_t pageBudget() const = 0;
    // Check of the list of free pages (throws CorruptPage): every page on it lies in the file,
    // has the form of a free page, is not part of the tree and is listed once.
    virtual void verifyFreePages() = 0;
    // Counter the file raises with every written change; another value after a reload means
    // that someone else changed the file.
    virtual uint32_t changeCount() const = 0;

    // The mark of a change in progress (kChangeMarkOffset): written at once (throws IoFailure),
    // kept by every later header write; while the file keeps its writes (RawFile) it is kept too.
    virtual void setChangeMark(bool on) = 0;
    // Whether the header as read last (at open or by dropCache) carried the mark.
    virtual bool changeMarkFound() const = 0;
    // The id of the change beside the mark, as read last or written; setChangeId writes a new
    // one at once (throws IoFailure).
    virtual uint64_t changeId() const = 0;
    virtual void setChangeId(uint64_t id) = 0;
    // The header ranges the mark, the change id and the file's change counter lie in: the stamp
    // of a journaled change (JournalContent::stamp), in file order.
    virtual std::vector<std::pair<uint64_t, size_t>> stampRanges() const = 0;
    // The shape a journal of this file must have (journalFits).
    virtual JournalShape journalShape() const = 0;

    // A journaled change of a shared file (RawFile, index_journal.h). Each throws IoFailure when
    // a write fails.
    // beginJournal: the changes from now on stay in memory.
    virtual void beginJournal() = 0;
    // commitJournal: every changed page and header goes to the kept writes, then the journal
    // naming the `records` the change is for (with their former images) and the mark reach the
    // file. False (nothing written) when the change alters nothing here.
    virtual bool commitJournal(const std::vector<JournalRecord>& records) = 0;
    // writeJournaled: the kept writes reach the file (after commitJournal).
    virtual void writeJournaled() = 0;
    // undoChanges: the file goes back to what it was at beginJournal and every page and header
    // change made since is forgotten (the cache is forgotten and the header read anew, also when
    // a restoring write fails). The mark stays as the file carries it.
    virtual void undoChanges() = 0;
    // abandonJournal: the change is forgotten without a write: its mark and journal stay on
    // disk for whoever comes next (a write of the change may have reached the file).
    virtual void abandonJournal() = 0;
    // endJournal: the change ends (the mark is off by then; its journal stays until the file is
    // closed).
    virtual void endJournal() = 0;
    // recoverJournal: the pages of the unfinished change whose mark the file carries go back
    // from the journal beside the file, the mark stays on; `out` gets the journal. False (`why`)
    // when there is no journal that can be trusted; nothing is written then.
    virtual bool recoverJournal(JournalContent& out, std::string& why) = 0;
    // clearJournal: empties the journal before a mark set without one.
    virtual void clearJournal() = 0;
    // noteOtherWriters: the file was locked anew; another writer may have left a journal.
    virtual void noteOtherWriters() = 0;
};

// Compares two keys over the first n bytes (n = the shorter length); descending trees invert.
int compareKeys(std::string_view a, std::string_view b, bool descending);

// Orders an entry against the pair (key, recno): by key first, then by record number.
int comparePair(const Entry& e, std::string_view key, uint32_t recno, bool descending);

// Deepest tree a cursor follows; a deeper path only comes from a damaged file.
constexpr int kMaxTreeDepth = 48;

// One level of a cursor path: the page and the entry index on it.
struct PathPos {
    uint32_t off;
    int idx;
    bool operator==(const PathPos&) const = default;
};

// Appends a level to a cursor path; throws CorruptPage when the path grows deeper than
// kMaxTreeDepth or meets a page that is already on it.
void pushPathLevel(std::vector<PathPos>& path, uint32_t off, int idx);

// Decoded pages by file offset.
using PageMap = std::unordered_map<uint32_t, std::unique_ptr<Page>>;

// Hands every page listed in `dirty` that still carries changes to `write`, marks it clean and
// empties the list; true when any page was written. Fresh pages go first, then the others in
// file order: a page that points at a new page reaches the file only after it, so that the file
// never points past its end, even when a write fails half way.
bool writeDirtyPages(PageMap& cache, std::vector<uint32_t>& dirty,
                     const std::function<void(uint32_t off, const Page& page)>& write);

// Forgets the cached pages that carry no unwritten changes.
void dropCleanPages(PageMap& cache);

// What the CDX and NTX trees share: decoded pages cached by file offset, the list of pages changed
// since the last flush, and the cursor, kept as the path from the root to the current entry (page
// offset and entry index per level) with a copy of that entry.
//
// Promises: a page is read from the file only after its offset was checked against the page size
// and the end of the file; a path never grows past kMaxTreeDepth nor holds a page twice (both
// throw CorruptPage); a changed page is listed for flush once, however often it changes; and
// dropping the cache keeps every page with unwritten changes.
class PagedTree : public Tree
{
  public:
    bool valid() const final { return !path_.empty(); }
    const Entry& current() const final { return cur_; }
    void resetCursor() final { path_.clear(); }
    uint64_t pageBudget() const final { return fileEnd() / pageSize_ + 1; }
    void verifyFreePages() final;
    void beginJournal() final { rawFile().holdWrites(); }
    bool commitJournal(const std::vector<JournalRecord>& records) final;
    void writeJournaled() final { rawFile().writeHeld(); }
    void undoChanges() final;
    void abandonJournal() final;
    void endJournal() final { rawFile().endJournal(); }
    bool recoverJournal(JournalContent& out, std::string& why) final;
    void clearJournal() final { rawFile().clearJournal(); }
    void noteOtherWriters() final { rawFile().noteOtherWriters(); }

  protected:
    explicit PagedTree(uint32_t pageSize) : pageSize_(pageSize) {}

    // The end of the part of the file that holds whole pages.
    virtual uint64_t fileEnd() const = 0;
    // Reads and decodes the page at `off` (already checked to lie inside the file).
    virtual Page readPage(uint32_t off) = 0;
    // The free list: its first page, whether `off` ends it, and whether the page at `off` has the
    // form of a free page (`next` gets its link).
    virtual uint32_t freeListHead() const = 0;
    virtual bool endsFreeList(uint32_t off) const = 0;
    virtual bool looksFreePage(uint32_t off, uint32_t& next) = 0;
    // Every page of the tree, walked from the root with the layout's own structure checks.
    virtual std::unordered_map<uint32_t, bool> verifyPages() = 0;
    // The file and the re-read of its header (and size) after undoChanges.
    virtual RawFile& rawFile() = 0;
    virtual void reloadHeader() = 0;
    // Forgets every cached page, changed or not, and the cursor; reads the header anew.
    void forgetAll();
    template <class Step> void thenForgetAll(Step step);

    // The page at `off`, from the cache or read and checked.
    Page& page(uint32_t off)
    {
        const auto it = cache_.find(off);
        return it != cache_.end() ? *it->second : loadPage(off);
    }
    // A new empty page at `off`, cached and listed as changed.
    Page& addPage(uint32_t off);
    void touch(Page& p)
    {
        forgetWalk(); // a changed tree is walked anew
        if (!p.dirty) {
            p.dirty = true;
            dirtyList_.push_back(p.off);
        }
    }
    void push(uint32_t off, int idx)
    {
        if (stepping_ && !walkSeen_.insert(off).second)
            throw CorruptPage("der Durchlauf erreicht Seite " + std::to_string(off) +
                              " ein zweites Mal");
        pushPathLevel(path_, off, idx);
    }
    // The loop guard of a walk. In a sound tree a run of next() (or of prev()) enters every page
    // at most once, from its parent on the way through the order, and every entry stands at one
    // place. `move` is one such step: a page it enters a second time in the same run is shared
    // by two parents (or reached in a circle) and throws CorruptPage instead of handing out its
    // keys again. The run goes on while the cursor stands where the last move left it (a shared
    // table seeks its entry anew before each step) and no page changed or was read anew
    // meanwhile; another direction or another place begins a new run from the pages of the path.
    template <class Move> bool step(int dir, Move move)
    {
        if (dir != walkDir_ || path_ != walkPath_) {
            clearWalkPages();
            for (const PathPos& p : path_)
                walkSeen_.insert(p.off);
            walkDir_ = dir;
        }
        struct Stepping {
            PagedTree* t;
            ~Stepping()
            {
                t->stepping_ = false;
                t->walkPath_ = t->path_;
                t->walkEntry_ = t->cur_;
            }
        } stepping{this};
        stepping_ = true;
        return move();
    }
    // Called by first(), last() and the seeks once the cursor is placed: the entry the last move
    // reached, found again at another place of the tree, is damage (throws CorruptPage); at the
    // same place the run of the last move goes on.
    void placed();
    // Builds the cursor path from `root` down: on each page `pick(page)` gives the entry index
    // that goes onto the path, and `enter(page, index, off)` sets `off` to the page to enter
    // next, or returns false to stop on this page.
    template <class Pick, class Enter> void descend(uint32_t root, Pick pick, Enter enter)
    {
        path_.clear();
        for (uint32_t off = root;;) {
            const Page& p = page(off);
            const size_t i = pick(p);
            push(off, int(i));
            if (!enter(p, i, off))
                return;
        }
    }
    int cmpPair(const Entry& e, std::string_view key, uint32_t recno) const
    {
        return comparePair(e, key, recno, physicallyDescending());
    }
    // Index of the first entry of `p` whose key is not before `prefix`.
    size_t lowerBoundKey(const Page& p, std::string_view prefix) const;
    // Index of the first entry of `p` not before the pair (key, recno).
    size_t lowerBoundPair(const Page& p, std::string_view key, uint32_t recno) const;
    // Hands every changed page to `write` (see writeDirtyPages); true when any was written.
    bool writeChangedPages(const std::function<void(uint32_t off, const Page& page)>& write)
    {
        return writeDirtyPages(cache_, dirtyList_, write);
    }
    // Forgets the clean pages and the cursor, and the bytes read so far unless `keepReads` (those
    // read since the file was last taken anew); true when no page with unwritten changes is left.
    bool dropCleanPagesAndCursor(bool keepReads = false);
    // True while a page may carry changes that flush() has not written yet.
    bool hasUnwrittenPages() const { return !dirtyList_.empty(); }

    PageMap cache_;
    std::vector<PathPos> path_;
    Entry cur_;

  private:
    Page& loadPage(uint32_t off);
    // The walk begins anew with the next move (after a change, or pages read anew).
    void forgetWalk()
    {
        walkDir_ = 0;
        walkPath_.clear();
    }
    void clearWalkPages();

    const uint32_t pageSize_;
    std::vector<uint32_t> dirtyList_; // pages changed since the last flush
    // The run of steps (see step): the pages it entered, its direction (0: none yet), and the
    // path and entry the last move left the cursor on.
    std::unordered_set<uint32_t> walkSeen_;
    int walkDir_ = 0;
    bool stepping_ = false;
    std::vector<PathPos> walkPath_;
    Entry walkEntry_;
};

} // namespace xbase::detail
