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

    // --- for imports ---
    QString taskTableKey(const QString& name, const QString& avnr) const override;

    // --- for candidates ---
    // The task-table upkeep of the group area's table module.
    void candidateSaved(QWidget* owner, const CandidateTables& before,
                        const CandidateTables& after) override;
    void candidateDeleted(QWidget* owner, const CandidateTables& candidate) override;
    QFileInfoList candidateTables(const QString& part, const QString& period, const QString& name,
                                  const QString& avnr) override;

    // --- for capture ---
    void chooseEntryMode(QWidget* owner) override;
    void openTaskTable(QWidget* page, const QString& fieldName) override;

    // --- for admin ---
    QString taskTableFolder(const QString& shortPeriod) override;
    void reloadGroupConfiguration(QWidget* window, const QString* tradeArea) override;

  private:
    Composition& composition_;
};

} // namespace edk::startup
