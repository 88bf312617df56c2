/*
 * Opens the database tools' windows for other areas, fetching the run context from the composition
 * at each call, so the composition must outlive this object.
 */
#include "examdesk/startup/ToolServices.h"

#include "examdesk/startup/Composition.h"
#include "examdesk/tools/Window_DATINFO.h"
#include "examdesk/tools/Window_DBTOOLS.h"
#include "examdesk/tools/Window_EDIT_PERSNR.h"
#include "platform/ui/ui.h"

namespace edk::startup
{

void ToolServices::showFileStructure(QWidget* owner, const QString& file)
{
    tools::dateiInfoZeigen(composition_.context(), owner, file);
}

void ToolServices::openDatabaseTools(QWidget* owner)
{
    tools::DB_TOOLS(composition_.context(), composition_.groups(), owner);
}

void ToolServices::openPersonnelNumbers(QWidget* owner, uint32_t recordNumber)
{
    RunContext& context = composition_.context();
    tools::EDIT_PERSNR_WND window(context, owner);
    // The window is a local of this call, and when SETUP returns false it is never shown.
    if (window.SETUP(recordNumber))
        context.ui().exec(window);
}

} // namespace edk::startup
