// Every test of a program's code runs in a run context of its own, with its own values that
// windows remember for each other: fresh ones are installed before each test and dropped after
// it, so that no value a test sets reaches the next one. The working folder, which the programs
// set to their program folder (a temporary one in tests), is put back after each test as well.
#include "support/run_context.h"

#include "common/foundation/MainWindowServices.h"

#include <QDir>
#include <gtest/gtest.h>

#include <memory>

namespace
{

class FreshRunContext : public ::testing::EmptyTestEventListener
{
  public:
    static constexpr edk::MainWindowServices::Memory kMemory{qint64(6) << 30, qint64(8) << 30};

  private:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        folder_ = QDir::currentPath();
        context_ = std::make_unique<edk::RunContext>();
        // A test reads nothing of the machine it runs on: its memory figures are handed in
        // (three quarters free); a test of the low-resources box hands in a low figure itself.
        context_->mainWindow().setMemory(kMemory);
        merkwerte_ = std::make_unique<edk::shell::Merkwerte>();
    }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        merkwerte_.reset();
        context_.reset();
        QDir::setCurrent(folder_);
    }

    QString folder_;

  public:
    std::unique_ptr<edk::RunContext> context_;
    std::unique_ptr<edk::shell::Merkwerte> merkwerte_;
};

FreshRunContext* listener = nullptr;

const bool registered = [] {
    listener = new FreshRunContext;
    ::testing::UnitTest::GetInstance()->listeners().Append(listener);
    return true;
}();

} // namespace

edk::RunContext& testsupport::context()
{
    if (listener && listener->context_)
        return *listener->context_;
    // Outside a test (a fixture's static set-up) one context of the process serves.
    static edk::RunContext outside;
    outside.mainWindow().setMemory(FreshRunContext::kMemory);
    return outside;
}

edk::shell::Merkwerte& testsupport::merkwerte()
{
    if (listener && listener->merkwerte_)
        return *listener->merkwerte_;
    static edk::shell::Merkwerte outside;
    return outside;
}
