// The capture test shared by the protocol of uncalculated results and the plausibility check:
// are all required point entries of a candidate's groups in one part filled?
#pragma once

#include <QString>
#include <array>
#include <map>
#include <vector>

namespace tables
{
class Db;
}

namespace edk
{
class Tabellenzugang;
struct GradingSettings;
} // namespace edk

namespace edk
{
class RunContext;
}

namespace edk::tools
{

// True when a required point entry (three per weighted sub-area of a group, as the group's
// parameters of `zeitraum` give them) of a taken group of the record the table stands on is
// empty. Part-2 groups marked "F" are not taken. `ohneParameter` is set when the parameters of
// a group could not be read (the grading has told the user and requested the stop); the test
// then ends.
// Group parameters already read in this run, by part, period, regulation and group.
using Parametercache = std::map<QString, std::vector<std::array<QString, 3>>>;

bool erfassungUnvollstaendig(RunContext& context, Tabellenzugang& adapter,
                             const GradingSettings& gs, tables::Db& db, bool teil2,
                             const QString& zeitraum, bool& ohneParameter,
                             Parametercache* cache = nullptr);

} // namespace edk::tools
