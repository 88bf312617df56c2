// Enables or greys the fixed set of commands of the main menu that the data-changing features
// hang on, in one call.
#pragma once

#include <array>

namespace edk
{

// What MENUE needs of a window's menu: enable or grey an item or a whole submenu by its command
// number. A number that no item carries changes nothing.
class MenuCommands
{
  public:
    virtual ~MenuCommands() = default;
    virtual void enableItem(int command) = 0;
    virtual void disableItem(int command) = 0;
};

// The commands MENUE switches, in this order (GP1, GP2, candidate database, the submenu
// "Prüflingsdaten", system parameters, group configuration, new tables, reorganisation, backup,
// and one number no item carries).
inline constexpr std::array<int, 10> MENUE_BEFEHLE = {28752, 28753, 28757, 28756, 28796,
                                                      28797, 28764, 28765, 28767, 28010};

void MENUE(bool lEnable, MenuCommands& oWindow);

} // namespace edk
