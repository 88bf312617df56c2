// The run context of the running test: a fresh one per test, installed before the test starts
// and dropped after it (fresh_context.cpp).
#pragma once

#include "common/foundation/RunContext.h"

namespace testsupport
{

edk::RunContext& context();

} // namespace testsupport
