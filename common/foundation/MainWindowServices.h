// What the common modules ask of the program's main window: pulling a window into the screen,
// the mail client and the desktop's open action, the free-resources figure, the progress
// window of the long table runs, the report window, the wait box, the main menu lock, the
// status-bar text, the busy pointer, the requirement check after a re-index, the MDI area
// of the print previews, and the main window itself (its child windows, caption, commands and
// result-list print, the end of the program).
//
// Every method has a working default, so that the modules run alone, in certdesk and in tests:
// the default progress only keeps the windows alive, a report is an information box, the wait
// box, menu, status text and pointer do nothing, the requirement check reports nothing, a
// preview opens as a window of its own, and without a main window there is no child window, no
// command and nothing to print, retitle or end. A program's main window derives from this class and
// hands itself to the run context (RunContext::setMainWindow).
#pragma once

#include "common/foundation/PageSetup.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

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
    // Free system resources in percent. Default: the free memory of the memory figures.
    virtual int freeResourcesPercent();
    // The machine's memory as the free-resources figure reads it, in bytes (-1: unknown).
    struct Memory {
        qint64 freeBytes = -1;
        qint64 totalBytes = -1;
    };
    // Hands the figures in (a test: what the machine it runs on has free changes nothing);
    // std::nullopt: the machine's own, read at each call. A program's main window takes over
    // the figures of the services it stands in for.
    void setMemory(std::optional<Memory> figures) { memory_ = figures; }
    const std::optional<Memory>& handedInMemory() const { return memory_; }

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

    // --- The program's main window ------------------------------------------------------
    // The main window itself, as the owner of what belongs to the whole program (the printer
    // choice, windows that outlive the dialog that opens them). Default: none (nullptr).
    virtual QWidget* window() const;
    // Adds a window to the list of open child windows (REGISTERCHILD) or takes it off
    // (UNREGISTERCHILD). Default: nothing.
    virtual void registerChild(QWidget* child);
    virtual void unregisterChild(QWidget* child);
    // The registered child windows still open, in order of registration. Default: none.
    virtual QList<QWidget*> childWindows() const;
    // True when a registered child window has the object name `name` (any case; GETCHILD).
    bool hasChild(const QString& name) const;
    // Opens `file` (or a folder) through the main window's explorer (callExplorer); without a
    // main window nothing is opened. The program's windows show their protocols, exported files
    // and folders this way.
    void openThroughMainWindow(QWidget* owner, const QString& file);
    // Sets the main window's caption. Default: nothing.
    virtual void setTitle(const QString& title);
    // Closes the main window without the closing questions, which ends the program. Default:
    // nothing.
    virtual void endProgram();
    // Starts `program` with `arguments` in `folder` as a process of its own, through the main
    // window's opener; true when it started. Default: false.
    virtual bool startProgram(const QString& program, const QStringList& arguments,
                              const QString& folder);
    // True when menu command `number` has a handler; runCommand runs it with `owner` as the
    // owner of the window it opens. Defaults: false, nothing.
    virtual bool hasCommand(int number) const;
    virtual void runCommand(int number, QWidget* owner);
    // Opens the result-list print window for `record` of `period` (DRUCKEN; `part2` for Teil 2).
    // Default: nothing.
    virtual void printResultList(int record, const QString& period, bool part2);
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
    // --- Printing device ---------------------------------------------------------------------
    // The page set-up the user confirmed with the printer set-up of the main window in this run
    // (printer, paper, margins); every list prints with it. Empty until then; held here for the
    // rest of the run and stored nowhere.
    const std::optional<PageSetup>& pageSetup() const { return pageSetup_; }
    void setPageSetup(const PageSetup& setup) { pageSetup_ = setup; }

  protected:
    RunContext& context_;

  private:
    std::optional<Memory> memory_;
    bool endWithoutQuestions_ = true;
    bool dataSaved_ = false;
    std::optional<PageSetup> pageSetup_;
};

// Closes `child` of the main window's MDI area together with the frame the area gave it (the
// frame asks the child first, as its own close box does); closing the child alone would leave
// an empty frame behind. A window outside an MDI area is simply closed.
void closeMdiChild(QWidget& child);

} // namespace edk
