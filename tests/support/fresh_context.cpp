// Every test of a program's code runs in a run context of its own: a fresh one is installed
// before each test and dropped after it, so that no value a test sets reaches the next one.
#include "common/foundation/RunContext.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

class FreshRunContext : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        scope_ = std::make_unique<edk::ScopedRunContext>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override { scope_.reset(); }

    std::unique_ptr<edk::ScopedRunContext> scope_;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshRunContext);
    return true;
}();

} // namespace
