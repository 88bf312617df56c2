// The default groups of the group configuration (PSHSTANDARD), kept in the table PARAM: per part
// ("TEIL") and group number ("FOLGE") a title ("BEZ") and a weight ("WICHT"). An empty PARAM is
// first filled with the built-in rows, after telling the user; each row is filled while its
// append holds the lock, so that no blank row is ever visible.
//
// For a newly made weighting table the first sub-area of every group is preset as well
// ("1", "Schriftlich", weight 100; 70 for group 1 of Teil 2, whose rest is the Fachgespräch) and
// the part weight (30 for Teil 1, 70 for Teil 2) - as soon as PARAM holds a row of the part.
// So that the defaults make a weighting that saving and both capture windows accept, the same
// values also complete an existing weighting where the window holds none: a group without any
// sub-area, an empty part weight, and for Teil 2 an empty or zero Fachgespräch (30, which with
// the sub-area's 70 makes the hundred of group 1).
#pragma once

#include "examdesk/groups/ConfigContext.h"

#include <optional>

namespace edk::groups
{

class DefaultGroups
{
  public:
    explicit DefaultGroups(const ConfigContext& context) : ctx_(context) {}

    // The field texts of the defaults of Teil 1 or Teil 2 (titles SLE(76+2g), weights
    // SLE(77+2g), and the completions above judged by the window's `current` texts); nothing
    // when PARAM cannot be opened.
    std::optional<FieldTexts> load(bool part2, bool newTable, const FieldTexts& current = {}) const;

    // The whole default weighting of Teil 1 or Teil 2, as the button "Gruppen-Standard" puts it:
    // the titles and weights, the first sub-area of every group of the part and the part weight
    // as for a new table (a Fachgespräch in range kept), and rows 2 to 5 of the part's groups
    // emptied, so that nothing of another definition stays and the result passes the window's
    // own check. Nothing when PARAM cannot be opened; empty when it holds no row of the part.
    std::optional<FieldTexts> whole(bool part2, const FieldTexts& current = {}) const;

  private:
    ConfigContext ctx_;
};

} // namespace edk::groups
