// The application object of examdesk. START runs the whole life of the program in a fixed order
// of 29 steps: fixed values and run-wide formats, the settings, the hidden main window, the
// single-instance check, the login, the start checks (each of which may end the program), the shown
// main window with its message loop, and the release of what the start-up created.
//
// Ending the program before the message loop means: the main window (when it exists) is closed
// while it still ends without its closing questions, and START returns at
// once; nothing later runs. endedAtStep() tells which step ended it.
#pragma once

#include "common/foundation/Startformate.h"

#include <QString>
#include <functional>
#include <memory>

namespace edk::shell
{
class STANDARDSHELLWINDOW;
class ShellOpener;
} // namespace edk::shell

namespace edk::startup
{

class Composition;

class APP
{
  public:
    // The program built from `composition` (its context and area services).
    explicit APP(Composition& composition);
    ~APP();
    APP(const APP&) = delete;
    APP& operator=(const APP&) = delete;

    // The whole program; returns when the main window has closed or a step ended the start.
    void START();

    // ---- hooks -----------------------------------------------------------------------------
    // Login at start, called at every start: decides whether a login is due (setting PWStart
    // on, or a user table with an administrator in the data path) and runs the login window,
    // or the user administration when the data path holds no user table, with the hidden main
    // window as owner. Returns
    // true when the start goes on; false (login given up) ends the program. Unset: no login
    // window is built into this program, and with PWStart on the start ends after a box, since
    // rights are never granted without a login.
    std::function<bool(shell::STANDARDSHELLWINDOW&)> loginStep;
    // Called once the main window is shown, after the start hints and just before the message
    // loop (benchmarks and tests measure or close the window here).
    std::function<void(shell::STANDARDSHELLWINDOW&)> onShown;
    // The program folder (PROGRAMMPFAD); empty: the folder of the executable.
    QString programFolder;
    // The desktop opener handed to the main window; null: the desktop's own.
    shell::ShellOpener* opener = nullptr;
    // The pause before the settings are read, in milliseconds.
    int pauseMs = 500;

    // ---- outcome ---------------------------------------------------------------------------
    // 0 when the message loop ran, else the step that ended the program.
    int endedAtStep() const { return endedAt_; }
    // The main window while START runs (null before step 8 and after the end).
    shell::STANDARDSHELLWINDOW* mainWindow() const { return shell_.get(); }

  private:
    void end(int step);
    void runMessageLoop();

    Composition& composition_;
    std::unique_ptr<shell::STANDARDSHELLWINDOW> shell_;
    int endedAt_ = 0;
};

// The run-wide formats, the national module and the brushes are shared with certdesk.
using edk::createBrushes;
using edk::loadNationalModule;
using edk::releaseBrushes;
using edk::setRunWideFormats;

} // namespace edk::startup
