// The composition root of examdesk: the one place that knows the feature areas together and
// connects them. It hands the main window its command table, its print and table window
// factories, its services and the administration's commands, and gives the application object
// the program's login windows. The command table of the main menu lives beside it
// (CommandTable.cpp); the areas' service objects are built by the composition (Composition.h).
//
// No feature area includes this folder; a window reaches another area through the services
// handed to its constructor, and tests that drive one window alone hand in stand-ins.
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

// Everything a freshly created, still hidden main window is connected with: its command table,
// its print and table window factories, the common modules' services (MainWindowServices.h) and
// the administration's commands.
void wireMainWindow(shell::STANDARDSHELLWINDOW& shell, Composition& composition);

// The command table of the main menu (CommandTable.cpp): which method each command number calls,
// with the composition's context and services handed to the windows it opens.
std::vector<shell::CommandBinding> commandTable(Composition& composition);

// The administration's restore window factory of the main window (its menu command, bound in the
// command table, and the start-up rescue open it).
void installAdminCommands(shell::STANDARDSHELLWINDOW& shell, Composition& composition);

} // namespace edk::startup
