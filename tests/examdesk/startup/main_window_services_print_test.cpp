// The main window is the print previews' shell: a screen preview opens as a child in its MDI
// area in the asked show state, the registered child windows are told to make room and to come
// back, and a main window that goes takes its services with it.
#include "common/foundation/RunContext.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/Funktionen_Vorschau.h"
#include "common/foundation/print/Window_MDIDRUCKVORSCHAU.h"
#include "common/foundation/print_sample.h"
#include "examdesk/shell/Gradientfill.h"
#include "main_window_services_fixture.h"

#include <QMdiSubWindow>
#include <QToolButton>

using mainwindowtest::MainWindowServicesTest;

namespace
{

// A capture-like child window that notes the methods the main window sends it.
class NotedChild : public QWidget
{
    Q_OBJECT
  public:
    QStringList calls;
  public slots:
    void ICONIZECHILD() { calls << QStringLiteral("ICONIZECHILD"); }
    void RESIZECHILD() { calls << QStringLiteral("RESIZECHILD"); }
};

struct Registered {
    Registered() { edk::VORSCHAU_ANMELDEN(); }
    ~Registered()
    {
        edk::VORSCHAU_ABMELDEN();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

std::shared_ptr<edk::AUSGABE> onePage(const testsupport::TempDir& dir)
{
    auto doc = std::make_shared<edk::AUSGABE>(testsupport::context(), QStringLiteral("Liste"));
    printtest::buildSample(*doc, edk::PrintSettings{}, printtest::makeLogo(dir), 1);
    return doc;
}

} // namespace

TEST_F(MainWindowServicesTest, ScreenPreviewOpensInTheMainWindowsMdiArea)
{
    EXPECT_NE(dynamic_cast<edk::shell::ShellServices*>(&testsupport::context().mainWindow()),
              nullptr);
    Registered registered;
    testsupport::TempDir dir;
    NotedChild capture;
    shell->REGISTERCHILD(&capture);

    // Through the document's own output to the screen.
    ui->dialogHandlers.push_back(printtest::answer({"toScreen"}));
    auto doc = onePage(dir);
    ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(shell.get(), 1022, nullptr));
    ASSERT_TRUE(doc->DOC_VERARBEITEN());
    const QList<QMdiSubWindow*> subs = shell->clientArea().subWindowList();
    ASSERT_EQ(subs.size(), 1);
    auto* preview = qobject_cast<edk::MDIDRUCKVORSCHAU*>(subs[0]->widget());
    ASSERT_TRUE(preview);
    EXPECT_EQ(edk::shell::GETSHELL(preview), shell.get());
    EXPECT_EQ(capture.calls, QStringList{QStringLiteral("ICONIZECHILD")});

    // Its close button ends it and brings the other windows back.
    auto* close = preview->toolbar()->findChild<QToolButton*>(QStringLiteral("close"));
    ASSERT_TRUE(close);
    close->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shell->clientArea().subWindowList().isEmpty());
    EXPECT_EQ(capture.calls,
              (QStringList{QStringLiteral("ICONIZECHILD"), QStringLiteral("RESIZECHILD")}));
    shell->UNREGISTERCHILD(&capture);
}

TEST_F(MainWindowServicesTest, PreviewTakesTheAskedShowState)
{
    struct Case {
        int state;
        bool minimised, maximised;
    } cases[] = {{1, false, false}, {0, false, false}, {2, true, false}, {3, false, true}};
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        auto* preview =
            new edk::MDIDRUCKVORSCHAU(testsupport::context(), shell.get(), onePage(dir), c.state);
        const QList<QMdiSubWindow*> subs = shell->clientArea().subWindowList();
        ASSERT_EQ(subs.size(), 1);
        EXPECT_EQ(subs[0]->widget(), preview);
        EXPECT_EQ(subs[0]->isMinimized(), c.minimised);
        EXPECT_EQ(subs[0]->isMaximized(), c.maximised);
        subs[0]->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shell->clientArea().subWindowList().isEmpty());
    }
}

TEST_F(MainWindowServicesTest, MainWindowThatGoesLeavesNoPrintShellBehind)
{
    shell.reset();
    EXPECT_EQ(dynamic_cast<edk::shell::ShellServices*>(&testsupport::context().mainWindow()),
              nullptr);
    // A preview then opens as a window of its own.
    testsupport::TempDir dir;
    QWidget owner;
    owner.setAttribute(Qt::WA_DontShowOnScreen);
    auto* preview = new edk::MDIDRUCKVORSCHAU(testsupport::context(), &owner, onePage(dir), 1);
    EXPECT_TRUE(preview->isWindow());
    EXPECT_EQ(preview->parentWidget(), &owner);
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

#include "main_window_services_print_test.moc"
#include "support/run_context.h"
