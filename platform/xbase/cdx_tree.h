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

#include "platform/xbase/index_tree.h"

namespace xbase::detail
{

constexpr uint32_t kCdxNone = 0xFFFFFFFFu;

// The file shared by the tags of one compound index.
struct CdxFile {
    RawFile file;
    uint32_t freeList = kCdxNone;
    uint64_t fileEnd = 0;
    bool freeDirty = false;
    // The list met a page that is not free: it is no longer followed (pages come from the end
    // of the file) and stays on disk as it is, for the structure check to report.
    bool freeBroken = false;
    // The mark of a change in progress (kChangeMarkOffset), as read last or written.
    bool changeMark = false;

    uint32_t alloc();
    uint32_t allocAtEnd();
    // True when the page at `off` has the form of a free page; `next` gets its link.
    bool looksFree(uint32_t off, uint32_t& next) const;
    void release(uint32_t off);
    void writeFreeList();
    void reload(); // free list, mark and file size anew from disk
    // Free list and mark from the first `kChangeMarkOffset + 1` bytes of the file.
    void takeFirstHeader(const unsigned char* b);
    void writeChangeMark(bool on);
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
    static std::shared_ptr<CdxFile> openFile(const std::string& path, bool readOnly);
    // The tags of a file: name (upper case, trimmed) and header offset.
    static std::vector<std::pair<std::string, uint32_t>>
    readDirectory(const std::shared_ptr<CdxFile>& f);
    static CdxTagHeader readTagHeader(CdxFile& f, uint32_t off);
    static CdxTagHeader parseTagHeader(const unsigned char* buf, uint32_t off, uint64_t fileSize);
    // Decodes one page image (validated); public for the fuzz tests.
    static Page decodePage(const unsigned char* buf, uint32_t off, int keyLen, bool binaryKeys);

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
    uint32_t changeCount() const override { return h_.version; }
    void setChangeMark(bool on) override { f_->writeChangeMark(on); }
    bool changeMarkFound() const override { return f_->changeMark; }

  private:
    using Pos = PathPos;

    RawFile& rawFile() override { return f_->file; }
    void reloadHeader() override;
    CdxTagHeader reloadHeaders();
    // A tag header up to this offset is read with the file's first header (reloadHeaders).
    static constexpr uint32_t kNearHeader = 8 * 512;
    uint64_t fileEnd() const override { return f_->fileEnd; }
    Page readPage(uint32_t off) override;
    uint32_t freeListHead() const override { return f_->freeList; }
    bool endsFreeList(uint32_t off) const override { return off == kCdxNone || off == 0; }
    bool looksFreePage(uint32_t off, uint32_t& next) override { return f_->looksFree(off, next); }
    std::unordered_map<uint32_t, bool> verifyPages() override;

    std::shared_ptr<CdxFile> f_;
    CdxTagHeader h_;
    bool binary_;
    bool headerDirty_ = false;
    Page& newPage(bool leaf);
    void dropPage(uint32_t off);
    bool fits(const Page& p) const;
    void measure(Page& p) const;
    void encodePage(const Page& p, unsigned char* buf) const;
    // The entries of a leaf page (everything after its kind, count and neighbour links):
    // `n` keys, `keyAt(i)` and `recAt(i)` giving key and record number of entry i.
    template <class KeyAt, class RecAt>
    void encodeLeafEntries(unsigned char* buf, size_t n, KeyAt keyAt, RecAt recAt) const;
    void writeHeader();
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
