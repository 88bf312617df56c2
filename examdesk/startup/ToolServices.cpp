#include "examdesk/startup/ToolServices.h"

#include "examdesk/startup/Composition.h"
#include "examdesk/tools/Window_DBTOOLS.h"
#include "examdesk/tools/Window_EDIT_PERSNR.h"
#include "platform/ui/ui.h"

namespace edk::startup
{

// --- for candidates ---
void ToolServices::openDatabaseTools(QWidget* owner)
{
    tools::DB_TOOLS(owner);
}

void ToolServices::editPersonnelNumber(QWidget* owner, uint32_t recordNumber)
{
    tools::EDIT_PERSNR_WND window(owner);
    if (window.SETUP(recordNumber))
        composition_.context().ui().exec(window);
}

} // namespace edk::startup
