#include "examdesk/startup/CompositionRoot.h"

#include "examdesk/admin/Window_KONFIGBERUF.h"
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"
#include "examdesk/admin/Window_REORG.h"
#include "examdesk/admin/Window_SICHERN.h"
#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_PSET.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/escape_odav/Window_SCHNITT.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/groups/Window_ERFMOD.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "examdesk/imports/Window_IN_DBF.h"
#include "examdesk/printing/Services.h"
#include "examdesk/shell/Login.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/App.h"
#include "examdesk/startup/CandidateServices.h"
#include "examdesk/startup/MainWindowServices.h"
#include "examdesk/tools/Window_DATINFO.h"
#include "examdesk/tools/Window_DBTOOLS.h"
#include "examdesk/tools/Window_EDIT_PERSNR.h"
#include "examdesk/tools/Window_STD_DTA.h"
#include "platform/ui/ui.h"

#include <QPointer>

namespace edk::startup
{

void wireWindows(Composition& composition)
{
    // The DBF structure viewer of the reorganisation.
    admin::reorgFabriken().strukturFenster = tools::dateiInfoZeigen;

    // The reorganisation's import button opens the DBF import.
    admin::reorgFabriken().dbfImport = [&composition](QWidget* owner) {
        imports::DBFIMPORT(composition.context(), owner, composition.groups());
    };
}

void installAdminCommands(shell::STANDARDSHELLWINDOW& shell)
{
    QPointer<shell::STANDARDSHELLWINDOW> main(&shell);
    shell.setBackupCommand([main] {
        if (main)
            admin::SICHERN(main, main->environment().rights());
    });
    shell.setRestoreWindowFactory(admin::wiederherstellungOeffnen);
}

void wireMainWindow(shell::STANDARDSHELLWINDOW& shell, Composition& composition)
{
    shell.wireCommands(commandTable(composition));
    shell.setPrintWindowFactory(
        [&composition](QWidget* owner, int recno, const QString& period, bool part2) {
            composition.printing().openResultList(owner, recno, period, part2);
        });
    installShellServices(shell);
    wireWindows(composition);
    installAdminCommands(shell);
    shell.setTableWindowFactory([](QWidget* owner, const QString& file, bool readOnly) {
        tools::tabellenFenster(owner, file, readOnly);
    });
}

void wireApplication(APP& app)
{
    // The login window of this program at start (PWStart); the one before the group
    // configuration is handed to that window by the command table.
    app.loginStep = shell::loginAtStart;
}

} // namespace edk::startup
