// The configuration list of one period (PSHKONFIGLISTE): every record of the period's weighting
// table with its groups and sub-areas, and per sub-area whose empty task-table master exists the
// master's task weights, their sum ("X" when it does not round to 100) and a mark when the
// number of tasks differs from the UG range. Written as a CSV file (CR LF, Windows-1252) into the
// period folder, named after the period and the moment of the run.
//
// The weighting table is read exclusively, so that the list shows one state of it; nothing is
// written when it cannot be had or the task-table folder of the period is missing.
#pragma once

#include "examdesk/groups/ConfigContext.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace edk::groups
{

class GroupListExport
{
  public:
    explicit GroupListExport(const ConfigContext& context) : ctx_(context) {}

    // "<period folder>ListeGruppen_<period>_<yyyyMMdd>_<hhmmss>_Torvex.CSV".
    QString listFile(const QString& period, const QDateTime& now) const;

    // Asks, builds and writes the list; tells the outcome. The list file once the write was
    // tried, empty when the user declined or the list could not be built. A weighting table
    // without a record gets one box and no file.
    QString run(const QString& period, const QDateTime& now) const;

    // The list's text; nothing when the weighting table cannot be opened (the user was told).
    // `saetze` (may be null) gets the number of records listed.
    std::optional<QString> text(const QString& period, const QDateTime& now,
                                int* saetze = nullptr) const;

  private:
    QString taskFolder(const QString& period) const;
    // The columns after a sub-area's weight that describe its master file.
    QString masterColumns(const QString& masterPath, const QString& ug) const;

    ConfigContext ctx_;
};

} // namespace edk::groups
