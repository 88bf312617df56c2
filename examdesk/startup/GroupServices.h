// What the group configuration and task tables area offers the others, as the program provides it.
#pragma once

#include "examdesk/groups/Services.h"

namespace edk::startup
{

class Composition;

class GroupServices final : public groups::Services
{
  public:
    explicit GroupServices(Composition& composition) : composition_(composition) {}

    // --- for admin ---
    QString taskTableKey(const QString& name, const QString& avnr) override;
    QString taskTableFolder(const QString& shortPeriod) override;
    void reloadGroupConfiguration(QWidget* window, const QString* tradeArea) override;

    // --- for tools ---
    QFileInfoList candidateTaskTables(const QString& part, const QString& period,
                                      const QString& name, const QString& avnr) override;

  private:
    [[maybe_unused]] Composition& composition_;
};

} // namespace edk::startup
