// The start-up and end of certdesk. START runs the whole life of the program in a fixed order of
// 23 steps: fixed values and formats, the hidden main window, the settings, the single-instance
// check, the data path, the national module, the version and table checks, the index format,
// the window's SETUP, its place on the screen where examdesk was, the modal loop, and the release
// of what the start-up created.
//
// Ending early means: the main window, created but never shown, is destroyed and START returns;
// endedAtStep() tells which step ended it (0 when the window ran).
#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

namespace edk
{
class MainWindowServices;
}

namespace edk::certdesk
{

class Context;
class DRUCK_WND;

class APP
{
  public:
    // The program over `kontext` (not owned; it must outlive the object).
    explicit APP(Context& kontext);
    ~APP();
    APP(const APP&) = delete;
    APP& operator=(const APP&) = delete;

    void START();

    // Runs right after the window is created, before the settings are read: a test puts its
    // stand-ins into the window's slots here (the window fills them with the real print run,
    // template window, about box and place setting itself).
    std::function<void(DRUCK_WND&)> verdrahten;
    // The program folder (PROGRAMMPFAD); empty: the folder of the executable.
    QString programFolder;
    // The pause before the main window is created, in milliseconds.
    int pauseMs = 500;

    int endedAtStep() const { return endedAt_; }
    // Where step 21 put the window: the corrected stored origin, and whether it is centred.
    QPoint origin() const { return origin_; }
    bool centred() const { return centred_; }
    DRUCK_WND* mainWindow() const { return window_.get(); }

  private:
    void end(int step);
    // Takes certdesk's services off the run context again.
    void dienstAbmelden();

    Context& kontext_;
    std::unique_ptr<DRUCK_WND> window_;
    // certdesk's main-window services; set on the run context from START on.
    std::unique_ptr<edk::MainWindowServices> dienste_;
    int endedAt_ = 0;
    QPoint origin_;
    bool centred_ = false;
};

} // namespace edk::certdesk
