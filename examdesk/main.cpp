// examdesk: the grading program of the journeyman examination. The application object runs the
// whole program: start-up, message loop of the main window, and the release at the end.
//
// Two environment variables serve reviews and measurements and change nothing else:
// EDK_SCREENSHOT=<file.png> saves pictures of the start hints (<file>_hints.png, which it closes)
// and of the shown main window, then ends the program without the closing questions (every other
// box of the start stays up until the user answers it); EDK_CLOSE_WHEN_SHOWN=1 ends
// it the same way as soon as the main window is shown.
//
// The exit status is 0 when the main window ran (or an update installer took over), 1 when a
// check of the start ended the program after its box.
#include "common/foundation/Bildschirmschrift.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/START_WND.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/App.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/startup/CompositionRoot.h"
#include "platform/system/memory.h"
#include "platform/system/number_format.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace
{

void endWithoutQuestions(edk::shell::STANDARDSHELLWINDOW& shell)
{
    shell.endWithoutQuestions();
    shell.close();
}

void installReviewHooks(edk::startup::APP& app)
{
    const QString shot = qEnvironmentVariable("EDK_SCREENSHOT");
    if (!shot.isEmpty()) {
        // The start hints before the main window are pictured and closed. Any other modal window
        // is a box of the start (a check that failed, a question): it is left to the user, as in
        // every run, so that a start a check ends waits for the answer to its box.
        auto* poll = new QTimer(qApp);
        QObject::connect(poll, &QTimer::timeout, [shot] {
            if (auto* hints = qobject_cast<edk::START_WND*>(QApplication::activeModalWidget())) {
                QString name = shot;
                name.replace(QStringLiteral(".png"), QStringLiteral("_hints.png"));
                hints->grab().save(name);
                static_cast<QDialog*>(hints)->reject();
            }
        });
        poll->start(700);
        app.onShown = [shot](edk::shell::STANDARDSHELLWINDOW& shell) {
            QTimer::singleShot(1500, &shell, [&shell, shot] {
                QPixmap picture;
                if (QScreen* screen = shell.screen())
                    picture = screen->grabWindow(shell.winId());
                if (picture.isNull())
                    picture = shell.grab();
                picture.save(shot);
                endWithoutQuestions(shell);
            });
        };
    } else if (qEnvironmentVariableIsSet("EDK_CLOSE_WHEN_SHOWN")) {
        app.onShown = [](edk::shell::STANDARDSHELLWINDOW& shell) { endWithoutQuestions(shell); };
    }
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    QApplication application(argc, argv);
    sys::useCNumberFormat(); // the application object took the desktop's number format
    QApplication::setOrganizationName(QStringLiteral("KARNO"));
    QApplication::setApplicationName(QStringLiteral("examdesk"));
    edk::useFormFont();
    // The run's context lives as long as the program; everything built below works with it.
    edk::RunContext context;
    edk::startup::Composition composition(context);
    edk::startup::APP app(composition);
    edk::startup::wireApplication(app);
    installReviewHooks(app);
    app.START();
    // A start that a check ended tells its caller so; the update step ends it on purpose, for
    // the installer it started.
    const int step = app.endedAtStep();
    return step == 0 || step == 13 ? 0 : 1;
}
