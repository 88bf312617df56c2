// Whole files put in place so that a power cut leaves the old file or the whole new one: the
// new bytes are written beside the file, brought to the disk (fdatasync), renamed over the file,
// and the folder's names brought to the disk (durable_names.h syncFolder), each step checked.
// Anything a run removes because a copy now stands elsewhere (a file under a former name, a
// kept copy, a moved original) goes only after that copy is on the disk, and its removal is on
// the disk once removeFileDurably says so.
//
// Every step has a fault step (fault.h) named by what the caller does ("copy", "replace") and
// the path it acts on: "<what>.write:<beside>" before the new file is written, "<what>.sync:
// <beside>" for its bytes (a test's disk model takes the file as synced there),
// "<what>.rename:<target>", "<what>.remove:<path>", and the folder's sync as syncFolder names it.
// A step the hook makes fail fails as EIO.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace xbase
{

// Where a file step failed: the fault step's kind ("copy.sync"), the file or folder it was for
// (the target of a file put in place, the source of a copy that could not be read, the folder of
// a folder's sync), errno, and a file beside the target that could not be removed again (empty
// when none was left).
struct FileStepFailure {
    std::string step;
    std::string path;
    int error = 0;
    std::string leftover;
};

// Brings the bytes of the file at `path` to the disk (step "<what>.sync:<path>"). False with
// errno set.
[[nodiscard]] bool syncFile(const std::string& path, std::string_view what,
                            FileStepFailure* failed = nullptr);

// Brings the names of the folder the file `path` stands in to the disk (syncFolder). False with
// errno set.
[[nodiscard]] bool syncFolderOf(const std::string& path, FileStepFailure* failed = nullptr);

// Puts a new file in place as `target`: made at `beside` (same folder; an old file there is
// replaced, a link there is never written through) with `mode`, handed to `give` (mode and
// group) and then to `fill`, which writes the content (false with errno set on failure);
// synced, renamed over `target` and its folder synced. True when all of that was done. On a
// failure before the rename the file beside is removed again (`leftover` names it when that
// fails too) and `target` stands as it stood; a failed folder sync leaves the new file in place,
// reported as not done. errno is set on failure.
[[nodiscard]] bool putFileInPlace(const std::string& target, const std::string& beside,
                                  std::string_view what, mode_t mode,
                                  const std::function<bool(int fd)>& fill,
                                  const std::function<void(int fd)>& give,
                                  FileStepFailure* failed = nullptr);

// putFileInPlace with the bytes of the file `from` (read whole, without following a pipe or a
// device at the name).
[[nodiscard]] bool copyFileInPlace(const std::string& from, const std::string& target,
                                   const std::string& beside, std::string_view what,
                                   const std::function<void(int fd)>& give,
                                   FileStepFailure* failed = nullptr);

// Removes the file `path` (step "<what>.remove:<path>") and brings its folder's names to the
// disk. A file that is not there counts as removed. False with errno set.
[[nodiscard]] bool removeFileDurably(const std::string& path, std::string_view what,
                                     FileStepFailure* failed = nullptr);

} // namespace xbase
