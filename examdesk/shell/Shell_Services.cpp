#include "examdesk/shell/Shell_Services.h"

#include "common/foundation/dialogs/HELPABOUT.h"
#include "common/foundation/dialogs/dialog_context.h"
#include "examdesk/shell/Standard_Shell.h"

#include <QPointer>

namespace edk::shell {

void connectCommonDialogs(STANDARDSHELLWINDOW& shell)
{
    shell.setAboutBoxFactory([](QWidget* owner) -> QWidget* {
        auto* box = new HELPABOUT(owner);
        QObject::connect(box, &HELPABOUT::closed, box, &QObject::deleteLater);
        return box;
    });

    QPointer<STANDARDSHELLWINDOW> main(&shell);
    auto& context = dialogs::context();
    context.fitIntoScreen = [main](QWidget* window, bool force) {
        if (main)
            FENSTERPOSNEW(window, main->environment().windowLimitOff(), force);
    };
    context.callMailClient = [main](QWidget* owner, const QString& address) {
        if (main)
            main->CALLMAILCLIENT(owner, address);
    };
    context.callExplorer = [main](QWidget* owner, const QString& file) {
        return main && main->CALLEXPLORER(owner, file) > 32;
    };
}

void disconnectCommonDialogs()
{
    dialogs::resetContext();
}

} // namespace edk::shell
