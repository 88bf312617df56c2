// What the group configuration and task tables area offers the other areas. The program's
// implementation lives with the composition root (examdesk/startup/GroupServices); tests hand in a
// stand-in.
#pragma once

#include <QFileInfoList>
#include <QString>

class QWidget;

namespace edk::groups
{

class Services
{
  public:
    virtual ~Services() = default;

    // --- for admin ---
    // The name key that ends the file names of a candidate's task tables ("_" + key + ".TAB").
    virtual QString taskTableKey(const QString& name, const QString& avnr) = 0;
    // The task-table folder of a short period ("24SO") for the installation's trade area; empty
    // for a short period that is not two digits and SO/WI.
    virtual QString taskTableFolder(const QString& shortPeriod) = 0;
    // When `window` is the group configuration window: sets its trade area to `tradeArea` (when
    // given) and sets it up again. Any other window is left alone.
    virtual void reloadGroupConfiguration(QWidget* window, const QString* tradeArea) = 0;

    // --- for tools ---
    // A candidate's task tables of part `part` ("1" or "2") in the folder of `period` ("2024SO"),
    // in listing order; empty for an invalid period or a missing folder.
    virtual QFileInfoList candidateTaskTables(const QString& part, const QString& period,
                                              const QString& name, const QString& avnr) = 0;

  protected:
    Services() = default;
    Services(const Services&) = default;
    Services& operator=(const Services&) = default;
};

} // namespace edk::groups
