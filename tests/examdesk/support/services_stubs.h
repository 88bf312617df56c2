// Stand-ins for the areas' services that do nothing (and answer the pure lookups as the areas
// do). A test derives from the one it needs and records or answers only what it looks at, so
// that a method another area adds later does not break it.
#pragma once

#include "examdesk/support/groups_services_stub.h"
#include "examdesk/tools/Services.h"

namespace edk::servicestest
{

class ToolServicesStub : public tools::Services
{
  public:
    void showFileStructure(QWidget*, const QString&) override {}
    void openDatabaseTools(QWidget*) override {}
    void openPersonnelNumbers(QWidget*, uint32_t) override {}
};

} // namespace edk::servicestest
