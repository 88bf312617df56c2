#include "examdesk/shell/Login.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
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

void runAdministration(edk::RunContext& context, QWidget* owner)
{
    ZUGANG_WND window(context, owner);
    if (window.SETUP())
        context.ui().exec(window);
}

// True when the login dialog ended with a user who passed the password check.
bool runLogin(edk::RunContext& context, QWidget* owner, PASSW_WND::Use use)
{
    PASSW_WND dialog(context, owner, use,
                     [&context](QWidget* parent) { openUserAdministration(context, parent); });
    if (!dialog.SETUP())
        return false;
    context.ui().exec(dialog);
    return dialog.loggedIn();
}

} // namespace

void openUserAdministration(edk::RunContext& context, QWidget* owner)
{
    // Without a first administrator who can log in, the window is the way to create one.
    if (zugang::hasUsableAdministrator(context) &&
        !requireRight(context, owner, kUserAdministration))
        return;
    runAdministration(context, owner);
}

void ZUGANG(STANDARDSHELLWINDOW& shell)
{
    if (zugang::hasUsableAdministrator(shell.context()) &&
        !requireRight(shell.context(), &shell, shell.environment().rights(), kUserAdministration))
        return;
    runAdministration(shell.context(), &shell);
}

bool loginAtStart(STANDARDSHELLWINDOW& shell)
{
    edk::RunContext& context = shell.context();
    if (!context.settings().PWStart)
        return true;
    // No rights until somebody has passed the password check.
    context.RECHTESTRING.clear();
    context.BENUTZERNAME.clear();
    zugang::ensureCurrent(context, &shell);
    if (!zugang::hasUsableAdministrator(context)) {
        runAdministration(context, &shell);
        if (!zugang::hasUsableAdministrator(context)) {
            context.ui().information(
                &shell, QStringLiteral("Zugang"),
                QStringLiteral("Es gibt keinen Administrator mit Passwort.\r\n"
                               "Ohne ihn kann das Programm nicht benutzt werden "
                               "und wird jetzt beendet."));
            context.ENDE_OHNE_ABFRAGE = true;
            return false;
        }
    }
    if (!runLogin(context, &shell, PASSW_WND::Use::Start)) {
        context.ENDE_OHNE_ABFRAGE = true;
        return false;
    }
    return true;
}

bool loginForCommand(STANDARDSHELLWINDOW& shell, int command)
{
    // A login that does not grant the command leaves the session as it was: its user, its
    // rights and the user name the next login offers.
    edk::RunContext& context = shell.context();
    const QString rights = context.RECHTESTRING;
    const QString user = context.BENUTZERNAME;
    const QString offered = GETREG_EINZELWERT(context, nullptr, QStringLiteral("HKCU"), QString(),
                                              QStringLiteral("Benutzer"), false);
    if (runLogin(context, &shell, PASSW_WND::Use::Command) &&
        requireRight(context, &shell, command))
        return true;
    context.RECHTESTRING = rights;
    context.BENUTZERNAME = user;
    if (GETREG_EINZELWERT(context, nullptr, QStringLiteral("HKCU"), QString(),
                          QStringLiteral("Benutzer"), false) != offered)
        SAVEREG_EINZELWERT(context, nullptr, QStringLiteral("HKCU"), QString(),
                           QStringLiteral("Benutzer"), offered, false);
    return false;
}

} // namespace edk::shell
