/*
 * Hooks the administration's windows into the main window and the group configuration, which
 * receive them as functions to call later.
 */
#include "examdesk/admin/Admin_Befehle.h"

#include "examdesk/admin/Window_KONFIGBERUF.h"
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"
#include "examdesk/admin/Window_SICHERN.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/shell/Standard_Shell.h"

#include <QPointer>

namespace edk::admin
{

void installAdminCommands(shell::STANDARDSHELLWINDOW& shell)
{
    // The stored command must not hold a bare pointer: QPointer turns null once the window is
    // destroyed.
    QPointer<shell::STANDARDSHELLWINDOW> main(&shell);
    shell.setBackupCommand([main] {
        if (main)
            SICHERN(main, main->environment().rights());
    });
    shell.setRestoreWindowFactory(wiederherstellungOeffnen);
    groups::konfigDienste().berufFenster = berufeKonfigurieren;
}

} // namespace edk::admin
