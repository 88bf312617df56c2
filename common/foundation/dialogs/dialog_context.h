// Services of the main window that the common dialogs, the system checks and the update check
// call, and the source of the free-resources figure. Each entry has a working default (or none
// where only the main window can serve), so that the dialogs run alone and in tests; the main
// window installs its own services at start-up.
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

// The one process-wide context.
Context& context();
// Restores every entry to its default (tests).
void resetContext();

} // namespace edk::dialogs
