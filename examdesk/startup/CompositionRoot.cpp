/*
 * Connects the main window to the areas by storing callbacks in the shell, which run only when a
 * window is asked for. The callbacks hold references into the composition and its run context, so
 * both must outlive any call the shell makes through them.
 */
#include "examdesk/startup/CompositionRoot.h"

#include "examdesk/admin/Services.h"
#include "examdesk/printing/Services.h"
#include "examdesk/shell/Login.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/App.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/startup/MainWindowServices.h"
#include "examdesk/tools/Window_STD_DTA.h"

namespace edk::startup
{

void installAdminCommands(shell::STANDARDSHELLWINDOW& shell, Composition& composition)
{
    admin::Services& adminServices = composition.admin();
    // The lambda refers to the service object that the composition owns, not to the local name, so
    // it stays valid after this function returns.
    shell.setRestoreWindowFactory([&adminServices](QWidget* owner, bool ausnahme) {
        adminServices.openRestore(owner, ausnahme);
    });
}

void wireMainWindow(shell::STANDARDSHELLWINDOW& shell, Composition& composition)
{
    shell.wireCommands(commandTable(composition));
    shell.setPrintWindowFactory(
        [&composition](QWidget* owner, int recno, const QString& period, bool part2) {
            composition.printing().openResultList(owner, recno, period, part2);
        });
    installShellServices(shell);
    installAdminCommands(shell, composition);
    RunContext& context = composition.context();
    // Captures the run context alone, since the table window needs no area's services.
    shell.setTableWindowFactory([&context](QWidget* owner, const QString& file, bool readOnly) {
        tools::tabellenFenster(context, owner, file, readOnly);
    });
}

void wireApplication(APP& app)
{
    // The login window of this program at start (PWStart); the one before the group
    // configuration is handed to that window by the command table.
    app.loginStep = shell::loginAtStart;
}

} // namespace edk::startup
