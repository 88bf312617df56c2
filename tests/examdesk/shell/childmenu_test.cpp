// A child window that brings its own menus and tool bar (the table browser) shows them in the main
// window while it is the active child, and only then.
#include "examdesk/shell/ChildMenu.h"
#include "examdesk/shell/Gradientfill.h"
#include "examdesk/support/shell_fixture.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

using shelltest::ShellTest;

namespace
{

// Stands in for a child with one menu and one tool bar. The test adds it and a plain widget to the
// main window, then switches the active subwindow from one to the other and back, looking at where
// the menu and bar end up.
class ChildWithMenus : public QWidget, public edk::shell::ChildMenu
{
  public:
    ChildWithMenus()
    {
        menu_ = new QMenu(QStringLiteral("&Browser"), this);
        menu_->addAction(QStringLiteral("&Suchen"))->setObjectName(QStringLiteral("CMD1253"));
        bar_ = new QToolBar(this);
        bar_->setObjectName(QStringLiteral("TOOLBAR"));
    }
    QList<QMenu*> childMenus() const override { return {menu_}; }
    QToolBar* childToolBar() const override { return bar_; }
    QMenu* menu_;
    QToolBar* bar_;
};

bool inMenuBar(QMainWindow& w, QMenu* m)
{
    // A menu sits in a menu bar as its menuAction(), so that action is what to look for.
    return w.menuBar()->actions().contains(m->menuAction());
}

} // namespace

TEST_F(ShellTest, ActiveChildLendsItsMenusAndToolBar)
{
    makeShell();
    auto* browser = new ChildWithMenus;
    auto* plain = new QWidget;
    ASSERT_TRUE(shell->addMdiChild(browser, 1));
    ASSERT_TRUE(shell->addMdiChild(plain, 1));
    auto& area = shell->clientArea();
    // subWindowList() defaults to creation order, so index 0 is the browser added first.
    QMdiSubWindow* subBrowser = area.subWindowList().at(0);
    QMdiSubWindow* subPlain = area.subWindowList().at(1);

    area.setActiveSubWindow(subBrowser);
    EXPECT_TRUE(inMenuBar(*shell, browser->menu_));
    EXPECT_EQ(browser->bar_->parentWidget(), shell.get());
    // isHidden() reads the bar's own state, so this holds even while the main window is not on
    // screen.
    EXPECT_FALSE(browser->bar_->isHidden());

    area.setActiveSubWindow(subPlain);
    EXPECT_FALSE(inMenuBar(*shell, browser->menu_));
    EXPECT_TRUE(browser->bar_->isHidden());

    area.setActiveSubWindow(subBrowser);
    EXPECT_TRUE(inMenuBar(*shell, browser->menu_));
    shell->endWithoutQuestions();
}
