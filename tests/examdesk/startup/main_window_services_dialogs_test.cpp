// The common dialogs reach the main window's services once the shell services are installed:
// the explorer with its web-link question, the mail client, the window-position guard, the main
// window mark, and the about box that greys its command while it is open.
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "main_window_services_fixture.h"
#include "support/run_context.h"

#include <QPushButton>

using mainwindowtest::MainWindowServicesTest;

TEST_F(MainWindowServicesTest, DialogContextOpensThroughTheMainWindow)
{
    auto& context = testsupport::context().mainWindow();
    const QString link = QStringLiteral("https://www.example.org/hilfe");

    // A web link is asked about first; No opens nothing and is no success.
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(context.callExplorer(shell.get(), link));
    ASSERT_EQ(ui->boxes.size(), 1u);
    EXPECT_TRUE(opener.urls.isEmpty());
    ui->replies = {ui::Reply::Yes};
    EXPECT_TRUE(context.callExplorer(shell.get(), link));
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0], QUrl(link));
    // A failed start is no success either, and is reported.
    opener.succeed = false;
    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes};
    EXPECT_FALSE(context.callExplorer(shell.get(), link));
    EXPECT_GE(ui->boxes.size(), 2u);
    opener.succeed = true;

    opener.urls.clear();
    context.callMailClient(shell.get(), QStringLiteral("pruefung@example.org"));
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0], QUrl(QStringLiteral("mailto:pruefung@example.org")));

    // The position guard pulls a window that lies far outside the screen back (forced).
    QWidget stray;
    stray.setAttribute(Qt::WA_DontShowOnScreen);
    stray.setGeometry(90000, 90000, 200, 100);
    context.fitIntoScreen(&stray, true);
    EXPECT_LT(stray.x(), 90000);
    EXPECT_LT(stray.y(), 90000);

    // Windows inside the main window find it as their main window.
    QWidget child(shell.get());
    EXPECT_EQ(edk::GETSHELL(&child), shell.get());
}

TEST_F(MainWindowServicesTest, AboutBoxGreysItsCommandUntilClosedAndMailsThroughTheShell)
{
    ASSERT_TRUE(shell->hasHandler(32031));
    shell->runCommand(32031);
    auto* box = shell->findChild<edk::HELPABOUT*>();
    ASSERT_TRUE(box);
    EXPECT_FALSE(shell->menu().isEnabled(32031));

    box->PSHEMAIL();
    ASSERT_EQ(opener.urls.size(), 1);
    EXPECT_EQ(opener.urls[0], QUrl(QStringLiteral("mailto:") + edk::HELPABOUT::SUPPORT_MAIL));

    box->PSHCANCEL();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shell->findChild<edk::HELPABOUT*>());
    EXPECT_TRUE(shell->menu().isEnabled(32031));
}
