// Windows on a small screen. The forms place their controls at fixed points of a window of one
// size; where the screen is smaller than that window, the window is made as large as the room
// the screen leaves and its controls scroll inside it, so that every one of them stays in reach.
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

// The page of a window that fitIntoRoom() made scroll, or nullptr.
QWidget* scrollingPage(const QWidget& window);

} // namespace edk
