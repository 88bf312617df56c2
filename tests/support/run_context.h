// The run context of the running test and what its windows remember for each other: fresh ones
// per test, installed before the test starts and dropped after it (fresh_context.cpp).
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/shell/Merkwerte.h"

namespace testsupport
{

edk::RunContext& context();
edk::shell::Merkwerte& merkwerte();

} // namespace testsupport
