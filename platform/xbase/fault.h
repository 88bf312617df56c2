// Named failure points of the table engine, for tests that prove that a failing write or rename
// at any step leaves the files as they were.
//
// The engine calls failAt("pack.rename.table") and the like right before a step that changes a
// file; when a hook is installed and answers true for that name, the step is treated as failed
// (as if the system call had failed). Without a hook every call answers false at the cost of one
// atomic load.
#pragma once

#include <functional>
#include <string_view>

namespace xbase
{

using FaultHook = std::function<bool(std::string_view step)>;

// Installs the hook (an empty function removes it). Not for concurrent use with running table
// operations; tests install it before and remove it after.
void setFaultHook(FaultHook hook);
// True when the installed hook makes `step` fail.
bool failAt(std::string_view step);
// failAt for a step that acts on one file or folder: the hook sees "step:path" (a sync says
// which file it brought to the disk, so that a test knows which writes a power cut keeps).
bool failAt(std::string_view step, std::string_view path);

// Whether the engine brings the writes of a change to the disk where its order asks for it
// (fdatasync, bytes.h syncData). On, unless the environment of the process names
// EDK_XBASE_NO_DISK_SYNC (set by the test runs, which leave out the disk's time and simulate
// power cuts from the steps "index.sync:<path>" and "record.sync:<path>" that run either way) or
// setDiskSyncs switched it off.
bool diskSyncs();
void setDiskSyncs(bool on);

} // namespace xbase
