// A stand-in for what the group configuration and task tables area offers the others: the
// dialogs run what the test sets (nothing unless set); the name key of the task-table files is
// the area's own.
#pragma once

#include "examdesk/support/groups_services_stub.h"

#include <QString>
#include <functional>

namespace edk::groupstest
{

class FakeGroupServices final : public GroupServicesStub
{
  public:
    // --- for capture ---
    std::function<void(QWidget* owner)> entryMode;
    std::function<void(QWidget* page, const QString& fieldName)> taskTable;

    void chooseEntryMode(QWidget* owner) override
    {
        if (entryMode)
            entryMode(owner);
    }
    void openTaskTable(QWidget* page, const QString& fieldName) override
    {
        if (taskTable)
            taskTable(page, fieldName);
    }
};

} // namespace edk::groupstest
