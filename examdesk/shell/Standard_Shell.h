// STANDARDSHELLWINDOW: the MDI main window of examdesk. It carries the main menu with its tool
// bar and keys, the painted background, the status bar with the clock, and offers the services
// every other window reaches through the run context's main-window services: the list of open
// child windows, SENDTOCHILDREN, CALLEXPLORER and DRUCKEN. Closing it runs QUERYCLOSE, which stores
// the window's place and the time stamps of the run and asks the closing questions.
//
// Every menu command calls a method of this window; the command table says which methods exist
// yet. The table belongs to the program's composition root (examdesk/startup/CommandTable.cpp),
// which alone knows the windows of the feature areas; this folder includes none of them. Commands
// whose window belongs to a later part of the program stay in the menu, greyed, until their line in
// that table names a handler.
#pragma once

#include "common/foundation/MainWindowServices.h"
#include "common/foundation/Shell_Oeffnen.h"
#include "common/foundation/dialogs/Funktionen_Menue.h"
#include "common/foundation/help/HelpKey.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

#include <QMenu>
#include <QToolBar>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QPrinter;
class QTimer;

namespace edk
{
class RunContext;
}

namespace edk::shell
{

class EMPTYSHELLMENU;
class ShellClientArea;

// Title and version date of the program, as the caption and the single-instance check use them.
inline constexpr const char* kProgramTitle = "Zivavevedezariz OZ21 Udev 1+2";
inline constexpr const char* kVersionDate = "23/11/20";

// The six lines of the background text. The fifth names the association from the setting
// "Verband", by default kDefaultAssociation.
inline constexpr const char* kDefaultAssociation = "Fachverband";
QString backgroundTitleText(edk::RunContext& context);

struct CommandBinding;
class STANDARDSHELLWINDOW;

// The main window's services the window gives by itself: the print previews in its MDI area,
// the list of child windows, the caption, the commands, the result-list print, the opener and
// the end of the program. The start-up hands the window a fuller set derived from this one.
class ShellServices : public edk::MainWindowServices
{
  public:
    explicit ShellServices(STANDARDSHELLWINDOW& shell);
    bool callExplorer(QWidget* owner, const QString& file) override;
    void enableMainMenu(bool enable) override;
    void sendToChildren(const QString& method) override;
    bool addMdiChild(QWidget* child, int showState) override;
    QWidget* window() const override;
    void registerChild(QWidget* child) override;
    void unregisterChild(QWidget* child) override;
    QList<QWidget*> childWindows() const override;
    void setTitle(const QString& title) override;
    void endProgram() override;
    bool startProgram(const QString& program, const QStringList& arguments,
                      const QString& folder) override;
    bool hasCommand(int number) const override;
    void runCommand(int number, QWidget* owner) override;
    void printResultList(int record, const QString& period, bool part2) override;
    bool endsWithoutQuestions() const override;
    void endWithoutQuestions() override;
    void askClosingQuestions() override;
    bool dataSaved() const override;
    void noteDataSaved() override;
    void forgetDataSaved() override;

  protected:
    QPointer<STANDARDSHELLWINDOW> shell_;
};

// The window's services are the run context's main window from the window's construction to
// its destruction.

class STANDARDSHELLWINDOW : public QMainWindow, public edk::MenuCommands
{
    Q_OBJECT
  public:
    // Creates the window hidden. Neither the context nor the opener is owned; they must outlive
    // the window. A null opener means the desktop's own. Folders and settings are read from the
    // context.
    STANDARDSHELLWINDOW(edk::RunContext& context, ShellOpener* opener = nullptr,
                        QWidget* owner = nullptr);
    ~STANDARDSHELLWINDOW() override;

    // The run context the window and the windows it opens work in.
    edk::RunContext& context() const { return context_; }
    // Replaces the window's services and sets them as the context's main window; nullptr takes
    // the window's services off the context.
    void setServices(std::unique_ptr<edk::MainWindowServices> services);

    // ---- run flags -------------------------------------------------------------------------
    // Closing skips the closing questions. A new window asks them; the program's start-up has
    // it end without them until the start checks passed. Other windows reach these flags
    // through the run context's MainWindowServices.
    bool endsWithoutQuestions() const { return endWithoutQuestions_; }
    void endWithoutQuestions() { endWithoutQuestions_ = true; }
    void askClosingQuestions() { endWithoutQuestions_ = false; }
    // Data were saved since the run's settings were read or its last backup: closing offers a
    // backup.
    bool dataSaved() const { return dataSaved_; }
    void noteDataSaved() { dataSaved_ = true; }
    void forgetDataSaved() { dataSaved_ = false; }
    // Binds the menu's commands to the lines of `table`; a command without a line stays greyed.
    void wireCommands(const std::vector<CommandBinding>& table);
    EMPTYSHELLMENU& menu() const { return *menu_; }
    ShellClientArea& clientArea() const { return *client_; }
    ShellOpener& opener() const { return *opener_; }
    QLabel* clock() const { return clock_; }

    // ---- commands --------------------------------------------------------------------------
    using Handler = std::function<void()>;
    // Runs command `number` as its menu item would (nothing when it has no handler).
    void runCommand(int number);
    // Runs command `number` with `owner` as the owner of the window it opens, for the commands
    // whose binding takes one (the interface commands); any other runs as from the menu.
    void runCommandFor(int number, QWidget* owner);
    // Installs or replaces the handler of a command; a command with a handler becomes available.
    void setHandler(int number, Handler handler);
    bool hasHandler(int number) const;
    // Enabling and greying by command or popup number (MENUE and other callers).
    void enableItem(int command) override;
    void disableItem(int command) override;

    // ---- window (creation, background, printer, about box) ---------------------------------
    void SHELLWITHGRADIENT(const QString& text = QStringLiteral("examdesk"));
    void SHELLWITHBITMAP(const QPixmap& bitmap);
    void FILEPRINTERSETUP();
    void HELPABOUTDIALOG();
    // The printer of window prints, made for the default printer on first use.
    QPrinter* PRINTER() const;
    // The about box is a window of the common dialogs; its factory is handed in by the start-up.
    void setAboutBoxFactory(std::function<QWidget*(QWidget* owner)> factory);

    // ---- child windows ---------------------------------------------------------------------
    STANDARDSHELLWINDOW& REGISTERCHILD(QWidget* window);
    STANDARDSHELLWINDOW& UNREGISTERCHILD(QWidget* window);
    bool GETCHILD(const QString& name) const;
    void SENDTOCHILDREN(const QString& method);
    // Takes a preview into the MDI area, shown normal (1), minimised (2) or maximised (3).
    bool addMdiChild(QWidget* child, int showState);
    // The registered windows that are still alive, in order of registration.
    QList<QWidget*> childWindows() const;

    // ---- shell services --------------------------------------------------------------------
    // Hands a document, folder, web link or program to the desktop. A text that contains
    // "http" or "www." (any case) is a web link and is always asked about first; a ".TXT"/".CSV"
    // file goes to the configured text/table program with its path as the one argument. The
    // result follows the shell's numbering: above 32 started, start_result::kDeclined when the
    // user declined a link, else an error number that has been reported to the user.
    int CALLEXPLORER(QWidget* owner, const QString& file, const QString& folder = {},
                     const QString& verb = {}, const QStringList& parameters = {},
                     int showMode = 1);
    STANDARDSHELLWINDOW& CALLMAILCLIENT(QWidget* owner, const QString& address);
    // Opens the result-list print window (factory handed in by the printing part).
    STANDARDSHELLWINDOW& DRUCKEN(int recordNumber = 0, const QString& period = {},
                                 bool part2 = false);
    void setPrintWindowFactory(
        std::function<void(QWidget* owner, int record, const QString& period, bool part2)> f);

    // ---- end of the program ----------------------------------------------------------------
    void FILEEXIT();
    // The closing handler: stores the place and time stamps, then (unless the program ends
    // itself) asks the closing questions. True when the window may close.
    bool QUERYCLOSE();
    // Closes the registered windows beside this one and the windows of the client area, each
    // with its own question about unsaved input. False when one of them stays open (its input
    // kept): the program goes on.
    bool closeChildWindows();

    // ---- menu commands built here ----------------------------------------------------------
    void DRUCKNIEDERZEUG();
    void STARTHILFE();
    void HILFEMENUE();
    void HILFEINDEX();
    // F1 in every window of the program and the help window behind the help commands.
    edk::HelpKey& help() { return *help_; }
    void INTERNETURL();
    void FILEOPEN();
    void DOOPENFILE(const QString& fileName, bool readOnly);
    void setTableWindowFactory(
        std::function<void(QWidget* owner, const QString& file, bool readOnly)> factory);
    QString tableOpenFolder() const { return tableOpenFolder_; }

    // ---- maintenance commands --------------------------------------------------------------
    void DELETETEMP(QWidget* owner = nullptr);
    void TABELLENLOESCH();
    void KPLSICHIMPORT(bool exception = false);
    void KPLSICHIMPORTNOT();
    void setRestoreWindowFactory(std::function<void(QWidget* owner, bool exception)> factory);

    // The print program beside examdesk ("certdesk"; ".exe" on Windows).
    QString printProgramPath() const;
    bool printProgramPresent() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void updateClock();

    // The run's folders (ending with "/") and settings, as the context holds them.
    QString programFolder() const;
    QString dataPath() const;
    QString installPath() const;
    QString tempPath() const;
    // One value of the user's settings key, trimmed; empty when missing. Never shows a message.
    QString readSetting(const QString& name) const;
    // Writes the values in the given order to the user's settings key; failures stay silent.
    void writeSettings(const std::vector<std::pair<QString, QString>>& values);

    edk::RunContext& context_;
    std::unique_ptr<edk::MainWindowServices> services_;
    bool endWithoutQuestions_ = false;
    bool dataSaved_ = false;
    std::unique_ptr<DesktopOpener> ownOpener_;
    ShellOpener* opener_;
    EMPTYSHELLMENU* menu_ = nullptr;
    ShellClientArea* client_ = nullptr;
    // Menus and tool bar the active child lends to the main window (ChildMenu).
    QList<QPointer<QMenu>> kindMenues_;
    QPointer<QToolBar> kindLeiste_;
    void kindMenueZeigen(QWidget* child);
    QLabel* clock_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    mutable std::unique_ptr<QPrinter> printer_;
    std::vector<QPointer<QWidget>> childWindows_;
    std::map<int, Handler> handlers_;
    QString tableOpenFolder_;
    std::function<QWidget*(QWidget*)> aboutFactory_;
    std::function<void(QWidget*, int, const QString&, bool)> printWindowFactory_;
    std::function<void(QWidget*, const QString&, bool)> tableWindowFactory_;
    std::function<void(QWidget*, bool)> restoreFactory_;
    bool closing_ = false;
    std::unique_ptr<edk::HelpKey> help_;
};

// One line of the command table: the method a menu command calls, or (run and runOwned both
// empty) the part of the program whose window it is still waiting for. The interface commands
// take the owner of their window (runOwned); the menu passes the main window. The start-up
// builds the table (examdesk/startup/CommandTable.cpp) and hands it to the main window
// (wireCommands).
struct CommandBinding {
    int number;
    const char* method;
    std::function<void(STANDARDSHELLWINDOW& shell)> run;
    const char* waitingFor;
    std::function<void(STANDARDSHELLWINDOW& shell, QWidget* owner)> runOwned = {};
};

// FENSTERPOSNEW: pulls a window back onto the virtual screen when the window limit is on or the
// move is forced. The pure rule: returns the corrected top-left of `frame` (size kept), or
// nothing when no rule applies. `screen` is the virtual screen with its origin, which lies left
// of or above 0 when a monitor stands left of or above the primary one.
std::optional<QPoint> correctedWindowPos(const QRect& frame, const QRect& screen);
void FENSTERPOSNEW(QWidget* window, bool windowLimitOff, bool force = false);

// DELTEMPS: asks, then erases the program's protocol and result files in the temp path.
void DELTEMPS(edk::RunContext& context, QWidget* owner, const QString& tempPath);
// True when `fileName` is a name the program gives its protocols in the temp path.
bool isProtocolFileName(const QString& fileName);

} // namespace edk::shell
