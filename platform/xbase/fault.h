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

} // namespace xbase
