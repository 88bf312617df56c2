// A groups::Services for tests: the pure lookups answer as the group area does, everything else
// does nothing. A test derives from it and records or answers what it looks at.
#pragma once

#include "examdesk/groups/Services.h"
#include "examdesk/groups/Tabellen_Pflege.h"

namespace edk::groupstest
{

class GroupServicesStub : public groups::Services
{
  public:
    QString taskTableKey(const QString& name, const QString& avnr) const override
    {
        return groups::TABELLENSCHLUESSEL(name, avnr);
    }
    void chooseEntryMode(QWidget*) override {}
    void openTaskTable(QWidget*, const QString&) override {}
    void candidateSaved(QWidget*, const CandidateTables&, const CandidateTables&) override {}
    void candidateDeleted(QWidget*, const CandidateTables&) override {}
    QFileInfoList candidateTables(const QString&, const QString&, const QString&,
                                  const QString&) override
    {
        return {};
    }
};

} // namespace edk::groupstest
