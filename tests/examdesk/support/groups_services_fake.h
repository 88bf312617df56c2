// A stand-in for what the group configuration and task tables area offers the others.
#pragma once

#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/groups/Services.h"
#include "examdesk/groups/Tabellen_Pflege.h"

#include <QString>
#include <vector>

namespace edk::groupstest
{

class FakeGroupServices final : public groups::Services
{
  public:
    // --- for admin ---
    // The task-table names and folders follow the area's own rules, so that a backup finds the
    // tables a test wrote; the reloads of a group configuration are recorded.
    struct Reload {
        QWidget* window = nullptr;
        QString tradeArea; // empty when none was given
    };
    std::vector<Reload> reloads;
    QString taskTableKey(const QString& name, const QString& avnr) override
    {
        return groups::TABELLENSCHLUESSEL(name, avnr);
    }
    QString taskTableFolder(const QString& shortPeriod) override
    {
        return groups::tabellenOrdner(shortPeriod);
    }
    void reloadGroupConfiguration(QWidget* window, const QString* tradeArea) override
    {
        reloads.push_back({window, tradeArea ? *tradeArea : QString()});
    }

    // --- for tools ---
    // The candidate's task tables as the area finds them.
    QFileInfoList candidateTaskTables(const QString& part, const QString& period,
                                      const QString& name, const QString& avnr) override
    {
        return groups::TABELLENDESPRUEFLINGS(part, period, name, avnr);
    }
};

} // namespace edk::groupstest
