// The main window with the common dialogs: the about box from the menu greys its command while
// open, and the dialogs' services lead to the main window's.
#include "examdesk/support/shell_fixture.h"

#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "examdesk/startup/MainWindowServices.h"
#include "support/run_context.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

using namespace edk::shell;
using shelltest::ShellTest;

TEST_F(ShellTest, AboutBoxOpensFromTheMenuAndGivesItsCommandBackWhenClosed)
{
    makeShell();
    edk::startup::installShellServices(*shell);
    QAction* about = shell->menu().action(32031);
    ASSERT_TRUE(about->isEnabled());
    about->trigger();
    edk::HELPABOUT* box = shell->findChild<edk::HELPABOUT*>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(about->isEnabled());
    // The QPointer turns null when the box is destroyed, so the check below never touches a
    // dangling pointer.
    QPointer<edk::HELPABOUT> guard(box);
    box->PSHCANCEL();
    // The closed box goes away through a posted DeferredDelete event; no event loop runs in this
    // test, so the event is delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(about->isEnabled());
    edk::startup::removeShellServices(*shell);
}

TEST_F(ShellTest, DialogsReachTheMainWindowsServices)
{
    makeShell();
    edk::startup::installShellServices(*shell);
    auto& context = testsupport::context().mainWindow();
    // The queued No answers the one box that callExplorer shows, which makes the call return
    // false.
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(context.callExplorer(nullptr, QStringLiteral("https://example.org")));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Wichtiger Hinweis"));

    context.callMailClient(nullptr, QStringLiteral("a@b.de"));
    // A count of one also proves that the declined web address above never reached the opener.
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0], QUrl(QStringLiteral("mailto:a@b.de")));

    QWidget window;
    // From x = -200 with a width of 300, the window reaches x = 100, so it is partly off the left
    // edge.
    window.setGeometry(-200, 50, 300, 200);
    env->wndMove = true;
    env->apply();
    context.fitIntoScreen(&window, false);
    EXPECT_EQ(window.frameGeometry().left(), -200);
    // Only the flag differs from the call before: false left the window at -200, true brings its
    // left edge to 0.
    context.fitIntoScreen(&window, true);
    EXPECT_EQ(window.frameGeometry().left(), 0);
    edk::startup::removeShellServices(*shell);
}
