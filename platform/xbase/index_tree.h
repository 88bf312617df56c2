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

#include "platform/xbase/shared_index_file.h"

#include <algorithm>
#include <cstdint>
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

// Sets every field of `p` to its default but keeps its entries, for a decoder to overwrite
// (their keys keep their room) or cut off: a page dropped from a cache is decoded into again.
inline void clearKeepingEntries(Page& p)
{
    std::vector<Entry> e = std::move(p.e);
    p = Page{};
    p.e = std::move(e);
}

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
    PageSink(SharedIndexFile& file, uint64_t start, size_t pageSize)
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
    SharedIndexFile& file_;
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

    // The owner of the file the tree lies in (shared by the tags of a compound file): the
    // change of the file, its journal, its stamp and its mark go through it.
    virtual SharedIndexFile& owner() = 0;
    // Forgets every cached page, changed or not, and the cursor; reads the header anew.
    virtual void forgetAll() = 0;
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
template <class Write>
bool writeDirtyPages(PageMap& cache, std::vector<uint32_t>& dirty, Write write)
{
    const auto fresh = [&](uint32_t off) {
        const auto it = cache.find(off);
        return it != cache.end() && it->second->fresh;
    };
    std::sort(dirty.begin(), dirty.end(), [&](uint32_t a, uint32_t b) {
        const bool fa = fresh(a), fb = fresh(b);
        return fa != fb ? fa : a < b;
    });
    bool any = false;
    for (const uint32_t off : dirty) {
        auto it = cache.find(off);
        if (it == cache.end() || !it->second->dirty)
            continue; // released meanwhile, or listed twice
        write(off, *it->second);
        it->second->dirty = false;
        it->second->fresh = false;
        any = true;
    }
    dirty.clear();
    return any;
}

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
    void forgetAll() final;

  protected:
    explicit PagedTree(uint32_t pageSize) : pageSize_(pageSize) {}

    // The end of the part of the file that holds whole pages.
    virtual uint64_t fileEnd() const = 0;
    // Reads and decodes the page at `off` (already checked to lie inside the file) into `into`,
    // which may hold a page read before (see clearKeepingEntries).
    virtual void readPage(uint32_t off, Page& into) = 0;
    // The free list: its first page, whether `off` ends it, and whether the page at `off` has the
    // form of a free page (`next` gets its link).
    virtual uint32_t freeListHead() const = 0;
    virtual bool endsFreeList(uint32_t off) const = 0;
    virtual bool looksFreePage(uint32_t off, uint32_t& next) = 0;
    // Every page of the tree, walked from the root with the layout's own structure checks.
    virtual std::unordered_map<uint32_t, bool> verifyPages() = 0;
    // The re-read of the header (and size) after a change was taken back.
    virtual void reloadHeader() = 0;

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
    template <class Write> bool writeChangedPages(Write write)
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
    // Moves the cached pages that carry no unwritten changes out of the cache, keeping up to
    // kSparePages of them for loadPage to decode into: a shared change reads the pages on its
    // path anew after another writer's change, and their entries and keys need no new memory.
    void dropCleanPages();
    // The walk begins anew with the next move (after a change, or pages read anew).
    void forgetWalk()
    {
        walkDir_ = 0;
        walkPath_.clear();
    }
    void clearWalkPages();

    const uint32_t pageSize_;
    std::vector<uint32_t> dirtyList_; // pages changed since the last flush
    static constexpr size_t kSparePages = 32;
    std::vector<std::unique_ptr<Page>> spare_; // pages out of the cache, for loadPage
    // The run of steps (see step): the pages it entered, its direction (0: none yet), and the
    // path and entry the last move left the cursor on.
    std::unordered_set<uint32_t> walkSeen_;
    int walkDir_ = 0;
    bool stepping_ = false;
    std::vector<PathPos> walkPath_;
    Entry walkEntry_;
};

} // namespace xbase::detail
