// Until every caller hands its main window to the run context: the main-window services as
// replaceable functions, the way the program's start-up and certdesk still fill them
// (dialogs::context(), tables::dienste(), installPrintShell()). The run context's own main
// window is this object; each method calls the function that is set, else it does what the
// earlier function slots did when empty.
#pragma once

#include "common/foundation/MainWindowServices.h"
#include "common/foundation/dialogs/dialog_context.h"

#include <functional>

namespace edk
{

class PrintShell;

// The table runs' services as functions; an empty one falls back to the default.
struct TableHooks {
    std::function<std::unique_ptr<Progress>(QWidget* owner, const QString& caption)> progress;
    std::function<void(QWidget* owner, const QString& text)> reportWindow;
    std::function<void(const QString& text)> waitBoxShow;
    std::function<void()> waitBoxClose;
    std::function<void(bool enable)> mainMenu;
    std::function<void(const QString&)> statusText;
    std::function<void(bool busy)> busyPointer;
    // Not set: no check, empty report.
    std::function<QString(QWidget* owner)> pruefAnforderungen;
};

class MainWindowHooks final : public MainWindowServices
{
  public:
    explicit MainWindowHooks(RunContext& context);

    // The dialogs' services; each starts as the default and an empty one does nothing (the
    // free-resources figure is then 100, the desktop opens nothing).
    dialogs::Context dialogs;
    TableHooks tables;
    PrintShell* printShell = nullptr; // not owned

    // Puts the dialogs' services back to the defaults.
    void resetDialogs();

    void fitIntoScreen(QWidget* window, bool force) override;
    void callMailClient(QWidget* owner, const QString& address) override;
    bool callExplorer(QWidget* owner, const QString& file) override;
    int freeResourcesPercent() override;
    std::unique_ptr<Progress> progress(QWidget* owner, const QString& caption) override;
    void showReport(QWidget* owner, const QString& text) override;
    void showWaitBox(const QString& text) override;
    void closeWaitBox() override;
    void enableMainMenu(bool enable) override;
    void showStatusText(const QString& text) override;
    void setBusyPointer(bool busy) override;
    QString checkRequirements(QWidget* owner) override;
    void sendToChildren(const QString& method) override;
    bool addMdiChild(QWidget* child, int showState) override;
};

} // namespace edk
