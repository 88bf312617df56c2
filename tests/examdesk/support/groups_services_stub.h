// A groups::Services for tests: the lookups (name key, table folder, a candidate's tables)
// answer as the group area does, everything else does nothing. A test derives from it and records
// or answers what it looks at.
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/groups/Services.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "tests/support/run_context.h"

namespace edk::groupstest
{

class GroupServicesStub : public groups::Services
{
  public:
    // The test's own context unless another is handed in (a benchmark has no test context).
    explicit GroupServicesStub(edk::RunContext& context = testsupport::context())
        : context_(context)
    {
    }
    QString taskTableKey(const QString& name, const QString& avnr) const override
    {
        return groups::TABELLENSCHLUESSEL(name, avnr);
    }
    QString taskTableFolder(const QString& shortPeriod) override
    {
        return groups::tabellenOrdner(context_, shortPeriod);
    }
    QFileInfoList candidateTables(const QString& part, const QString& period, const QString& name,
                                  const QString& avnr) override
    {
        return groups::TABELLENDESPRUEFLINGS(context_, part, period, name, avnr);
    }
    void reloadGroupConfiguration(QWidget*, const QString*) override {}
    void chooseEntryMode(QWidget*) override {}
    void openTaskTable(QWidget*, const QString&) override {}
    void candidateSaved(QWidget*, const CandidateTables&, const CandidateTables&) override {}
    void candidateDeleted(QWidget*, const CandidateTables&) override {}

  private:
    edk::RunContext& context_;
};

} // namespace edk::groupstest
