// The main window is the print previews' shell: a screen preview opens as a child in its MDI
// area in the asked show state, the registered child windows are told to make room and to come
// back, a list previewed again from the menu comes into its open preview, which Escape closes
// and whose F1 opens its help page, a page set-up made with F11 holds for the next list printed
// to a file, and a main window that goes takes its services with it.
#include "common/foundation/RunContext.h"
#include "common/foundation/help/Window_HILFE.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/Funktionen_Vorschau.h"
#include "common/foundation/print/Window_MDIDRUCKVORSCHAU.h"
#include "common/foundation/print_sample.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "examdesk/shell/Gradientfill.h"
#include "main_window_services_fixture.h"
#include "support/help_pages.h"
#include "support/pdf_probe.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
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
    EXPECT_EQ(preview->window(), shell.get());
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

TEST_F(MainWindowServicesTest, ListPreviewedAgainComesIntoItsOpenPreviewThatEscapeCloses)
{
    Registered registered;
    testsupport::installHelp(env->programDir);
    const QString table = env->data + QStringLiteral("PRUEFUNG");
    ASSERT_TRUE(tables::DAT_CREATE(testsupport::context(), nullptr, table));
    auto addCandidate = [&](const char* name) {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            table + QStringLiteral(".DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->appendBlank());
        EXPECT_TRUE(db->putStr(QStringLiteral("NAME"), QString::fromLatin1(name)));
        EXPECT_TRUE(db->close());
    };
    shell->show();
    QApplication::setActiveWindow(shell.get());
    NotedChild capture;
    shell->REGISTERCHILD(&capture);
    // "Prüflingsliste" from the main menu, printed to the screen.
    auto previewFromTheMenu = [&] {
        ui->dialogHandlers.push_back([](QDialog& d) {
            d.findChild<QPushButton*>(QStringLiteral("PSHDRUCK"))->click();
            return d.result();
        });
        ui->dialogHandlers.push_back(printtest::answer({"toScreen"}));
        shell->runCommand(28791);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    auto previews = [&] {
        QList<edk::MDIDRUCKVORSCHAU*> out;
        for (QMdiSubWindow* sub : shell->clientArea().subWindowList())
            if (auto* p = qobject_cast<edk::MDIDRUCKVORSCHAU*>(sub->widget()))
                out << p;
        return out;
    };

    addCandidate("Abel");
    // The keys go to the preview: F1 opens its page, Escape closes it like its close button.
    previewFromTheMenu();
    ASSERT_EQ(previews().size(), 1) << ui->log().join('\n').toStdString();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(previews().first()->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_F1);
    ASSERT_NE(shell->help().window(), nullptr);
    EXPECT_EQ(shell->help().window()->currentPage(), "Vorschau.html");
    shell->help().window()->close();
    QApplication::setActiveWindow(shell.get());
    previews().first()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(previews().isEmpty());
    EXPECT_EQ(capture.calls,
              (QStringList{QStringLiteral("ICONIZECHILD"), QStringLiteral("RESIZECHILD")}));

    // Another window in front, a candidate more: the second request brings the open preview to
    // the front with the list as it is now.
    capture.calls.clear();
    previewFromTheMenu();
    ASSERT_EQ(previews().size(), 1);
    edk::MDIDRUCKVORSCHAU* preview = previews().first();
    const std::uint32_t first = preview->document()->DOCUMENT_HANDLE();
    QMdiSubWindow* other = shell->clientArea().addSubWindow(new QWidget);
    other->show();
    shell->clientArea().setActiveSubWindow(other);
    addCandidate("Berg");
    previewFromTheMenu();
    EXPECT_EQ(previews(), QList<edk::MDIDRUCKVORSCHAU*>{preview});
    EXPECT_EQ(shell->clientArea().activeSubWindow()->widget(), preview);
    EXPECT_NE(preview->document()->DOCUMENT_HANDLE(), first);
    EXPECT_EQ(preview->preview()->document(), preview->document()->DOCUMENT_HANDLE());
    EXPECT_EQ(capture.calls,
              (QStringList{QStringLiteral("ICONIZECHILD"), QStringLiteral("ICONIZECHILD")}));
    shell->UNREGISTERCHILD(&capture);
    for (QMdiSubWindow* sub : shell->clientArea().subWindowList())
        sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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

// F11 in the main window opens the printer set-up; Letter with 20 mm on every side, taken there,
// is the paper and the margins of the next list printed from the menu into a file (the page
// size and the place of the first words read back with pdftotext).
TEST_F(MainWindowServicesTest, PrinterSetUpOnF11HoldsForTheNextListToFile)
{
    const QString table = env->data + QStringLiteral("PRUEFUNG");
    ASSERT_TRUE(tables::DAT_CREATE(testsupport::context(), nullptr, table));
    {
        std::unique_ptr<tables::Db> db = testsupport::context().engine().open(
            table + QStringLiteral(".DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->appendBlank());
        EXPECT_TRUE(db->putStr(QStringLiteral("NAME"), QStringLiteral("Abel")));
        EXPECT_TRUE(db->close());
    }
    shell->setAttribute(Qt::WA_DontShowOnScreen, false);
    shell->show();
    shell->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));

    bool eingerichtet = false;
    ui->dialogHandlers.push_back([&eingerichtet](QDialog& d) {
        auto* dialog = qobject_cast<QPrintDialog*>(&d);
        EXPECT_TRUE(dialog) << "the printer set-up";
        if (!dialog)
            return int(QDialog::Rejected);
        eingerichtet = true;
        dialog->printer()->setPageSize(QPageSize(QPageSize::Letter));
        dialog->printer()->setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        return int(QDialog::Accepted);
    });
    QTest::keyClick(shell.get(), Qt::Key_F11);
    EXPECT_TRUE(eingerichtet) << ui->log().join('\n').toStdString();

    testsupport::TempDir dir;
    const QString pdf = dir.file(QStringLiteral("liste.pdf"));
    ui->dialogHandlers.push_back([](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("PSHDRUCK"))->click();
        return d.result();
    });
    ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
    shell->runCommand(28791);
    const pdfprobe::Layout l = pdfprobe::read(pdf);
    ASSERT_TRUE(l.ok) << l.error.toStdString() << ui->log().join('\n').toStdString();
    ASSERT_GE(l.pageCount(), 1);
    EXPECT_NEAR(l.pages[0].width(), 2159, 3);
    EXPECT_NEAR(l.pages[0].height(), 2794, 3);
    double links = 1e9, oben = 1e9;
    for (const pdfprobe::Box& w : l.words) {
        if (w.page == 1) {
            links = std::min(links, w.xMin);
            oben = std::min(oben, w.yMin);
        }
        EXPECT_LE(w.xMax, 2159 - 200 + 5) << w.text.toStdString();
        EXPECT_LE(w.yMax, 2794 - 200 + 5) << w.text.toStdString();
    }
    EXPECT_NEAR(links, 200, 8);
    EXPECT_NEAR(oben, 200, 12);
    shell->endWithoutQuestions();
}
