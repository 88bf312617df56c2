// The whole main window as the program builds it (wireMainWindow): every menu item and every
// tool-bar button has a handler, and running it opens something — a window, a dialog, a box, a
// hand-over to the desktop — or, for "Programm beenden", closes the main window.
#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/startup/CompositionRoot.h"
#include "examdesk/startup/MainWindowServices.h"
#include "examdesk/support/shell_fixture.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QToolBar>
#include <set>

namespace
{

using shelltest::ShellTest;

// Counts the windows shown while it lives.
class ShownCounter : public QObject
{
  public:
    int shown = 0;
    ShownCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShownCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            ++shown;
        return false;
    }
};

TEST_F(ShellTest, EveryMenuItemAndToolBarButtonOfTheWiredMainWindowOpensSomething)
{
    // Everything a command writes goes to the test's own folders.
    edk::RunContext& context = testsupport::context();
    tables::setDataPath(context, env->data);
    context.STARTDATENPFAD = env->data;
    context.PROGRAMMPFAD = env->programDir;
    context.setTempFolder(env->temp);
    edk::startup::Composition composition(context);
    std::set<int> commands;
    {
        edk::shell::STANDARDSHELLWINDOW probe(testsupport::context(), &opener);
        edk::startup::wireMainWindow(probe, composition);
        for (const auto& item : probe.menu().ITEMS()) {
            EXPECT_TRUE(probe.hasHandler(item.number)) << item.number;
            commands.insert(item.number);
        }
        for (QAction* a : probe.menu().toolBar()->actions()) {
            if (a->isSeparator())
                continue;
            bool known = false;
            for (const auto& item : probe.menu().ITEMS())
                known = known || probe.menu().action(item.number) == a;
            EXPECT_TRUE(known) << a->text().toStdString(); // a button runs a menu command
        }
        edk::startup::removeShellServices(probe);
    }
    ASSERT_FALSE(commands.empty());
    for (int number : commands) {
        SCOPED_TRACE(number);
        // A fresh main window per command: a command may close it or leave windows behind.
        QPointer<edk::shell::STANDARDSHELLWINDOW> main =
            new edk::shell::STANDARDSHELLWINDOW(testsupport::context(), &opener);
        main->setAttribute(Qt::WA_DontShowOnScreen);
        edk::startup::wireMainWindow(*main, composition);
        main->show();
        const QWidgetList before = QApplication::topLevelWidgets();
        ui->boxes.clear();
        ui->dialogs.clear();
        opener.urls.clear();
        opener.starts.clear();
        ShownCounter counter;
        main->menu().enable(number);
        main->runCommand(number);
        QCoreApplication::processEvents();
        const bool something = counter.shown > 0 || !ui->boxes.empty() || !ui->dialogs.empty() ||
                               !opener.urls.isEmpty() || !opener.starts.isEmpty() || !main ||
                               !main->isVisible();
        EXPECT_TRUE(something);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!before.contains(w) && w != main)
                delete w;
        if (main) {
            edk::startup::removeShellServices(*main);
            delete main.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
