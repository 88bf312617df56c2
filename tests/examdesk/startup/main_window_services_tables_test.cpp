// The table functions work with the main window's windows once the shell services are
// installed: the progress window, the report window, the wait box, the menu lock, the status
// bar and the busy pointer; a re-index runs the grading's requirement check over the real
// candidate table and shows its protocol.
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/DLGFEEDBACK.h"
#include "common/foundation/dialogs/INFOMLE_WND.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/tables_test_env.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "main_window_services_fixture.h"
#include "support/run_context.h"

#include <QApplication>
#include <QPushButton>
#include <QStatusBar>

using mainwindowtest::MainWindowServicesTest;

namespace
{

// Answers the next modal dialog: notes the text of an information text window and closes it.
std::function<int(QDialog&)> noteReport(QString* text, QWidget** parent = nullptr)
{
    return [text, parent](QDialog& dialog) {
        if (auto* w = qobject_cast<edk::INFOMLE_WND*>(&dialog)) {
            *text = w->text();
            if (parent)
                *parent = w->parentWidget();
        }
        return int(QDialog::Rejected);
    };
}

int enabledCommands(const edk::shell::STANDARDSHELLWINDOW& shell)
{
    int n = 0;
    for (const auto& item : shell.menu().ITEMS())
        n += shell.menu().isEnabled(item.number) ? 1 : 0;
    return n;
}

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST_F(MainWindowServicesTest, TableRunsUseTheMainWindowsWindows)
{
    // Progress: the real progress window on the main window, without a cancel button.
    {
        auto progress =
            testsupport::context().mainWindow().progress(nullptr, QStringLiteral("Indiziere"));
        auto* window = shell->findChild<edk::DLGFEEDBACK*>();
        ASSERT_TRUE(window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Indiziere"));
        EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("OCCPSHCANCEL"))->isEnabled());
        progress->setCount(200);
        progress->updateText(QStringLiteral("Erstelle Index INNR"), QStringLiteral("200"));
        progress->updateBar(100);
        EXPECT_EQ(window->messageText(), QStringLiteral("Erstelle Index INNR"));
        EXPECT_EQ(window->totalText(), QStringLiteral("200"));
        EXPECT_EQ(window->barPosition(), 50);
        progress->end();
        flushDeletes();
        EXPECT_FALSE(shell->findChild<edk::DLGFEEDBACK*>());
    }
    // A progress that goes without end() closes its window as well.
    testsupport::context().mainWindow().progress(nullptr, QStringLiteral("kurz")).reset();
    flushDeletes();
    EXPECT_FALSE(shell->findChild<edk::DLGFEEDBACK*>());

    // Reports: the information text window, modal, on the main window.
    QString report;
    QWidget* parent = nullptr;
    ui->dialogHandlers.push_back(noteReport(&report, &parent));
    testsupport::context().mainWindow().showReport(nullptr, QStringLiteral("Zeile 1\r\nZeile 2"));
    EXPECT_TRUE(report.contains(QStringLiteral("Zeile 2")));
    EXPECT_EQ(parent, shell.get());
    EXPECT_TRUE(ui->boxes.empty());

    // The wait box: one at a time, gone when closed.
    testsupport::context().mainWindow().showWaitBox(QStringLiteral("Daten werden gesucht"));
    testsupport::context().mainWindow().showWaitBox(QStringLiteral("Daten werden berechnet"));
    flushDeletes();
    const auto boxes = shell->findChildren<edk::WARTE_WND*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->isVisible());
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("Daten werden berechnet"));
    testsupport::context().mainWindow().closeWaitBox();
    flushDeletes();
    EXPECT_TRUE(shell->findChildren<edk::WARTE_WND*>().isEmpty());

    // Status bar and busy pointer; the pointer is given back once however often it was set.
    testsupport::context().mainWindow().showStatusText(QStringLiteral("Erstelle Index"));
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Erstelle Index"));
    testsupport::context().mainWindow().setBusyPointer(true);
    testsupport::context().mainWindow().setBusyPointer(true);
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    testsupport::context().mainWindow().setBusyPointer(false);
    EXPECT_FALSE(QApplication::overrideCursor());

    // The menu is locked for the run and given back after it.
    testsupport::context().RECHTESTRING = QStringLiteral("JJNN");
    edk::shell::RECHTE(*shell);
    const int before = enabledCommands(*shell);
    testsupport::context().mainWindow().enableMainMenu(false);
    const int locked = enabledCommands(*shell);
    EXPECT_LT(locked, before);
    testsupport::context().mainWindow().enableMainMenu(true);
    EXPECT_GE(enabledCommands(*shell), before);
}

TEST_F(MainWindowServicesTest, ReindexShowsItsProgressAndTheRequirementProtocol)
{
    testtables::DataPathEnv data;
    ASSERT_TRUE(
        tables::DAT_CREATE(testsupport::context(), nullptr, data.dp + QStringLiteral("PRUEFUNG")));
    ASSERT_TRUE(
        tables::DAT_CREATE(testsupport::context(), nullptr, data.dp + QStringLiteral("PRUEFER")));
    {
        auto db = testsupport::context().engine().open(data.dp + QStringLiteral("PRUEFUNG.DBF"),
                                                       tables::Share::Exclusive);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->appendBlank());
        EXPECT_TRUE(db->putStr(QStringLiteral("NAME"), QStringLiteral("Muster")));
        EXPECT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
    }
    mainwindowtest::ShownWindows<edk::DLGFEEDBACK> progress;
    QString report;
    ui->dialogHandlers.push_back(noteReport(&report));

    tables::REINDEX(testsupport::context(), shell.get(), false);

    EXPECT_TRUE(progress.titles.contains(QStringLiteral("Indiziere Datenbanken Prüfung")))
        << progress.titles.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(progress.titles.contains(QStringLiteral("Indiziere Datenbanken Prüfer")));
    EXPECT_TRUE(ui->shown(QStringLiteral("Anforderungen prüfen"),
                          QStringLiteral("Fehlender Jahreszeitraum in Teil 1")))
        << ui->log().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(report.startsWith(QStringLiteral("** Prüfung der Anforderungen je TAB **")))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Fehlender Jahreszeitraum in Teil 1")));
    EXPECT_TRUE(report.contains(QStringLiteral("Prüfling >Muster")));
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Ende der Indizierung"));
    EXPECT_FALSE(QApplication::overrideCursor());
    flushDeletes();
    EXPECT_FALSE(shell->findChild<edk::DLGFEEDBACK*>());
}

TEST_F(MainWindowServicesTest, RemovedServicesLeaveTheStandIns)
{
    edk::startup::removeShellServices(*shell);
    EXPECT_EQ(dynamic_cast<edk::shell::ShellServices*>(&testsupport::context().mainWindow()),
              nullptr);
    auto progress =
        testsupport::context().mainWindow().progress(nullptr, QStringLiteral("ohne Hauptfenster"));
    EXPECT_FALSE(shell->findChild<edk::DLGFEEDBACK*>());
}
