// The composition root of examdesk: the one place that knows the feature areas together and
// connects them. It fills the slots through which a window of one area opens a window of
// another (the areas' hook registries), installs the main window's services and the
// administration's commands, and gives the application object the program's login windows.
// The command table of the main menu lives beside it (CommandTable.cpp).
//
// No feature area includes this folder; the areas only offer their slots, and tests that drive
// one window alone leave them empty or install stand-ins.
#pragma once

#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/Composition.h"

#include <vector>

namespace edk::startup
{

class APP;

// The program's hooks on the application object: the login at start (PWStart) and the login
// before the group configuration.
void wireApplication(APP& app);

// Everything a freshly created, still hidden main window is connected with: its print and table
// window factories, the common modules' services (MainWindowServices.h), the cross-area window
// slots and the administration's commands.
void wireMainWindow(shell::STANDARDSHELLWINDOW& shell, Composition& composition);

// The command table of the main menu (CommandTable.cpp): which method each command number calls,
// with the composition's context and services handed to the windows it opens.
std::vector<shell::CommandBinding> commandTable(Composition& composition);

// The administration's restore window factory of the main window (its menu command, bound in the
// command table, and the start-up rescue open it).
void installAdminCommands(shell::STANDARDSHELLWINDOW& shell, Composition& composition);

} // namespace edk::startup
