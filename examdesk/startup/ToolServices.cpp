#include "examdesk/startup/ToolServices.h"

#include "examdesk/startup/Composition.h"
#include "examdesk/tools/Window_DATINFO.h"

namespace edk::startup
{

void ToolServices::showFileStructure(QWidget* owner, const QString& file)
{
    tools::dateiInfoZeigen(owner, file);
}

} // namespace edk::startup
