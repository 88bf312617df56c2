// Windows on a small screen. The forms place their controls at fixed points of a window of one
// size; where the screen is smaller than that window, the window is made as large as the room
// the screen leaves and its controls scroll inside it, so that every one of them stays in reach.
// A window the user makes smaller than its controls need scrolls the same way.
#pragma once

#include <QSize>

class QWidget;

namespace edk
{

// Fits `window` (its size without the frame) into `room`: a window that fits stays as it is; a
// larger one gets the controls it places itself moved, at their places, onto a page that scrolls
// inside it, and takes the room's size where it was larger (never more than its own). A window
// whose controls a layout arranges is left as it is. Returns whether the window now scrolls.
bool fitIntoRoom(QWidget& window, const QSize& room);

// Makes `window` scroll where it now cuts a control it places itself (a window narrowed by hand),
// on a page as large as `built` (the size it was built for) or as its controls reach. A window
// that scrolls already, one whose controls a layout arranges, and one that keeps every control
// inside (it lays them out anew when resized) stay as they are. Returns whether it now scrolls.
bool scrollWhereCut(QWidget& window, const QSize& built);

// The page of a window that fitIntoRoom() or scrollWhereCut() made scroll, or nullptr.
QWidget* scrollingPage(const QWidget& window);

} // namespace edk
