// Internal: the journal of a change to a shared index file, a file of our own beside it.
//
// Before a writer changes any page of a shared index file it writes, in one write, the former
// bytes of every range of the file the change will overwrite, the file's former size and the
// records the change is for (each one's number and, for a record that existed, its former
// image: one record, or the records of a batch written under the table's file lock) and the
// stamp of its change (the mark, a change id and the file's change counter as the change sets
// them); then it sets the mark of a change in progress (byte 279 of the index header,
// index_tree.h) with that id and counter in one write. When
// the change is done the mark goes; the journal is no longer followed then and stays until the
// next change writes over it or the writer closes the file, which empties it. Whoever finds the
// mark of a writer that died (under the file's update lock) puts the former bytes back from the
// journal and brings the keys of the named records in line with the records on file, when the
// file still carries the journal's stamp; without a journal that passes every check below and
// belongs to the file's change the index file is rebuilt as before.
//
// Promises: a journal is trusted only when it is a regular file with one name, not larger than
// kMaxJournalBytes, whose checksum matches its contents, that names the index file it lies
// beside, whose ranges lie inside the former size, which is not larger than the index file
// now, that has the shape of a change of its index file (journalFits: whole pages, a bounded
// number of records, the format's full stamp), that carries the stamp the file carries, and
// each of whose ranges the file holds as it was before the change or as the change wrote it;
// so a torn, forged or outdated journal is never followed, and following one writes nothing
// outside its own index file. A writer never follows symbolic links to the journal and never writes
// a journal that has a second name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xbase::detail
{

// The largest journal that is read: a change alters a few pages per level of the tree.
constexpr uint64_t kMaxJournalBytes = 8u << 20;

// The most records one journal names: a batch under the table's file lock ends before it names
// more (Table::kBatchRows), so a journal that names more is not one of ours.
constexpr uint32_t kMaxJournalRecords = 1024;

// A range of the index file as it was before the change (`bytes`), and the CRC-32 of each page
// of the same range as the change writes it (`afterSums`, one per piece of the range between
// two multiples of the page size, with the journal's stamp over it as the file carries it while
// the mark is set). A range is put back only while the file holds, page by page, one of the two
// images there: anything else is a write of another change (a power cut kept some of the writes
// of a later change and not its journal) or a torn page, and the file is left for a rebuild.
struct JournalRange {
    uint64_t off = 0;
    std::string bytes;
    std::vector<uint32_t> afterSums;
};

// A record a change is for.
struct JournalRecord {
    uint32_t recno = 0;
    bool existed = false; // false: the change added it
    std::string former;   // its image before the change (existed)
};

struct JournalContent {
    uint64_t sizeBefore = 0;            // the index file's size before the change
    uint64_t sizeAfter = 0;             // and after it (not smaller than sizeBefore)
    uint32_t pageSize = 0;              // the page size the sums of the ranges are taken by
    std::vector<JournalRecord> records; // the records the change is for (at least one)
    std::vector<JournalRange> ranges;
    // The bytes of the index file's header that bind the journal to its change, as the change
    // writes them together with its mark: the mark, the change's id beside it (a number drawn
    // for each change) and the file's change counter, which every writer of the format raises
    // with each change. The journal belongs to the change whose mark the file carries only
    // while the file holds every one of these bytes (journalBelongs): a journal of an earlier
    // change, or one written before another program changed the file, is never followed.
    std::vector<JournalRange> stamp;
};

// The journal's name beside the index file.
std::string journalPath(const std::string& indexPath);

// The journal as it is written (for `indexPath`), and the check of one read back: false with the
// reason when it is torn, names another file or does not fit an index file of `indexSize` bytes.
std::string encodeJournal(const std::string& indexPath, const JournalContent& j);
// The same into `out`, for the index file's name as the journal carries it (upper case,
// without folder).
void encodeJournalNamed(std::string_view name, const JournalContent& j, std::string& out);
bool decodeJournal(const std::string& indexPath, const std::string& bytes, uint64_t indexSize,
                   JournalContent& out, std::string& why);

// Reads the journal beside `indexPath` and checks it (decodeJournal); false with the reason
// when it is missing, empty, not a regular file with one name, too large or fails the check.
bool readJournal(const std::string& indexPath, uint64_t indexSize, JournalContent& out,
                 std::string& why);

// The shape of the index file a journal must fit: its page size, the span of its first header
// (where the fields of the header are written on their own) and the ranges of its stamp.
struct JournalShape {
    uint32_t pageSize = 512;
    uint32_t headerSpan = 1024;
    std::vector<std::pair<uint64_t, size_t>> stamp;
};

// Whether a decoded journal has the shape of a change of this index file: every range whole
// pages (or inside the first header), inside the former size, the growth not larger than the
// journal could describe, the records not more than a change names, and the stamp exactly the
// format's. False with the reason otherwise; nothing of such a journal is followed.
bool journalFits(const JournalContent& j, const JournalShape& shape, std::string& why);

// Whether the index file open at `fd` holds the journal's stamp (its change's mark, id and
// counter); false with the reason when it does not or cannot be read.
bool journalBelongs(int fd, const JournalContent& j, std::string& why);

// Whether every page of every range of the journal holds, in the index file open at `fd`, its
// former bytes or the bytes its change wrote (afterSums), and the file is not longer than the
// change left it; false with the reason otherwise.
bool journalMatchesFile(int fd, const JournalContent& j, std::string& why);

// The CRC-32 of each page of a range as a journal keeps them: `bytes` at `off` with the stamp
// laid over them, cut at the multiples of `pageSize`.
std::vector<uint32_t> pageSums(uint64_t off, std::string bytes,
                               const std::vector<JournalRange>& stamp, uint32_t pageSize);
// The same for bytes that stay where they are, into `out`.
void pageSums(uint64_t off, std::string_view bytes, const std::vector<JournalRange>& stamp,
              uint32_t pageSize, std::vector<uint32_t>& out);

// The bytes at `off` with the stamp's bytes laid over them where they meet.
void layStamp(uint64_t off, std::string& bytes, const std::vector<JournalRange>& stamp);

// Reads, checks and binds the journal beside the index file `indexPath` open at `fd` (of
// `indexSize` bytes): readJournal, journalFits, journalBelongs and journalMatchesFile. The
// one test every path applies before it follows a journal or counts on it.
bool journalToFollow(int fd, const std::string& indexPath, uint64_t indexSize,
                     const JournalShape& shape, JournalContent& out, std::string& why);

// The CRC-32 (the polynomial of zip and PNG) a journal and its page sums are made with.
uint32_t journalCrc32(const void* bytes, size_t n);

// A new change id, other than `previous` and other than 0.
uint64_t newChangeId(uint64_t previous);

// The journal of one open index file, opened at its first write and kept open.
class JournalFile
{
  public:
    JournalFile() = default;
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Writes `j` as the journal of the index file at `indexPath` in one write; a new
    // journal gets the mode and group of the index file, so that whoever may change the index
    // may write and replace its journal. With `sync` the journal is brought to the disk
    // (syncData, step "journal.sync:" and its path). False with the reason.
    bool write(const std::string& indexPath, const JournalContent& j, std::string& why,
               bool sync = false);
    // Empties the journal (cuts it to nothing); a missing journal is empty already. False with
    // the reason when a journal stands there that cannot be emptied.
    bool clear(const std::string& indexPath, std::string& why);
    void close();
    // The journal this user may not open for writing, when that made the last write or clear
    // fail; empty otherwise.
    const std::string& deniedFile() const { return denied_; }

  private:
    bool openExisting(const std::string& path, const std::string& belongsTo, std::string& why);
    int fd_ = -1;
    std::string denied_;
    // The index file's name as the journal carries it (for namedFor_), and the bytes of the
    // last journal written: kept so that a change allocates little.
    std::string namedFor_;
    std::string name_;
    std::string encoded_;
};

} // namespace xbase::detail
