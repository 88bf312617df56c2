// The names of a data path's folder on the disk: a rename, a new file or a removal survives a
// power cut only once its folder was brought to the disk (fsync of the folder); a file's bytes
// only once the file was (fdatasync). Every run of the engine that gives a file a name something
// relies on (a rebuilt index file renamed over the old one, a new index file, the rest of a table
// kept aside, a journal made beside its index file, a swap record, the renames of a swap and of
// its recovery) brings that name to the disk here, and a folder that cannot be synced fails the
// run: it is reported, never passed over. A save that only writes into files that stand syncs no
// folder.
#pragma once

#include <string>

namespace xbase
{

// The fault step of a folder's sync, "swap.sync:" and the folder's path as given (the step the
// swap runs and their tests know; a file's sync of those runs has the same form).
std::string folderSyncStep(const std::string& folder);

// Brings the names of `folder` ("." for the working folder) to the disk. A share that cannot
// sync a folder (EINVAL) keeps its names as it keeps them, which counts as done. The fault step
// folderSyncStep(folder) fails it first (errno EIO). False with errno set.
[[nodiscard]] bool syncFolder(const std::string& folder);

// What renameDurably did.
enum class Renamed {
    No,       // the rename failed (errno set): both names stand as they stood
    NotSynced // the new name stands but its folder could not be synced (errno set)
};

// Renames `from` to `to` (one folder) and brings the new name to the disk (syncFolder of the
// folder of `to`). `step` is the fault step of the rename itself (it fails as EIO). True when
// both were done; false with `failed` saying how far it got and errno set.
bool renameDurably(const std::string& from, const std::string& to, const char* step,
                   Renamed* failed = nullptr);

} // namespace xbase
