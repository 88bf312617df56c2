#include "examdesk/shell/Login.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/shell/Empty_Menu.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/shell/Window_PASSW.h"
#include "examdesk/shell/Window_ZUGANG.h"
#include "platform/ui/ui.h"

#include <QAction>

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

// True when the login dialog ended with a user who passed the password check. `befehl`: the
// name of the command whose window the login opens.
bool runLogin(edk::RunContext& context, QWidget* owner, PASSW_WND::Use use,
              const QString& befehl = QString())
{
    PASSW_WND dialog(context, owner, use,
                     [&context](QWidget* parent) { openUserAdministration(context, parent); });
    dialog.setBefehl(befehl);
    if (!dialog.SETUP())
        return false;
    context.ui().exec(dialog);
    return dialog.loggedIn();
}

// True when the administration may open with `rights`: always for the administrator right;
// without it only while the table was read and holds no usable first administrator (so that
// one can be created). A table that cannot be read refuses everybody.
bool mayAdminister(edk::RunContext& context, QWidget* owner, const QString& rights)
{
    const zugang::Administrator admin = zugang::administrator(context);
    // A protected data path has its administrator; nobody sets up a first one in his place.
    if (admin != zugang::Administrator::Usable && zugang::protectedDataPath(context)) {
        zugang::tellProtectedWithoutTable(context, owner, admin);
        return false;
    }
    switch (admin) {
    case zugang::Administrator::None:
        return true;
    case zugang::Administrator::Unreadable:
        zugang::tellTableInUse(context, owner);
        return false;
    case zugang::Administrator::Usable:
        break;
    }
    return requireRight(context, owner, rights, kUserAdministration);
}

// The command's menu text without its accelerator marks and its short key
// ("&Gruppenkonfiguration\tF3" -> "Gruppenkonfiguration").
QString befehlsName(STANDARDSHELLWINDOW& shell, int command)
{
    const QAction* a = shell.menu().action(command);
    return a ? a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')).trimmed()
             : QString();
}

} // namespace

void openUserAdministration(edk::RunContext& context, QWidget* owner)
{
    if (mayAdminister(context, owner, context.RECHTESTRING))
        runAdministration(context, owner);
}

void ZUGANG(STANDARDSHELLWINDOW& shell)
{
    if (mayAdminister(shell.context(), &shell, shell.context().RECHTESTRING))
        runAdministration(shell.context(), &shell);
}

bool loginAtStart(STANDARDSHELLWINDOW& shell)
{
    edk::RunContext& context = shell.context();
    // The local switch cannot skip the login of a data path whose user table holds an
    // administrator: it is the user's own file. Nor can removing that table skip the login of a
    // data path the machine's installation values protect. Otherwise the switch decides.
    const bool protectedPath = zugang::protectedDataPath(context);
    if (!context.settings().PWStart && !protectedPath &&
        zugang::administrator(context) == zugang::Administrator::None)
        return true;
    // No rights until somebody has passed the password check.
    context.RECHTESTRING.clear();
    context.BENUTZERNAME.clear();
    const auto giveUp = [&context] {
        context.mainWindow().endWithoutQuestions();
        return false;
    };
    zugang::ensureCurrent(context, &shell);
    zugang::Administrator admin = zugang::administrator(context);
    // A protected data path without its user table (or without its administrator) never falls
    // back to "no protection" nor to the first set-up: the start ends, naming the file.
    if (protectedPath && admin != zugang::Administrator::Usable) {
        zugang::tellProtectedWithoutTable(context, &shell, admin);
        return giveUp();
    }
    if (admin == zugang::Administrator::None) {
        runAdministration(context, &shell);
        admin = zugang::administrator(context);
        if (admin == zugang::Administrator::None) {
            context.ui().information(
                &shell, QStringLiteral("Zugang"),
                QStringLiteral("Es gibt keinen Administrator mit Passwort.\r\n"
                               "Ohne ihn kann das Programm nicht benutzt werden "
                               "und wird jetzt beendet."));
            return giveUp();
        }
    }
    // A table that cannot be read is never taken as one without an administrator.
    if (admin == zugang::Administrator::Unreadable) {
        zugang::tellTableInUse(context, &shell);
        return giveUp();
    }
    if (!runLogin(context, &shell, PASSW_WND::Use::Start))
        return giveUp();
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
    if (runLogin(context, &shell, PASSW_WND::Use::Command, befehlsName(shell, command)) &&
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
