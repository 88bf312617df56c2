// A main window for tests: the defaults of MainWindowServices, installed in the test's run
// context for the object's life. A test derives from it and overrides what it watches.
#pragma once

#include "common/foundation/MainWindowServices.h"
#include "support/run_context.h"

namespace testsupport
{

class FakeMainWindow : public edk::MainWindowServices
{
  public:
    FakeMainWindow() : MainWindowServices(context()) { context_.setMainWindow(this); }
    ~FakeMainWindow() override { context_.setMainWindow(nullptr); }
};

} // namespace testsupport
