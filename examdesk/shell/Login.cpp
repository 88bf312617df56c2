#include "examdesk/shell/Login.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/shell/Window_PASSW.h"
#include "examdesk/shell/Window_ZUGANG.h"
#include "platform/ui/ui.h"

namespace edk::shell
{

namespace
{

constexpr int kUserAdministration = 28804;

void runAdministration(QWidget* owner)
{
    ZUGANG_WND window(owner);
    if (window.SETUP())
        ui::current().exec(window);
}

// True when the login dialog ended with a user who passed the password check.
bool runLogin(QWidget* owner, PASSW_WND::Use use)
{
    PASSW_WND dialog(owner, use, openUserAdministration);
    if (!dialog.SETUP())
        return false;
    ui::current().exec(dialog);
    return dialog.loggedIn();
}

} // namespace

void openUserAdministration(QWidget* owner)
{
    // Without a first administrator who can log in, the window is the way to create one.
    if (zugang::hasUsableAdministrator() &&
        !requireRight(owner, edk::run().RECHTESTRING, kUserAdministration))
        return;
    runAdministration(owner);
}

void ZUGANG(STANDARDSHELLWINDOW& shell)
{
    if (zugang::hasUsableAdministrator() &&
        !requireRight(&shell, shell.environment().rights(), kUserAdministration))
        return;
    runAdministration(&shell);
}

bool loginAtStart(STANDARDSHELLWINDOW& shell)
{
    if (!settings().PWStart)
        return true;
    // No rights until somebody has passed the password check.
    edk::run().RECHTESTRING.clear();
    edk::run().BENUTZERNAME.clear();
    zugang::ensureCurrent(&shell);
    if (!zugang::hasUsableAdministrator()) {
        runAdministration(&shell);
        if (!zugang::hasUsableAdministrator()) {
            ui::information(&shell, QStringLiteral("Zugang"),
                            QStringLiteral("Es gibt keinen Administrator mit Passwort.\r\n"
                                           "Ohne ihn kann das Programm nicht benutzt werden "
                                           "und wird jetzt beendet."));
            edk::run().ENDE_OHNE_ABFRAGE = true;
            return false;
        }
    }
    if (!runLogin(&shell, PASSW_WND::Use::Start)) {
        edk::run().ENDE_OHNE_ABFRAGE = true;
        return false;
    }
    return true;
}

bool loginForCommand(STANDARDSHELLWINDOW& shell, int command)
{
    if (!runLogin(&shell, PASSW_WND::Use::Command))
        return false;
    return requireRight(&shell, edk::run().RECHTESTRING, command);
}

} // namespace edk::shell
