// The start-up's wiring of a freshly created main window: the window's services become the run
// context's main window, so that the common modules use the main window instead of their
// stand-ins:
// - print previews: the window's MDI area and SENDTOCHILDREN;
// - common dialogs: the about box opens from the menu (command 32031 greyed while it is open),
//   the window-position guard is FENSTERPOSNEW, the mail client CALLMAILCLIENT and the explorer
//   CALLEXPLORER (web links asked about first), and the window is marked as the main window;
// - table functions: the progress window DLGFEEDBACK (no cancel button), the information text
//   window INFOMLE_WND for reports, the wait box WARTE_WND, the main menu lock (HAUPTMENUE), the
//   status-bar text and the busy pointer of the window;
// - the requirement check after a re-index: grading's PRUEFANFORDERUNGEN over the real tables of
//   the data path with the run's settings and a cancel token of its own.
#pragma once

namespace edk::shell
{
class STANDARDSHELLWINDOW;
}

namespace edk::startup
{

// Called once by wireMainWindow (CompositionRoot.h) after the main window exists, before it is
// shown: installs all of the above for `shell` on the shell's run context.
void installShellServices(shell::STANDARDSHELLWINDOW& shell);
// Takes the services off the context again (the defaults of the modules apply); the main
// window's destruction does the same.
void removeShellServices(shell::STANDARDSHELLWINDOW& shell);

// The dialog part alone: the about box from the menu and the main window mark.
void connectCommonDialogs(shell::STANDARDSHELLWINDOW& shell);

} // namespace edk::startup
