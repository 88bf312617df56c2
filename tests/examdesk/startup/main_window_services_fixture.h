// A main window over the shell test folders with the shell services installed, removed again
// when the test ends; and a recorder of the windows that were shown.
#pragma once

#include "examdesk/startup/MainWindowServices.h"
#include "examdesk/support/shell_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace mainwindowtest
{

class MainWindowServicesTest : public shelltest::ShellTest
{
  protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        makeShell();
        fillHandlers();
        edk::startup::installShellServices(*shell);
    }
    void TearDown() override
    {
        if (shell)
            edk::startup::removeShellServices(*shell);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellTest::TearDown();
    }
};

// Records, while it lives, the title of every window of class T that is shown.
template <class T> class ShownWindows : public QObject
{
  public:
    QStringList titles;
    ShownWindows() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShownWindows() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* w = qobject_cast<T*>(watched))
                titles << w->windowTitle();
        return false;
    }
};

} // namespace mainwindowtest
