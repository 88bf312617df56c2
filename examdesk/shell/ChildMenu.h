// A child window of the main window's client area that brings its own menus and tool bar: while
// it is the active child, the main window shows them in its menu bar and tool bar area, and takes
// them away again when another child (or none) becomes active.
#pragma once

#include <QList>

class QMenu;
class QToolBar;

namespace edk::shell
{

class ChildMenu
{
  public:
    virtual ~ChildMenu() = default;
    virtual QList<QMenu*> childMenus() const = 0;
    virtual QToolBar* childToolBar() const = 0;
};

} // namespace edk::shell
