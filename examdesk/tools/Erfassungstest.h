// The capture test shared by the protocol of uncalculated results and the plausibility check:
// are all required point entries of a candidate's groups in one part filled?
#pragma once

#include <QString>
#include <array>
#include <map>
#include <optional>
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
class CancelToken;
class RunContext;
} // namespace edk

namespace edk::tools
{

// True when a required point entry (three per weighted sub-area of a group, as the group's
// parameters of `zeitraum` give them) of a taken group of the record the table stands on is
// empty. Teil-2 groups marked "F" are not taken. `ohneParameter` is set when the parameters of
// a group could not be read (the grading has told the user and the run's `abbruch` is raised);
// the test then ends.
// What a run over one table has read already: the requirement count of each group by part,
// period and regulation (empty while not read), and the positions of the fields the test
// reads in that table.
struct Parametercache {
    std::map<QString, std::array<std::optional<int>, 5>> anzahl;
    bool felderGelesen = false;
    int version = -1;
    std::array<std::array<int, 5>, 2> gruppen{};
};

// `gefordert` (when given) receives the number of entries the definition asks for in the part's
// groups (taken or not), so far as the test got: 0 after a complete test means that the
// definition asks for no point at all.
bool erfassungUnvollstaendig(RunContext& context, Tabellenzugang& adapter,
                             const GradingSettings& gs, tables::Db& db, bool teil2,
                             const QString& zeitraum, bool& ohneParameter, CancelToken& abbruch,
                             Parametercache* cache = nullptr, int* gefordert = nullptr);

} // namespace edk::tools
