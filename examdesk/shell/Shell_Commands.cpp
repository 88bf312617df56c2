// The binding of the command table (built by the start-up's CommandTable.cpp) to the main window's
// menu handlers, and the run of a command for another owner than the main window.
#include "examdesk/shell/Empty_Menu.h"
#include "examdesk/shell/Standard_Shell.h"

#include <QPointer>

namespace edk::shell
{

namespace
{
// The owner runCommandFor hands to an owner-taking command while that command runs.
QPointer<QWidget> commandOwner;
} // namespace

void STANDARDSHELLWINDOW::wireCommands(const std::vector<CommandBinding>& table)
{
    for (const MenuEntry& e : menuTable())
        if (e.type == MenuEntry::Type::Item)
            setHandler(e.number, {});
    for (const CommandBinding& b : table)
        if (b.run)
            setHandler(b.number, [this, run = b.run] { run(*this); });
        else if (b.runOwned)
            setHandler(b.number, [this, run = b.runOwned] {
                QWidget* owner = commandOwner ? commandOwner.data() : this;
                commandOwner = nullptr;
                run(*this, owner);
            });
}

void STANDARDSHELLWINDOW::runCommandFor(int number, QWidget* owner)
{
    commandOwner = owner;
    runCommand(number);
    commandOwner = nullptr;
}

} // namespace edk::shell
