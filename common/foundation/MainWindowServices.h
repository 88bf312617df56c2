// What the common modules ask of the program's main window: pulling a window into the screen,
// the mail client and the desktop's open action, the free-resources figure, the progress
// window of the long table runs, the report window, the wait box, the main menu lock, the
// status-bar text, the busy pointer, the requirement check after a re-index, and the MDI area
// of the print previews.
//
// Every method has a working default, so that the modules run alone, in certdesk and in tests:
// the default progress only keeps the windows alive, a report is an information box, the wait
// box, menu, status text and pointer do nothing, the requirement check reports nothing and a
// preview opens as a window of its own. A program's main window derives from this class and
// hands itself to the run context (RunContext::setMainWindow).
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

class QWidget;

namespace edk
{

class RunContext;

// A progress window as the long runs drive it.
class Progress
{
  public:
    virtual ~Progress() = default;
    virtual void setCaption(const QString&) {}
    virtual void setCount(uint32_t) {} // the total (or, for the chains, the record in work)
    virtual void updateText(const QString&, const QString& = {}) {}
    virtual void updateBar(uint32_t) {}
    virtual void end() {}
};

class MainWindowServices
{
  public:
    // The defaults read the run's settings and talk through its message boxes.
    explicit MainWindowServices(RunContext& context) : context_(context) {}
    virtual ~MainWindowServices() = default;
    MainWindowServices(const MainWindowServices&) = delete;
    MainWindowServices& operator=(const MainWindowServices&) = delete;

    // --- Dialogs ------------------------------------------------------------------------
    // Pulls a window back into the visible screen (FENSTERPOSNEW). Default: a window whose
    // frame leaves the virtual screen is moved back (size kept), only when the setting WndMove
    // is off or `force` is set.
    virtual void fitIntoScreen(QWidget* window, bool force);
    // Hands "mailto:" + address to the desktop (CALLMAILCLIENT).
    virtual void callMailClient(QWidget* owner, const QString& address);
    // Opens a file through the desktop (CALLEXPLORER: file only, no verb); true when something
    // was started.
    virtual bool callExplorer(QWidget* owner, const QString& file);
    // Free system resources in percent. Default: free memory of the machine.
    virtual int freeResourcesPercent();

    // --- Table runs ---------------------------------------------------------------------
    // Creates and shows a progress window for `owner` (no cancel button).
    virtual std::unique_ptr<Progress> progress(QWidget* owner, const QString& caption);
    // Shows a long report text modally (the information text window). Default: an
    // information box "Information".
    virtual void showReport(QWidget* owner, const QString& text);
    // Shows / closes the wait box with a text.
    virtual void showWaitBox(const QString& text);
    virtual void closeWaitBox();
    // Greys (false) or gives back (true) the main menu.
    virtual void enableMainMenu(bool enable);
    // The status-bar text of the main window.
    virtual void showStatusText(const QString& text);
    // Shows or takes back the busy pointer.
    virtual void setBusyPointer(bool busy);
    // The requirement check of the grading over the whole candidate table; returns its report
    // (empty when there is nothing to report).
    virtual QString checkRequirements(QWidget* owner);

    // --- Print previews -----------------------------------------------------------------
    // Calls the named method without arguments on every registered child window that has it,
    // in the order of the child list ("ICONIZECHILD", "RESIZECHILD").
    virtual void sendToChildren(const QString& method);
    // Takes a new preview window into the main window's MDI area and shows it there with the
    // show state (1 normal, 2 minimised, 3 maximised); false when there is no MDI area.
    virtual bool addMdiChild(QWidget* child, int showState);

    // --- Run flags the main window holds --------------------------------------------------
    // Whether closing the main window skips its closing questions: so at the start of a run,
    // and after a start-up failure, a declined login, a switch of the data path or a started
    // update. Default (no main window): held here, true from the start.
    virtual bool endsWithoutQuestions() const { return endWithoutQuestions_; }
    virtual void endWithoutQuestions() { endWithoutQuestions_ = true; }
    virtual void askClosingQuestions() { endWithoutQuestions_ = false; }
    // Whether data were saved since the run's settings were read or its last backup; closing
    // then offers a backup. Default: held here.
    virtual bool dataSaved() const { return dataSaved_; }
    virtual void noteDataSaved() { dataSaved_ = true; }
    virtual void forgetDataSaved() { dataSaved_ = false; }

  protected:
    RunContext& context_;

  private:
    bool endWithoutQuestions_ = true;
    bool dataSaved_ = false;
};

} // namespace edk
