// Takes over an old single group file ("G1<period><code>[A].DBF" for Teil 1, "G2…" for Teil 2;
// fields UG, BG, GG, one record per row of the configuration) into the group configuration
// (PSHKOPIE). The user picks the file, sees its rows and confirms; the result is the field texts
// the window then shows.
//
// What is taken over, by field number of the window (SLE<n>):
//   rows 1..25 (1..20 from a Teil 2 file): UG, BG, GG into the grid, empty where the file ends;
//   records 28..32 (28..31 from a Teil 2 file): title (BG) and weight (GG) of groups 1..5, only
//   where the file has one, so that the default stays otherwise;
//   records 26 and 27 (GG): the talk-phase weights, only into a Teil 1 window.
// Each value passes the check of values that come in from another program's file
// (common/tables/Importwerte.h), against the field of the weighting record it is stored in: one
// that would not arrive as written (a control character, a line break, more than the field
// holds), and a weight that the window's field would not take (a word, Wichtung_Eingabe.h), is
// not taken, its field keeps its entry, and the question names it with its record,
// field and reason before the user decides.
// The file is opened shared and read-only and closed before the result is handed back.
#pragma once

#include "examdesk/groups/ConfigContext.h"

#include <QString>
#include <optional>

namespace edk::groups
{

class GroupFileImport
{
  public:
    explicit GroupFileImport(const ConfigContext& context) : ctx_(context) {}

    // What the file name says: part digit, period and trade-area code.
    struct Source {
        QString name;       // the base name
        QString part;       // "1" for a "G1" file, "2" otherwise
        bool part2 = false; // a "G2" file
        QString period;     // the six characters after "G1"/"G2"
        int code = 0;       // the trade-area code: the last character, or the one before an "A"
    };
    static Source describe(const QString& file);

    using Fields = FieldTexts;

    // Asks for the file (G1*.DBF or G2*.DBF after `part2Window`), checks it, shows its rows and
    // asks whether to take them over. The fields to set, or nothing when the user cancelled,
    // declined or the file is no group file (the user was told).
    std::optional<Fields> run(bool part2Window) const;
    // The same for a chosen file.
    std::optional<Fields> take(const QString& file, bool part2Window) const;

  private:
    ConfigContext ctx_;
};

} // namespace edk::groups
