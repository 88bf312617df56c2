// Until every caller hands its main window to the run context: the dialogs' main-window
// services as replaceable functions (see MainWindowHooks.h). Each entry starts with the
// working default of MainWindowServices; the start-up and certdesk still fill them here.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace edk::dialogs
{

struct Context {
    // Pulls a window back into the visible screen (FENSTERPOSNEW of the main window).
    std::function<void(QWidget* window, bool force)> fitIntoScreen;
    // Hands "mailto:" + address to the desktop (CALLMAILCLIENT of the main window).
    std::function<void(QWidget* owner, const QString& address)> callMailClient;
    // Opens a file through the desktop the way the main window's CALLEXPLORER does (file only,
    // no verb); true when something was started. Default: the desktop's open action.
    std::function<bool(QWidget* owner, const QString& file)> callExplorer;
    // Free system resources in percent.
    std::function<int()> freeResourcesPercent;
};

// The functions of the running context's main window (edk::run()).
Context& context();
// Restores every entry to its default.
void resetContext();

} // namespace edk::dialogs
