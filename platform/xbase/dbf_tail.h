// Records behind a table's count: a writer appends each record to the file at once but may
// raise the header's record count only later (a batch under the file lock, an exclusive open
// until its flush). A writer that ended in between leaves complete records that this engine,
// and every reader that goes by the count, ignores. keepRecordsBehindCount takes them back into
// the count.
#pragma once

#include <cstdint>
#include <string>

namespace xbase
{

struct TailRepair {
    enum class Kind {
        Nothing, // no whole record behind the count (or not a table this can read): unchanged
        Kept,    // the count now covers the records that were behind it
        Busy,    // the table is open elsewhere (or may not be written here): unchanged
        Failed,  // the count could not be written (the table is unchanged); `message` says why
    };
    Kind kind = Kind::Nothing;
    uint32_t counted = 0; // the header's count as found
    uint32_t kept = 0;    // records taken into the count
    uint32_t deleted = 0; // of them, those marked as deleted
    bool cut = false;     // bytes behind the kept records (a partial record, junk) were cut off
    std::string message;  // German: why it failed, or (Kept) why the end could not be set
};

// Holds the table `path` exclusively (the write lock on the open mark that an exclusive open
// takes) and looks behind the header's count: the whole records there, up to the first whose
// deletion flag is neither ' ' nor '*', are taken into the count. Whatever follows them (a
// partial last record, bytes that are no record) is cut off and the file ends with the end
// mark 0x1A again. A file with no such record stays byte for byte as it was.
TailRepair keepRecordsBehindCount(const std::string& path);

} // namespace xbase
