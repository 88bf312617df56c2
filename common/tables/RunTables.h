// What one run holds of its tables: how it opens them. The run context owns one
// (RunContext::runTables, made on first use), so two contexts in one process never share an
// open option.
#pragma once

#include "common/foundation/RunContext.h"

#include "platform/xbase/table.h"

namespace tables
{

struct RunTables {
    // Records marked as deleted are hidden from the run's opens (examdesk switches it on once
    // its main window stands).
    bool hideDeleted = false;
};

// The options of an open in `context`: the lock scheme of its table driver (FoxPro's for
// DBFCDX, Clipper's for DBFNTX), its switch for records marked as deleted, and the ANSI code
// page for tables without a code-page mark.
xbase::OpenOptions openOptions(const edk::RunContext& context);

} // namespace tables
