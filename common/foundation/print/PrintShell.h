// Services of the main window that the print previews use. The main window installs its
// implementation at start-up; without one the previews open as windows of their own and tell
// no child window anything.
#pragma once

#include <QString>

class QWidget;

namespace edk
{

class PrintShell
{
  public:
    virtual ~PrintShell() = default;
    // Calls the named method without arguments on every registered child window that has it,
    // in the order of the child list ("ICONIZECHILD", "RESIZECHILD").
    virtual void SENDTOCHILDREN(const QString& method) = 0;
    // Takes a new preview window into the main window's MDI area and shows it there with the
    // show state (1 normal, 2 minimised, 3 maximised); false when there is no MDI area.
    virtual bool addMdiChild(QWidget* child, int showState) = 0;
};

// Installs the main window's services (not owned; nullptr removes them).
void installPrintShell(PrintShell* shell);
PrintShell* printShell();

} // namespace edk
