// The period folder of the group configuration and its weighting table
// ("<data path><period>/<short period>_WICHTUNG.DBF"): where the table lies, creating a missing
// folder and table after asking (DIR_DAT), telling whether a table has the current layout, and
// rebuilding a table of an outdated layout with its records (REORG).
//
// Periods that become part of a path are checked first (four digits and SO/WI); every failure is
// told to the user through the context's message layer.
#pragma once

#include "examdesk/groups/ConfigContext.h"

#include <QString>

namespace edk::groups
{

class WeightingTableFolder
{
  public:
    explicit WeightingTableFolder(const ConfigContext& context) : ctx_(context) {}

    // The weighting table of `period` under `dataPath` (which ends with '/').
    static QString fileIn(const QString& dataPath, const QString& period);
    QString file(const QString& period) const { return fileIn(ctx_.dataPath, period); }

    enum class Ensured {
        Present, // the table was there
        Created, // folder and table were made now (the user was told)
        Missing  // declined, an invalid period, or the folder or table could not be made
    };
    // Makes sure the table `fileName` of `period` exists, asking before it creates anything.
    Ensured ensure(const QString& fileName, const QString& period) const;

    // Whether the table has the layout of the weighting-table definition. Read without claiming
    // the table, so that a table another workstation has open is not taken for an outdated one;
    // a table whose layout cannot be read counts as current (nothing to rebuild from).
    static bool hasCurrentLayout(edk::RunContext& context, const QString& fileName);

    // Rebuilds `fileName` in the current layout, keeping its records; tells how it went.
    void rebuild(const QString& fileName) const;

  private:
    ConfigContext ctx_;
};

} // namespace edk::groups
