/*
 * Routes main-window services through functions that can be exchanged at run time. A call arrives
 * at an override, which looks at its slot in `dialogs` or `tables` or at `printShell` and passes
 * the call on. An empty slot ends in the base class's default or in a neutral result, so no caller
 * has to test whether a service is set.
 */
#include "common/foundation/MainWindowHooks.h"

#include "common/foundation/print/PrintShell.h"

namespace edk
{

MainWindowHooks::MainWindowHooks(RunContext& context) : MainWindowServices(context)
{
    resetDialogs();
}

void MainWindowHooks::resetDialogs()
{
    // The call names the base class on purpose: an unqualified one would reach the override, which
    // calls this very function again without end. The functions hold `this`, so a copy of them
    // must not be used after this object is gone.
    dialogs.fitIntoScreen = [this](QWidget* w, bool force) {
        MainWindowServices::fitIntoScreen(w, force);
    };
    dialogs.callMailClient = [this](QWidget* owner, const QString& address) {
        MainWindowServices::callMailClient(owner, address);
    };
    dialogs.callExplorer = [this](QWidget* owner, const QString& file) {
        return MainWindowServices::callExplorer(owner, file);
    };
    dialogs.freeResourcesPercent = [this] { return MainWindowServices::freeResourcesPercent(); };
}

void MainWindowHooks::fitIntoScreen(QWidget* window, bool force)
{
    if (dialogs.fitIntoScreen)
        dialogs.fitIntoScreen(window, force);
}

void MainWindowHooks::callMailClient(QWidget* owner, const QString& address)
{
    if (dialogs.callMailClient)
        dialogs.callMailClient(owner, address);
}

bool MainWindowHooks::callExplorer(QWidget* owner, const QString& file)
{
    // False without a function, so the caller sees the same result as when nothing was opened.
    return dialogs.callExplorer && dialogs.callExplorer(owner, file);
}

int MainWindowHooks::freeResourcesPercent()
{
    return dialogs.freeResourcesPercent ? dialogs.freeResourcesPercent() : 100;
}

std::unique_ptr<Progress> MainWindowHooks::progress(QWidget* owner, const QString& caption)
{
    // An empty slot still yields the base class's progress object, so the caller's windows stay
    // responsive.
    return tables.progress ? tables.progress(owner, caption)
                           : MainWindowServices::progress(owner, caption);
}

void MainWindowHooks::showReport(QWidget* owner, const QString& text)
{
    if (tables.reportWindow)
        tables.reportWindow(owner, text);
    else
        MainWindowServices::showReport(owner, text);
}

void MainWindowHooks::showWaitBox(const QString& text)
{
    if (tables.waitBoxShow)
        tables.waitBoxShow(text);
}

void MainWindowHooks::closeWaitBox()
{
    if (tables.waitBoxClose)
        tables.waitBoxClose();
}

void MainWindowHooks::enableMainMenu(bool enable)
{
    if (tables.mainMenu)
        tables.mainMenu(enable);
}

void MainWindowHooks::showStatusText(const QString& text)
{
    if (tables.statusText)
        tables.statusText(text);
}

void MainWindowHooks::setBusyPointer(bool busy)
{
    if (tables.busyPointer)
        tables.busyPointer(busy);
}

QString MainWindowHooks::checkRequirements(QWidget* owner)
{
    return tables.pruefAnforderungen ? tables.pruefAnforderungen(owner) : QString();
}

void MainWindowHooks::sendToChildren(const QString& method)
{
    if (printShell)
        printShell->SENDTOCHILDREN(method);
}

bool MainWindowHooks::addMdiChild(QWidget* child, int showState)
{
    // Without a shell the child is not taken in, and false tells the caller so.
    return printShell && printShell->addMdiChild(child, showState);
}

} // namespace edk
