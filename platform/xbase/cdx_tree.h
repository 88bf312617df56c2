// Internal: the FoxPro compound compact index layout (.CDX).
//
// File: the tag directory (a 1024-byte tag header whose tree holds the tag names, 10 bytes each,
// with the offset of each tag's header as record number), then per tag a 1024-byte header (512
// bytes of fields, 512 bytes of expression pool) and 512-byte pages. It is a B+tree: leaves hold
// all keys, compressed (leading bytes shared with the previous key and trailing blanks - or NUL
// bytes for binary keys - are left out; record number, shared count and trailing count are
// bit-packed per entry); inner pages hold, per child, the child's greatest key with its record
// number. Pages of a level are linked to their left and right neighbours. Free pages form a list
// that starts in the file's first header. Page cache, change list and cursor path come from
// PagedTree; this file adds the page format, the B+tree moves and the free list.
#pragma once

#include "platform/xbase/index_rewrite.h"
#include "platform/xbase/index_tree.h"

#include <array>

namespace xbase::detail
{

constexpr uint32_t kCdxNone = 0xFFFFFFFFu;
// The id of the change whose mark is set (8 bytes, little-endian), right after the mark in the
// reserved bytes of the file's first header, which other xBase software leaves alone.
constexpr uint64_t kCdxChangeIdOffset = kChangeMarkOffset + 1;
// The part of the file's first header that its fields (free list at 4, change counter at 8, the
// mark at kChangeMarkOffset and the change id) lie in: read and written as one piece.
constexpr size_t kFirstHeadSpan = kCdxChangeIdOffset + 8;

// The file shared by the tags of one compound index, and the layout of its stamp (IndexStamp: the
// mark and the change id in the first header).
struct CdxFile final : IndexStamp {
    CdxFile() { file.setStamp(*this); }
    SharedIndexFile file;
    uint32_t freeList = kCdxNone;
    uint64_t fileEnd = 0;
    // The fields of the first header kept here (free list, change counter, mark) changed and
    // are not written yet.
    bool freeDirty = false;
    // The list met a page that is not free: it is no longer followed (pages come from the end
    // of the file) and stays on disk as it is, for the structure check to report.
    bool freeBroken = false;
    // The change counter of the whole file (first header, offset 8, big-endian), as read last
    // or written: every writer of the file raises it with each change it writes, so that the
    // others know their cached pages are stale. The tags' own counters are raised too.
    uint32_t counter = 0;
    // The mark of a change in progress (kChangeMarkOffset) and the id of that change, as read
    // last or written.
    bool changeMark = false;
    uint64_t changeIdOnFile = 0;
    // The first header's bytes up to kFirstHeadSpan as read last or written: bytes between the
    // fields above that other writers keep there are written back as they were.
    std::array<unsigned char, kFirstHeadSpan> head{};

    uint32_t alloc();
    uint32_t allocAtEnd();
    // True when the page at `off` has the form of a free page; `next` gets its link.
    bool looksFree(uint32_t off, uint32_t& next) const;
    void release(uint32_t off);
    // Writes the first header's fields (free list, counter, mark) in one write when they changed.
    void writeFreeList();
    void reload(); // free list, counter, mark and file size anew from disk
    // Free list, counter and mark from the first kFirstHeadSpan bytes of the file.
    void takeFirstHeader(const unsigned char* b);
    // The fields kept here into `b`, the first kFirstHeadSpan bytes of the first header.
    void putFirstHeader(unsigned char* b) const;
    static void putFirstHeader(unsigned char* b, uint32_t freeList, uint32_t counter, bool mark,
                               uint64_t changeId);

    // The stamp (IndexStamp).
    bool markOnFile() const override { return changeMark; }
    void writeMark(bool on) override;
    uint64_t changeId() const override { return changeIdOnFile; }
    void writeChangeId(uint64_t id) override;
    JournalShape journalShape() const override;
};

struct CdxTagHeader {
    uint32_t headerOff = 0;
    uint32_t root = 0;
    uint32_t freeList = kCdxNone;
    uint32_t version = 0;
    uint16_t keyLen = 0;
    uint8_t options = 0x60;
    uint8_t signature = 1;
    bool descending = false;
    std::string keyExpr;
    std::string forExpr;
};

class CdxTree final : public PagedTree
{
  public:
    // `binaryKeys`: N and D keys (trailing NUL bytes are compressed instead of blanks).
    CdxTree(std::shared_ptr<CdxFile> file, CdxTagHeader header, bool binaryKeys);

    // A new compound file with one tag built from sorted keys.
    static std::shared_ptr<CdxFile> createFile(const std::string& path, const std::string& tagName,
                                               CdxTagHeader header, const SortedKeys& sorted,
                                               bool binaryKeys, uint32_t& tagHeaderOff);
    // Writes the same into the index file that stands at `path`, in place (rewriteTree): the
    // file comes out as createFile() writes it.
    static std::shared_ptr<CdxFile> rewriteFile(const std::string& path, const std::string& tagName,
                                                CdxTagHeader header, const SortedKeys& sorted,
                                                bool binaryKeys, uint32_t& tagHeaderOff);
    // `readLockWaitMs` >= 0: read under the update lock (SharedIndexFile::open).
    static std::shared_ptr<CdxFile> openFile(const std::string& path, bool readOnly,
                                             int readLockWaitMs = -1);
    // The tags of a file: name (upper case, trimmed) and header offset.
    static std::vector<std::pair<std::string, uint32_t>>
    readDirectory(const std::shared_ptr<CdxFile>& f);
    // A tag header of a file that carries the mark of a change is not trusted for where its
    // root lies (see NtxTree::parseHeader): `marked` leaves that to the journal and to the
    // check of every page read.
    static CdxTagHeader readTagHeader(CdxFile& f, uint32_t off);
    static CdxTagHeader parseTagHeader(const unsigned char* buf, uint32_t off, uint64_t fileSize,
                                       bool marked = false);
    // Decodes one page image (validated); public for the fuzz tests.
    static Page decodePage(const unsigned char* buf, uint32_t off, int keyLen, bool binaryKeys);
    // The same into `p`, which may hold a page decoded before (see clearKeepingEntries).
    static void decodePage(const unsigned char* buf, uint32_t off, int keyLen, bool binaryKeys,
                           Page& p);

    const CdxTagHeader& header() const { return h_; }
    bool unique() const { return (h_.options & 1) != 0; }

    int keyLength() const override { return h_.keyLen; }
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
    // The whole file's counter, which every writer raises (the tag's version only this engine).
    uint32_t changeCount() const override { return f_->counter; }
    SharedIndexFile& owner() override { return f_->file; }
    static JournalShape shape() { return {512, 1024, {{8, 4}, {kChangeMarkOffset, 9}}}; }

  private:
    using Pos = PathPos;

    void reloadHeader() override;
    CdxTagHeader reloadHeaders(bool ownSize = false);
    // A tag header up to this offset is read with the file's first header (reloadHeaders).
    static constexpr uint32_t kNearHeader = 8 * 512;
    uint64_t fileEnd() const override { return f_->fileEnd; }
    void readPage(uint32_t off, Page& into) override;
    uint32_t freeListHead() const override { return f_->freeList; }
    bool endsFreeList(uint32_t off) const override { return off == kCdxNone || off == 0; }
    bool looksFreePage(uint32_t off, uint32_t& next) override { return f_->looksFree(off, next); }
    std::unordered_map<uint32_t, bool> verifyPages() override;

    std::shared_ptr<CdxFile> f_;
    CdxTagHeader h_;
    bool binary_;
    bool headerDirty_ = false;
    // The file's change counter when this tag's pages were last known to be the file's.
    uint32_t seenCounter_ = 0;
    Page& newPage(bool leaf);
    void dropPage(uint32_t off);
    bool fits(const Page& p) const;
    // The bytes leaf `p` takes packed: from its measured size while that is known.
    size_t leafSize(const Page& p) const;
    void measure(Page& p) const;
    // Keeps the measured size of leaf `p` right for the removal of its entry `i`, before the
    // entry is erased (nothing when the size is not known).
    void unmeasure(Page& p, size_t i) const;
    void encodePage(const Page& p, unsigned char* buf) const;
    // The entries of a leaf page (everything after its kind, count and neighbour links):
    // `n` keys, `keyAt(i)` and `recAt(i)` giving key and record number of entry i.
    template <class KeyAt, class RecAt>
    void encodeLeafEntries(unsigned char* buf, size_t n, KeyAt keyAt, RecAt recAt) const;
    void writeHeader();
    // A tag header (the directory's too) as written at its offset; for the directory's,
    // CdxFile::putFirstHeader then adds the fields of the file's first header.
    static void encodeHeader(const CdxTagHeader& h, unsigned char* b);
    static bool enterChild(const Page& p, size_t i, uint32_t& off);
    bool advance(int step);
    void deleteAtCursor();
    void checkPath();
    void split(size_t level);
    bool underfull(const Page& p) const;
    bool mergeChildren(size_t level, size_t i);

    friend struct CdxBuilder;
};

// FoxPro's sortable 8-byte form of a double (numbers and the Julian day of dates).
std::string cdxDoubleKey(double d);
double cdxKeyDouble(std::string_view key);

} // namespace xbase::detail
