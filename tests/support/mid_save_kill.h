// A workstation that dies in the middle of a save, for the tests of what it leaves behind.
#pragma once

#include "platform/xbase/fault.h"

#include <csignal>
#include <string_view>

namespace testsupport
{

// Arms the engine of this process (a forked child) to kill itself (SIGKILL) at the first write
// of an index page after a record was written: the record is on file, and its index files carry
// the mark of the unfinished change beside the journal of that change.
inline void dieBetweenRecordAndIndexPages()
{
    xbase::setFaultHook([recordWritten = false](std::string_view step) mutable {
        if (recordWritten && step == "index.write")
            ::raise(SIGKILL);
        recordWritten = recordWritten || step == "record.write";
        return false;
    });
}

} // namespace testsupport
