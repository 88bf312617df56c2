// Connects the main window with the common dialogs: the about box opens from the menu, and the
// dialogs reach the main window's services (window-position guard, mail client, explorer)
// through their process-wide context.
#pragma once

namespace edk::shell {

class STANDARDSHELLWINDOW;

// Installs the about box and the dialogs' services of `shell`; the shell must outlive the use.
void connectCommonDialogs(STANDARDSHELLWINDOW& shell);
// Restores the dialogs' own defaults (when the main window goes).
void disconnectCommonDialogs();

} // namespace edk::shell
