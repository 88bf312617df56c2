// The administration's entries into the main window: the backup command (also offered by the
// closing of the main window), the restore window factory (menu and start-up rescue) and the
// trade-area window of the group configuration.
#pragma once

namespace edk::shell
{
class STANDARDSHELLWINDOW;
}

namespace edk::admin
{

// Installs the backup command and the restore window factory on the main window, and the
// trade-area window behind the group configuration's "Edit" button.
void installAdminCommands(shell::STANDARDSHELLWINDOW& shell);

} // namespace edk::admin
