// Internal: the Clipper index layout (.NTX).
//
// File: a 1024-byte header, then 1024-byte pages. A page holds the key count, a table of item
// offsets (max items + 1) and the items: child page offset (4), record number (4), key bytes.
// It is a B-tree: keys live in inner pages too; the item after the last key carries only the
// rightmost child. Keys are stored in the order of the index (a descending index stores them
// descending); equal keys follow each other by record number. Page cache, change list and cursor
// path come from PagedTree; this file adds the page format, the B-tree moves and the free list.
#pragma once

#include "platform/xbase/index_rewrite.h"
#include "platform/xbase/index_tree.h"

namespace xbase::detail
{

struct NtxHeader {
    uint16_t signature = 6;
    uint16_t version = 0;
    uint32_t root = 0;
    uint32_t freePage = 0;
    uint16_t itemSize = 0;
    uint16_t keySize = 0;
    uint16_t keyDec = 0;
    uint16_t maxItem = 0;
    uint16_t halfPage = 0;
    std::string keyExpr;
    std::string forExpr;
    std::string tagName;
    bool unique = false;
    bool descending = false;
    bool changeMark = false; // kChangeMarkOffset
    uint64_t changeId = 0;   // kNtxChangeIdOffset
};

// The id of the change whose mark is set (8 bytes, little-endian): the last bytes of the header,
// which the format leaves unused and other xBase software leaves alone.
constexpr uint64_t kNtxChangeIdOffset = 1016;

// The tree is also the layout of its file's stamp (IndexStamp): the mark and the change id in
// its header.
class NtxTree final : public PagedTree, private IndexStamp
{
  public:
    NtxTree();
    // Writes a new file from sorted keys (in index order).
    static std::unique_ptr<NtxTree> create(const std::string& path, NtxHeader header,
                                           const SortedKeys& sorted);
    // Writes the tree into the index file that stands at `path`, in place (rewriteTree): the
    // file comes out as create() writes it.
    static std::unique_ptr<NtxTree> rewrite(const std::string& path, NtxHeader header,
                                            const SortedKeys& sorted);
    // `readLockWaitMs` >= 0: read under the update lock (SharedIndexFile::open).
    static std::unique_ptr<NtxTree> open(const std::string& path, bool readOnly,
                                         int readLockWaitMs = -1);
    // Header of a file in memory (for the open path and the fuzz tests); throws CorruptPage.
    // A header that carries the mark of a change is not trusted for where its root lies (its
    // writer may have died before the root page reached the file): the journal puts the header
    // right before anything is read through it, and every page read is checked on its own.
    static NtxHeader parseHeader(const unsigned char* buf, uint64_t fileSize);

    const NtxHeader& header() const { return h_; }

    int keyLength() const override { return h_.keySize; }
    bool physicallyDescending() const override { return h_.descending; }
    void insert(const std::string& key, uint32_t recno) override;
    bool remove(const std::string& key, uint32_t recno) override;
    bool first() override;
    bool last() override;
    bool next() override;
    bool prev() override;
    bool seekGE(std::string_view prefix) override;
    bool seekPair(std::string_view key, uint32_t recno) override;
    void verify() override;
    void flush() override;
    void dropCache() override;
    uint32_t changeCount() const override { return h_.version; }
    SharedIndexFile& owner() override { return file_; }
    static JournalShape shape()
    {
        return {1024, 1024, {{2, 2}, {kChangeMarkOffset, 1}, {kNtxChangeIdOffset, 8}}};
    }

    // Decodes one page image (validated); public for the fuzz tests.
    static Page decodePage(const unsigned char* buf, uint32_t off, const NtxHeader& h);
    // The same into `p`, which may hold a page decoded before (see clearKeepingEntries).
    static void decodePage(const unsigned char* buf, uint32_t off, const NtxHeader& h, Page& p);

  private:
    using Pos = PathPos;

    // The stamp (IndexStamp).
    bool markOnFile() const override { return h_.changeMark; }
    void writeMark(bool on) override;
    uint64_t changeId() const override { return h_.changeId; }
    void writeChangeId(uint64_t id) override;
    JournalShape journalShape() const override { return shape(); }

    void reloadHeader() override;
    uint64_t fileEnd() const override { return fileEnd_; }
    void readPage(uint32_t off, Page& into) override;
    uint32_t freeListHead() const override { return h_.freePage; }
    bool endsFreeList(uint32_t off) const override { return off == 0; }
    bool looksFreePage(uint32_t off, uint32_t& next) override { return looksFree(off, next); }
    std::unordered_map<uint32_t, bool> verifyPages() override;

    SharedIndexFile file_;
    NtxHeader h_;
    bool headerDirty_ = false;
    // The free list met a page that is not free: no longer followed, left on disk for check().
    bool freeBroken_ = false;
    uint64_t fileEnd_ = 0;
    Page& newPage();
    void freePage(Page& p);
    void encodePage(const Page& p, unsigned char* buf) const;
    // One item of a page as the codec writes it.
    struct Item {
        std::string_view key;
        uint32_t recno;
        uint32_t child;
    };
    // Writes a page of `n` items, `at(i)` giving item i, and the child right of the last one.
    template <class ItemAt>
    void encodeItems(unsigned char* buf, size_t n, ItemAt at, uint32_t rightChild) const;
    // An empty page of this file's shape (zeros and the table of item offsets, which depends
    // only on the item size and count), kept for encodeItems to start from; `blankShape_` tells
    // the shape it was made for.
    mutable std::vector<unsigned char> blank_;
    mutable uint32_t blankShape_ = 0;
    void writeHeader();
    static void encodeHeader(const NtxHeader& h, unsigned char* b);
    // The header of a new tree from `h` (the fields that follow from its key size, a first
    // version, no mark), then its layout for writing it (index_rewrite.h) from `sorted`, whose
    // pages writePages writes with the first at `base`.
    void shape(NtxHeader h);
    TreeLayout layout(const SortedKeys& sorted);
    void writePages(const SortedKeys& sorted, uint32_t base);
    bool looksFree(uint32_t off, uint32_t& next);
    static uint32_t child(const Page& p, size_t i)
    {
        return i < p.e.size() ? p.e[i].child : p.rightChild;
    }
    static void setChild(Page& p, size_t i, uint32_t c)
    {
        if (i < p.e.size())
            p.e[i].child = c;
        else
            p.rightChild = c;
    }
    void descendLeftmost(uint32_t off);
    void descendRightmost(uint32_t off);
    bool normalizeForward();
    bool normalizeBackward();
    bool settle();
    void deleteAtCursor();
    void checkPath();
};

// The Clipper form of a numeric key: STR() text with leading blanks as zeros; negative numbers
// get every digit mirrored below "0" so that they sort before the positive ones.
std::string ntxNumberKey(double n, int len, int dec);

} // namespace xbase::detail
