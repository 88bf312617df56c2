// A table whose header's record count disagrees with the records in its file, put right by
// whoever holds the table alone.
//
// Records behind the count: a writer appends each record to the file at once but may raise the
// header's record count only later (a batch under the file lock, an exclusive open until its
// flush). A writer that ended in between leaves complete records that this engine, and every
// reader that goes by the count, ignores: they are taken back into the count. Room for a record
// behind the count that does not begin with a deletion flag holds none (a power cut kept the
// file's new length and lost the bytes the append wrote there): it goes as the rest below. Nor
// does one whose flag reached the disk while a later sector of it (512 bytes, which a disk writes
// whole) did not: it reads as zeros there, where only text fields stand. The records taken in
// are brought to the disk before the count that names them.
//
// A count beyond the records: a power cut of the file server may keep a header whose count was
// written and lose records behind it (or the end of the last one), or keep the file's new length
// and lose the bytes of its last records (which then read as the old end mark and zeros): records
// at the end of the table that do not begin with a deletion flag are no records. Every reader sees
// only the records on file, and no shared writer may go on; the count becomes the whole records on
// file before them.
//
// In both cases what follows the last whole record and is no record (a cut record, bytes that do
// not begin with a deletion flag) is kept aside, on the disk, before the file ends behind that
// record with the end mark 0x1A again: it goes into a file of its own beside the table,
// "<table>.REST" (or "<table>.REST2", ... when that name is taken), which the program never
// removes.
#pragma once

#include <cstdint>
#include <string>

namespace xbase
{

// What a disk writes whole: a write cut off by a power cut keeps or loses each sector of it.
constexpr uint64_t kDiskSector = 512;

struct TailRepair {
    enum class Kind {
        Nothing, // the count agrees with the file (or not a table this can read): unchanged
        Kept,    // the count now covers the records that were behind it (none, `kept` 0, where
                 // what lay there was no record: it was cut, `cut`)
        Counted, // the count was more than the file holds; it now is the whole records on file
        Busy,    // the table is open elsewhere (or may not be written here): unchanged
        Failed,  // the count could not be written (the table is unchanged); `message` says why
    };
    Kind kind = Kind::Nothing;
    uint32_t counted = 0;   // the header's count as found
    uint32_t kept = 0;      // Kept: records taken into the count
    uint32_t deleted = 0;   // Kept: of them, those marked as deleted
    uint32_t onFile = 0;    // Counted: the whole records on file, the count now
    bool cut = false;       // bytes behind the last whole record were cut off
    uint64_t restBytes = 0; // how many bytes lay behind the last whole record (no end mark)
    std::string restFile;   // where those bytes were kept; empty when none were or it failed
    std::string message;    // German: why it failed, or (Kept, Counted) what could not be done
};

// Opens the table `path`, holds it exclusively (the write lock on the open mark that an
// exclusive open takes) and puts its count right as described above. A table another program
// has open is Busy and stays as it is. A file with nothing to put right stays byte for byte as
// it was.
TailRepair putCountRight(const std::string& path);

// The count beyond the records alone, on `fd`: the table `path`, opened for writing, whose open
// mark the caller holds exclusively (an exclusive open).
TailRepair fitCountToRecords(int fd, const std::string& path);

// Room for a whole record behind the count of the table `path` open as `fd`, whose last counted
// record ends at `end` (the file being `size` bytes long): what a writer that died before its
// count left there (a batch, an exclusive run), which a program that counts the records by the
// file's size would take for records without their keys and an append would write over. The
// caller holds the append lock (or the table alone): nobody else writes behind the count.
inline bool recordsBehindCount(uint64_t end, uint64_t size, uint32_t recordLength)
{
    return size >= end + recordLength;
}

// Keeps what lies behind `end` aside in the table's rest file (as putCountRight does, on the
// disk with its name) and lets the table end at `end` with the end mark, so that an append
// after it writes behind the last counted record and nothing stands behind its own. False with
// `why` (German) when the rest cannot be kept or the table cannot be cut: the table is then as
// it was.
bool setAsideBehindCount(int fd, const std::string& path, uint64_t end, uint64_t size,
                         std::string& why);

// The text that names the repair for the user (German, naming the table, the counts and the
// file the rest was kept in); empty for Nothing and Busy.
std::string tailRepairText(const TailRepair& r, const std::string& path);

} // namespace xbase
