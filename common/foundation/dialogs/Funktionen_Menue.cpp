#include "common/foundation/dialogs/Funktionen_Menue.h"

namespace edk
{

void MENUE(bool lEnable, MenuCommands& oWindow)
{
    for (const int command : MENUE_BEFEHLE) {
        if (lEnable)
            oWindow.enableItem(command);
        else
            oWindow.disableItem(command);
    }
}

} // namespace edk
