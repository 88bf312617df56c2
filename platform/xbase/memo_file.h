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
// A changed memo keeps its blocks when the new text fits into them, no other record points into
// them and no FoxPro memo before them runs into them by its length; else it is written at the
// end and the old blocks are left unused (pack reclaims them). Shared tables always hand a
// changed memo new blocks (Table::putString), so that the record on file keeps its old text
// until the changed record is written. In shared mode a writer takes the update lock (see
// file_lock.h) and re-reads the next free block before it allocates.
//
// A new memo goes behind the end of the file and behind the highest block inside it that any
// record points at (the table hands the records' pointers in, setMemoStarts); a next-free
// pointer beyond the end is set right with it. A record that points at or past the end keeps a
// lost memo: it costs that memo alone. New memos go past each lost block they would cover (a
// lost block that so comes inside the file gets an empty memo), never behind the highest one,
// so that the file never grows by the damage and no record shows another's text; the pack
// empties lost pointers. While a FoxPro memo claims more than the file holds (cut short, or a
// damaged length), a memo that needs new blocks is refused, so that no memo comes to lie under
// the cut one and that one stays an error when read. The last dBase III memo cut off before its
// end mark gets one, with a mark behind it by which the check still names it as cut. A FoxPro
// or dBase IV block size under 32 bytes is damage: the file does not open.
#pragma once

#include "platform/xbase/dbf_format.h"
#include "platform/xbase/error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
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

    // Creates an empty memo file (replacing one that exists, unless `onlyNew`: then a file at
    // the name is left as it is and the create refused with ErrorCode::Exists). blockSize applies
    // to FPT (default 64).
    static bool create(const std::string& path, MemoKind kind, Error& err, uint32_t blockSize = 64,
                       bool onlyNew = false);

    // Whether the file holds nothing but the header create() writes for its kind and block size.
    bool isEmptyAsCreated() const;
    // Whether a record pointing at `block` keeps a lost memo: one that starts in the header or
    // at or past the end of the file.
    bool lost(uint32_t block) const;
    // Where the memo at `block` ends as written (behind its length, or behind its dBase III end
    // mark), for telling memos that overlap. False with `why` for a dBase III memo cut off: no end
    // mark up to the end of the file, or the end a cut memo got. A memo that read() refuses gets
    // its start.
    bool noteEnd(uint32_t block, uint64_t& end, std::string& why) const;

    bool open(const std::string& path, MemoKind kind, bool readOnly, bool shared, Error& err);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    MemoKind kind() const { return kind_; }
    uint32_t blockSize() const { return blockSize_; }
    const std::string& path() const { return path_; }

    // The memo text (raw bytes) starting at `block`; block 0 gives the empty text. A dBase III
    // note that lost its end mark (none up to the end of the file, or the end a cut note got)
    // is refused as cut (CorruptMemo, `*cut` set), with what is left of it in `out`.
    bool read(uint32_t block, std::string& out, Error& err, bool* cut = nullptr) const;
    // The note at `block` for a copy of its record (pack, sort, append from another table): a
    // lost note (lost()) comes out empty, a cut one with what is left of it (the copy gives it
    // its end again); true for both. Any other note that cannot be read fails as read() does.
    bool readForCopy(uint32_t block, std::string& out, Error& err) const;
    // Stores `text`; `block` is the memo's current block (0 = none) and receives the new one
    // (0 for an empty text).
    bool write(uint32_t& block, std::string_view text, Error& err);

    // New memos for a file that only grows (a pack filling a fresh file, opened alone): from
    // beginAppends on, write() with block 0 places each memo behind the last one and keeps its
    // bytes in memory; they reach the file in large pieces, and the header's pointer to the next
    // free block with them, at finishAppends (or when the kept bytes grow large). The file comes
    // out as the same writes one by one leave it.
    bool beginAppends(Error& err);
    [[nodiscard]] bool finishAppends(Error& err);

    // Brings every write to the file since the last sync to the disk (syncData, step
    // "memo.sync"); nothing when there was none. A record is written only after the notes it
    // points at are synced so (Table::notesOnDisk). Once a sync failed, every later one fails
    // for this open with the first one's error.
    [[nodiscard]] bool sync(Error& err);
    // Whether the file was written since its last sync (a new note, or the header's pointer to
    // the next free block).
    bool unsynced() const { return unsynced_; }

    // Parses a memo at `pos` of an in-memory image (used by tests and the parsers' fuzzing).
    static bool parseBlock(MemoKind kind, uint32_t blockSize, const unsigned char* data,
                           size_t size, uint32_t block, std::string& out, std::string& why);

    // The blocks at which the records' memos start (deleted records included), for placing new
    // memos and for where a dBase III memo without its end mark stops (at the next such block).
    // `source` is asked once per open, at the first write or at the first memo that runs past
    // its first block.
    void setMemoStarts(std::function<std::vector<uint32_t>()> source);

    // Call once no record points at `block` any more (its memo moved or was emptied). A dBase
    // III memo before it that has no end mark would now run on into the text left there; such
    // blocks get an end mark at their start (when no record's memo starts there).
    bool endAbandoned(uint32_t block, Error& err);

  private:
    bool readHeader(Error& err);
    bool fail(Error& err, ErrorCode code, const std::string& why) const;
    // Refuses a write into a damaged file, naming the damage.
    bool damaged(Error& err, const std::string& why) const;
    bool badBlockSize(Error& err) const;
    uint32_t usedBlocks(uint32_t block, Error& err) const; // blocks the memo at `block` occupies

    int fd_ = -1;
    std::string path_;
    MemoKind kind_ = MemoKind::None;
    uint32_t blockSize_ = 512;
    uint32_t nextFree_ = 0;
    bool readOnly_ = false;
    bool shared_ = false;
    std::function<std::vector<uint32_t>()> startsSource_;
    mutable std::vector<uint32_t> starts_; // sorted, one entry a pointer; valid when startsLoaded_
    mutable bool startsLoaded_ = false;
    void loadStarts() const;
    uint32_t nextMemoStart(uint32_t block) const; // 0 = none known
    // Whether at most the record at `block` points into the `count` blocks from `block` on, and
    // no FoxPro memo that starts before them claims them by its length.
    bool onlyPointerAt(uint32_t block, uint32_t count) const;
    // The first block a new memo of `need` blocks may take: behind the header, the end of the
    // file and every block inside it a record points at, on no lost memo's block; false
    // (CorruptMemo) while a FoxPro memo is cut (see above). The last dBase III memo when cut
    // short gets its end mark.
    bool placeNewMemo(uint32_t need, uint32_t& target, Error& err);
    // Whether a dBase III end mark stands between the offsets `from` and `to`.
    bool endMarkWithin(uint64_t from, uint64_t to) const;
    // Whether the end mark at `at` is the end a cut note got (kCutEnd).
    bool cutEndAt(uint64_t at) const;
    // Names the text note in `block` as lost in part (CorruptMemo, `cut` set): it holds zeros.
    bool lostInPart(uint32_t block, Error& err, bool* cut) const;
    // Reads what the FoxPro memos inside the file (`fileSize` bytes) claim, once per open:
    // claims_ and cut_.
    void loadClaims(uint64_t fileSize) const;
    mutable uint32_t cut_ = 0; // the first FoxPro memo that claims more than the file holds
    // Per FoxPro memo whose header lies inside the file, by start: the start and the highest
    // block end that this memo and those before it claim.
    mutable std::vector<std::pair<uint32_t, uint64_t>> claims_;
    mutable bool reachLoaded_ = false;
    bool spillAppends(Error& err);
    // The header's pointer to the next free block.
    bool writeNextFree(uint32_t next, Error& err);
    // Every write to the file: `n` bytes at `pos`, left for the next sync.
    bool put(const void* data, size_t n, uint64_t pos);
    bool unsynced_ = false;   // written since the last sync
    bool syncFailed_ = false; // a sync of this open failed (syncError_ says why)
    std::string syncError_;

    bool appending_ = false;
    std::string appended_; // memo blocks not yet written, from block appendFrom_ on
    uint32_t appendFrom_ = 0;
    uint32_t headerNextFree_ = 0; // the next-free pointer as the file's header holds it
};

} // namespace xbase
