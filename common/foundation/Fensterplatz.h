// Where the programs' windows open. A window opens centred on the main window's client area
// (below its menu and tool bars), never above the client area's top of a main window with a menu,
// so that the main menu stays in sight, and within the screen as far as its size allows. Over a
// main window without a menu (certdesk's) the screen's top is the only limit: a window taller
// than the room below that main window's top rises until it fits. A window that places itself keeps
// its place, pulled below the menu and into the screen. A window larger than the screen is made
// as large as the screen at its first show, its controls scrolling inside it (Fenstergroesse.h).
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace edk
{

// The top left corner of a window with frame `frame` (screen coordinates) opened over a main
// window with client area `client` on a screen whose usable area is `screen`. With `centre` the
// window is centred on the client area first; without, it keeps its own place. The result keeps
// the window's top at or below the client area's top (with `belowMenu`; else at or below the
// screen's top) and the window inside the screen; where it is wider or taller than that room, its
// left and top edges stay in it.
QPoint windowPlace(const QRect& frame, const QRect& client, const QRect& screen, bool centre,
                   bool belowMenu = true);

// Whether `mainWindow` shows a main menu that the windows opened over it must leave in sight.
bool hasMainMenu(const QWidget& mainWindow);

// The client area of a main window in screen coordinates: a main window's central widget (below
// menu and tool bars), any other window's contents.
QRect clientAreaOf(const QWidget& mainWindow);

// Places every top-level window of the program on its first show by windowPlace(), over
// `mainWindow` while that is shown. Watches the application's show events as a child of
// `mainWindow`, so it ends with the main window.
class WindowPlacer : public QObject
{
  public:
    explicit WindowPlacer(QWidget& mainWindow);
    ~WindowPlacer() override;
    // Places `window` now as its first show would.
    void place(QWidget& window) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& main_;
};

} // namespace edk
