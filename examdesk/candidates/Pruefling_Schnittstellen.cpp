#include "examdesk/candidates/Pruefling_Schnittstellen.h"

#include "examdesk/shell/Standard_Shell.h"

namespace edk::candidates
{

void openWithExplorer(QWidget* owner, const QString& file)
{
    if (shell::STANDARDSHELLWINDOW* shell = shell::GETSHELL(owner))
        shell->CALLEXPLORER(owner, file);
}

} // namespace edk::candidates
