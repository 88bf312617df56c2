// A main window for tests: the defaults of MainWindowServices, installed in the test's run
// context for the object's life. A test derives from it and overrides what it watches.
#pragma once

#include "common/foundation/MainWindowServices.h"
#include "support/run_context.h"

#include <QStringList>

namespace testsupport
{

class FakeMainWindow : public edk::MainWindowServices
{
  public:
    FakeMainWindow() : MainWindowServices(context())
    {
        setMemory(context_.mainWindow().handedInMemory()); // the test's own figures
        context_.setMainWindow(this);
    }
    ~FakeMainWindow() override { context_.setMainWindow(nullptr); }
};

// A main window that notes the files handed to the desktop instead of opening them.
class NotingMainWindow : public FakeMainWindow
{
  public:
    QStringList geoeffnet;
    bool callExplorer(QWidget*, const QString& file) override
    {
        geoeffnet << file;
        return true;
    }
};

} // namespace testsupport
