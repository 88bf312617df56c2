// Stand-ins for the areas' services that do nothing (and answer the pure lookups as the areas
// do). A test derives from the one it needs and records or answers only what it looks at, so
// that a method another area adds later does not break it.
#pragma once

#include "examdesk/admin/Services.h"
#include "examdesk/escape_odav/Services.h"
#include "examdesk/support/groups_services_stub.h"
#include "examdesk/tools/Services.h"

namespace edk::servicestest
{

class ToolServicesStub : public tools::Services
{
  public:
    void openDatabaseTools(QWidget*) override {}
    void editPersonnelNumber(QWidget*, uint32_t) override {}
    void showFileInfo(QWidget*, const QString&) override {}
};

class AdminServicesStub : public admin::Services
{
  public:
    void openTradeAreas(QWidget*, const QString&) override {}
};

class EscapeServicesStub : public escape::Services
{
  public:
    void openInterfaceChooser(QWidget*) override {}
};

} // namespace edk::servicestest
