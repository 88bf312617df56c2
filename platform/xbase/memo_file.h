// Memo files beside a DBF table.
//
// FPT (FoxPro): 512-byte file header, next free block (big-endian 32 bit) at 0, block size
//   (big-endian 16 bit) at 6. A memo starts on a block with an 8-byte header: type (big-endian,
//   1 = text) and length (big-endian); the text follows, the rest of the last block is padding.
// DBT dBase III: 512-byte blocks, next free block (little-endian) at 0; a memo is its text
//   ended by 0x1A 0x1A.
// DBT dBase IV (read only): block size (little-endian 16 bit) at 20; a memo block starts with
//   FF FF 08 00 and the length of text plus this 8-byte header (little-endian).
//
// A changed memo keeps its blocks when the new text fits into them, else it is written at the
// end and the old blocks are left unused (pack reclaims them). Shared tables always hand a
// changed memo new blocks (Table::putString), so that the record on file keeps its old text
// until the changed record is written. In shared mode a writer takes the
// update lock (see file_lock.h) and re-reads the next free block before it allocates.
#pragma once

#include "platform/xbase/dbf_format.h"
#include "platform/xbase/error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xbase
{

class MemoFile
{
  public:
    MemoFile() = default;
    ~MemoFile();
    MemoFile(const MemoFile&) = delete;
    MemoFile& operator=(const MemoFile&) = delete;

    // Creates an empty memo file (replacing one that exists). blockSize applies to FPT (default
    // 64).
    static bool create(const std::string& path, MemoKind kind, Error& err, uint32_t blockSize = 64);

    // Whether the file holds nothing but the header create() writes for its kind and block size.
    bool isEmptyAsCreated() const;

    bool open(const std::string& path, MemoKind kind, bool readOnly, bool shared, Error& err);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    MemoKind kind() const { return kind_; }
    uint32_t blockSize() const { return blockSize_; }
    const std::string& path() const { return path_; }

    // The memo text (raw bytes) starting at `block`; block 0 gives the empty text.
    bool read(uint32_t block, std::string& out, Error& err) const;
    // Stores `text`; `block` is the memo's current block (0 = none) and receives the new one
    // (0 for an empty text).
    bool write(uint32_t& block, std::string_view text, Error& err);

    // New memos for a file that only grows (a pack filling a fresh file, opened alone): from
    // beginAppends on, write() with block 0 places each memo behind the last one and keeps its
    // bytes in memory; they reach the file in large pieces, and the header's pointer to the next
    // free block with them, at finishAppends (or when the kept bytes grow large). The file comes
    // out as the same writes one by one leave it.
    bool beginAppends(Error& err);
    bool finishAppends(Error& err);

    // Parses a memo at `pos` of an in-memory image (used by tests and the parsers' fuzzing).
    static bool parseBlock(MemoKind kind, uint32_t blockSize, const unsigned char* data,
                           size_t size, uint32_t block, std::string& out, std::string& why);

    // Where a dBase III memo without its end mark stops: at the next block at which a record's
    // memo starts. `source` lists those blocks; it is asked once, when a memo runs past its
    // first block.
    void setMemoStarts(std::function<std::vector<uint32_t>()> source);

  private:
    bool readHeader(Error& err);
    bool fail(Error& err, ErrorCode code, const std::string& why) const;
    uint32_t usedBlocks(uint32_t block, Error& err) const; // blocks the memo at `block` occupies

    int fd_ = -1;
    std::string path_;
    MemoKind kind_ = MemoKind::None;
    uint32_t blockSize_ = 512;
    uint32_t nextFree_ = 0;
    bool readOnly_ = false;
    bool shared_ = false;
    std::function<std::vector<uint32_t>()> startsSource_;
    mutable std::vector<uint32_t> starts_; // sorted; valid when startsLoaded_
    mutable bool startsLoaded_ = false;
    uint32_t nextMemoStart(uint32_t block) const; // 0 = none known
    bool spillAppends(Error& err);
    // The header's pointer to the next free block.
    bool writeNextFree(uint32_t next, Error& err);

    bool appending_ = false;
    std::string appended_; // memo blocks not yet written, from block appendFrom_ on
    uint32_t appendFrom_ = 0;
    uint32_t headerNextFree_ = 0; // the next-free pointer as the file's header holds it
};

} // namespace xbase
