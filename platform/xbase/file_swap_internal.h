// What the swap record's writing and its recovery share (file_swap.h): reading and checking a
// record, and bringing files to the disk.
#pragma once

#include "platform/xbase/file_lock.h"
#include "platform/xbase/file_swap.h"

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace xbase::detail
{

// The lock a run holds on its record for as long as it runs.
inline constexpr LockRange kRecordLock{0, 1};

// The last part of `file`, separators at its end aside: the name a record is named after.
std::string subjectNameOf(const std::string& file);

// Marks `out` as damaged for `why`, with the record's `path` in its message.
void setDamaged(SwapRecordContents& out, const std::string& path, const std::string& why);
// Opens the record at `path` for `access` without following a link; -1 with `out` telling why
// (Missing when there is none).
int openRecord(const std::string& path, int access, SwapRecordContents& out);
// Whether the open record is a regular file of at most kSwapRecordMaxBytes; `out` says why not,
// `st` gets its status.
bool plainSmallFile(int fd, const std::string& path, SwapRecordContents& out, struct stat& st);
// Reads and checks the open record `fd` at `path` into `out`.
void readRecord(int fd, const std::string& path, SwapSubject subject,
                const std::string& subjectName, const SwapIndexFiles& indexFiles,
                SwapRecordContents& out);

// Brings what was written to `path` to the disk: a file's bytes, a folder's names. The fault
// hook sees each sync as "swap.sync:" and the path, so that a test knows which writes a power
// cut can no longer take.
[[nodiscard]] bool syncPath(const std::string& path, bool folder);
// Brings a whole new folder to the disk: everything in it and its own names.
[[nodiscard]] bool syncTree(const std::string& path);

} // namespace xbase::detail
