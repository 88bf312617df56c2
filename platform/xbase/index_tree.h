// Internal: the page store and the two tree layouts behind xbase::Index.
//
// Both formats keep decoded pages in a cache keyed by file offset; changed pages are encoded and
// written on flush(). A cursor is the path from the root to the current entry (page offset and
// entry index per level), so that navigation never follows sibling links and a damaged file
// cannot make it loop. Every page read is checked (offset inside the file, counts that fit the
// page, no page twice on one path); a failed check throws CorruptPage, which the Index front end
// turns into ErrorCode::CorruptIndex.
#pragma once

#include "platform/xbase/error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace xbase::detail {

struct CorruptPage : std::runtime_error {
    using std::runtime_error::runtime_error;
};
struct IoFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// An open file with positioned reads and writes.
class RawFile {
public:
    RawFile() = default;
    ~RawFile();
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;

    bool open(const std::string& path, bool create, bool readOnly);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool readOnly() const { return readOnly_; }
    uint64_t size() const;
    void read(uint64_t off, void* buf, size_t n) const;    // throws IoFailure / CorruptPage on short read
    void write(uint64_t off, const void* buf, size_t n);   // throws IoFailure
    void truncate(uint64_t n);
    void sync();

private:
    int fd_ = -1;
    bool readOnly_ = false;
};

struct Entry {
    std::string key;
    uint32_t recno = 0;
    uint32_t child = 0;   // file offset of the child page, 0 in leaves
};

struct Page {
    uint32_t off = 0;
    bool leaf = true;
    bool dirty = false;
    std::vector<Entry> e;
    uint32_t rightChild = 0;            // NTX: the child right of the last key
    uint32_t left = 0xFFFFFFFF;         // CDX: sibling links
    uint32_t right = 0xFFFFFFFF;
    // CDX leaves: bytes the compressed keys take and the greatest record number, kept up to date
    // by inserts so that the fit test need not pack the page again; sizeValid false = unknown.
    bool sizeValid = false;
    size_t stored = 0;
    uint32_t maxRec = 0;
};

// One order, independent of the layout: the front end talks to this.
class Tree {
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
};

// Appends a level to a cursor path; throws CorruptPage when the path grows deeper than
// kMaxTreeDepth or meets a page that is already on it.
void pushPathLevel(std::vector<PathPos>& path, uint32_t off, int idx);

// Decoded pages by file offset.
using PageMap = std::unordered_map<uint32_t, std::unique_ptr<Page>>;

// Hands every page listed in `dirty` that still carries changes to `write`, in file order, marks
// it clean and empties the list; true when any page was written.
bool writeDirtyPages(PageMap& cache, std::vector<uint32_t>& dirty,
                     const std::function<void(uint32_t off, const Page& page)>& write);

// Forgets the cached pages that carry no unwritten changes.
void dropCleanPages(PageMap& cache);

} // namespace xbase::detail
