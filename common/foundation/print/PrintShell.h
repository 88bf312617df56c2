// Until every caller hands its main window to the run context: the print previews' part of the
// main window as an interface of its own, which the main window installs (see
// MainWindowHooks.h; the previews ask RunContext::mainWindow()).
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

// Installs the main window's services in the running context (not owned; nullptr removes them).
void installPrintShell(PrintShell* shell);
PrintShell* printShell();

} // namespace edk
