// A stand-in for what the group configuration and task tables area offers the others: the
// dialogs run what the test sets (nothing unless set); the name key of the task-table files is
// the area's own.
#pragma once

#include "examdesk/support/groups_services_stub.h"

#include <QString>
#include <functional>
#include <vector>

namespace edk::groupstest
{

class FakeGroupServices final : public GroupServicesStub
{
  public:
    // --- for admin ---
    // The reloads of a group configuration, recorded.
    struct Reload {
        QWidget* window = nullptr;
        QString tradeArea; // empty when none was given
    };
    std::vector<Reload> reloads;
    void reloadGroupConfiguration(QWidget* window, const QString* tradeArea) override
    {
        reloads.push_back({window, tradeArea ? *tradeArea : QString()});
    }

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
