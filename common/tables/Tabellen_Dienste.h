// The services of other parts of the program that the table functions call: the progress
// window, the information text window for long reports, the wait box, the main window's menu,
// status bar and mouse pointer, and the requirement check of the grading. Each is a replaceable
// function; until its owner installs the real one, a minimal stand-in serves (the progress
// stand-in only keeps the windows alive, the report stand-in shows an information box).
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QWidget;

namespace tables
{

// A progress window as the long runs drive it.
class Fortschritt
{
  public:
    virtual ~Fortschritt() = default;
    virtual void setCaption(const QString&) {}
    virtual void setCount(uint32_t) {} // the total (or, for the chains, the record in work)
    virtual void updateText(const QString&, const QString& = {}) {}
    virtual void updateBar(uint32_t) {}
    virtual void end() {}
};

struct Dienste {
    // Creates and shows a progress window for `owner` (no cancel button).
    std::function<std::unique_ptr<Fortschritt>(QWidget* owner, const QString& caption)> progress;
    // Shows a long report text modally (the information text window).
    std::function<void(QWidget* owner, const QString& text)> reportWindow;
    // Shows / closes the wait box with a text.
    std::function<void(const QString& text)> waitBoxShow;
    std::function<void()> waitBoxClose;
    // Main window: grey (false) or give back (true) the menu; status-bar text; busy pointer.
    std::function<void(bool enable)> mainMenu;
    std::function<void(const QString&)> statusText;
    std::function<void(bool busy)> busyPointer;
    // The requirement check of the grading over the whole candidate table; returns its report
    // (empty when there is nothing to report). Not installed: no check, empty report.
    std::function<QString(QWidget* owner)> pruefAnforderungen;
};

Dienste& dienste();

// Helpers that call the installed service or the stand-in.
std::unique_ptr<Fortschritt> makeProgress(QWidget* owner, const QString& caption);
void showReport(QWidget* owner, const QString& text);

} // namespace tables
