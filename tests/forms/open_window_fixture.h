// A main window over temporary folders with one window of the program opened over it as the user
// meets it: shown and active. The main window ends without questions after each case.
#pragma once

#include "examdesk/support/shell_fixture.h"

#include <QApplication>
#include <functional>
#include <memory>

namespace formstest
{

class OpenWindowTest : public shelltest::ShellTest
{
  protected:
    // Builds the window over the main window with `bauen` (given the main window as its owner),
    // shows it and makes it the active window.
    std::unique_ptr<QWidget> oeffnen(const std::function<std::unique_ptr<QWidget>(QWidget*)>& bauen)
    {
        makeShell();
        shell->show();
        std::unique_ptr<QWidget> fenster = bauen(shell.get());
        fenster->setAttribute(Qt::WA_DontShowOnScreen);
        fenster->show();
        QApplication::setActiveWindow(fenster.get());
        return fenster;
    }

    void TearDown() override
    {
        if (shell) {
            shell->endWithoutQuestions();
            shell.reset();
        }
        ShellTest::TearDown();
    }
};

} // namespace formstest
