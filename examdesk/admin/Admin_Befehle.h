// The administration's entries into the main window: the backup command (also offered by the
// closing of the main window) and the restore window factory (menu and start-up rescue).
#pragma once

namespace edk::shell
{
class STANDARDSHELLWINDOW;
}

namespace edk::admin
{

// Installs the backup command and the restore window factory on the main window.
void installAdminCommands(shell::STANDARDSHELLWINDOW& shell);

} // namespace edk::admin
