/*
 * Decides from a string of rights which commands a user may run, and applies that decision in two
 * places. applyRights() and lockMenu() grey or enable menu items, while the requireRight()
 * overloads test a single action and show an error when it is refused. Both ways draw on the same
 * two lists, keptCommandNames() and commandsOfRight(), so a change there affects menu and check
 * together.
 */
#include "examdesk/shell/Funktionen_Menue.h"

#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "examdesk/shell/Empty_Menu.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"

namespace edk::shell
{

namespace
{
constexpr int kPrintProgram = 28786;
constexpr int kUserAdministration = 28804;
} // namespace

// A right's enum value is its position in the string counted from 1, so it must be at least 1.
// With "NJ", value 2 reads index 1 and is granted; value 3 lies past the end and counts as not
// granted. Only a capital J grants.
bool hasRight(const QString& rights, Right right)
{
    const int pos = static_cast<int>(right) - 1;
    return pos < rights.size() && rights.at(pos) == QLatin1Char('J');
}

const QStringList& keptCommandNames()
{
    static const QStringList names = {
        QStringLiteral("FILEEXIT"),        QStringLiteral("STARTHILFE"),
        QStringLiteral("HILFEMENUE"),      QStringLiteral("HILFEINDEX"),
        QStringLiteral("HELPABOUTDIALOG"), QStringLiteral("INTERNETURL")};
    return names;
}

const QList<int>& commandsOfRight(Right right)
{
    static const QList<int> capture = {28752, 28753, 28755, 28785, 28787, 28791};
    static const QList<int> candidates = {28757};
    static const QList<int> backup = {28767};
    static const QList<int> none;
    switch (right) {
    case Right::Capture:
        return capture;
    case Right::Candidates:
        return candidates;
    case Right::Backup:
        return backup;
    // The administrator has no list; callers must test that right before they come here.
    case Right::Administrator:
        break;
    }
    return none;
}

bool rightGranted(const QString& rights, Right right)
{
    return hasRight(rights, Right::Administrator) || hasRight(rights, right);
}

bool commandGranted(const QString& rights, int command)
{
    if (hasRight(rights, Right::Administrator))
        return true;
    // Kept commands are granted to everyone, even with an empty rights string.
    for (const auto& entry : menuTable())
        if (entry.number == command && entry.type == MenuEntry::Type::Item &&
            keptCommandNames().contains(QString::fromUtf8(entry.name)))
            return true;
    for (Right r : {Right::Capture, Right::Candidates, Right::Backup})
        if (hasRight(rights, r) && commandsOfRight(r).contains(command))
            return true;
    return false;
}

namespace
{
void refuse(ui::Ui& ui, QWidget* owner)
{
    ui.error(owner, QStringLiteral("Zugriffsrechte"),
             QStringLiteral("Für diesen Vorgang fehlen Ihnen die Benutzerrechte."));
}
} // namespace

// Checks the rights only, not whether the menu item is grey at the moment.
bool requireRight(edk::RunContext& context, QWidget* owner, const QString& rights, int command)
{
    if (commandGranted(rights, command))
        return true;
    refuse(context.ui(), owner);
    return false;
}

bool requireRight(edk::RunContext& context, QWidget* owner, const QString& rights, Right right)
{
    if (rightGranted(rights, right))
        return true;
    refuse(context.ui(), owner);
    return false;
}

bool requireRight(edk::RunContext& context, QWidget* owner, int command)
{
    return requireRight(context, owner, context.RECHTESTRING, command);
}

bool requireRight(edk::RunContext& context, QWidget* owner, Right right)
{
    return requireRight(context, owner, context.RECHTESTRING, right);
}

void applyRights(EMPTYSHELLMENU& menu, const QString& rights, bool printProgramPresent)
{
    if (!printProgramPresent)
        menu.disable(kPrintProgram);
    // Nothing else is enabled for an administrator, so a print command greyed above stays grey.
    if (hasRight(rights, Right::Administrator)) {
        menu.enable(kUserAdministration);
        return;
    }
    // Greying comes first, then each right held adds its commands. With Candidates alone, 28757 is
    // added to the kept commands.
    MENUENABLEALL(menu, false, {}, keptCommandNames());
    for (Right r : {Right::Capture, Right::Candidates, Right::Backup})
        if (hasRight(rights, r))
            for (int n : commandsOfRight(r))
                menu.enable(n);
}

void lockMenu(EMPTYSHELLMENU& menu, const QString& rights, bool release, bool printProgramPresent)
{
    const bool admin = hasRight(rights, Right::Administrator);
    if (release) {
        // Must precede applyRights(), which for an administrator does not lift the lock from the
        // other items.
        if (admin)
            MENUENABLEALL(menu, true);
        // Also for administrators: a missing print program keeps its command grey.
        applyRights(menu, rights, printProgramPresent);
        return;
    }
    MENUENABLEALL(menu, false, {}, keptCommandNames());
    // While the menu is locked, an administrator thus still has 28804.
    if (admin)
        applyRights(menu, rights, printProgramPresent);
}

void RECHTE(STANDARDSHELLWINDOW& shell)
{
    applyRights(shell.menu(), shell.context().RECHTESTRING, shell.printProgramPresent());
}

void HAUPTMENUE(STANDARDSHELLWINDOW& shell, bool release)
{
    lockMenu(shell.menu(), shell.context().RECHTESTRING, release, shell.printProgramPresent());
}

} // namespace edk::shell
