#include "examdesk/startup/MainWindowServices.h"

#include "common/foundation/Globals.h"
#include "common/foundation/dialogs/DLGFEEDBACK.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "common/foundation/dialogs/INFOMLE_WND.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/foundation/dialogs/dialog_context.h"
#include "common/foundation/print/PrintShell.h"
#include "common/grading/Anforderungen.h"
#include "common/grading/Tabellenadapter.h"
#include "common/tables/Tabellen_Dienste.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QPointer>
#include <QStatusBar>

namespace edk::startup
{

using shell::STANDARDSHELLWINDOW;

namespace
{

// The progress window of the table runs. Runs started from the table functions cannot be
// cancelled, so the window's cancel button stays greyed.
class FeedbackProgress final : public tables::Fortschritt
{
  public:
    FeedbackProgress(ui::Ui& ui, QWidget* owner, const QString& caption)
        : window_(new DLGFEEDBACK(owner))
    {
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->CANCEL(false);
        window_->setWindowTitle(caption);
        window_->show();
        ui.processEvents();
    }
    ~FeedbackProgress() override { end(); }

    void setCaption(const QString& caption) override
    {
        if (window_)
            window_->setWindowTitle(caption);
    }
    void setCount(uint32_t n) override
    {
        if (!window_)
            return;
        window_->COUNT(n);
        window_->LASTREC(n);
    }
    void updateText(const QString& text, const QString& recText) override
    {
        if (window_)
            window_->UPDATETEXT(text, recText);
    }
    void updateBar(uint32_t n) override
    {
        if (window_)
            window_->UPDATEBAR(n);
    }
    void end() override
    {
        if (window_)
            window_->ENDDIALOG();
        window_.clear();
    }

  private:
    QPointer<DLGFEEDBACK> window_;
};

QPointer<WARTE_WND>& waitBox()
{
    static QPointer<WARTE_WND> box;
    return box;
}

void closeWaitBox()
{
    if (QPointer<WARTE_WND>& box = waitBox()) {
        box->ENDDIALOG();
        box->deleteLater();
        box.clear();
    }
}

bool& busyShown()
{
    static bool shown = false;
    return shown;
}

void setBusy(bool busy)
{
    if (busy == busyShown())
        return;
    busyShown() = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void installTableServices(STANDARDSHELLWINDOW& shell)
{
    QPointer<STANDARDSHELLWINDOW> main(&shell);
    // The run context outlives the main window and the services installed for it.
    edk::RunContext& context = shell.context();
    tables::Dienste& d = tables::dienste();
    d.progress = [main, &context](QWidget* owner, const QString& caption) {
        return std::make_unique<FeedbackProgress>(context.ui(), owner ? owner : main.data(),
                                                  caption);
    };
    d.reportWindow = [main, &context](QWidget* owner, const QString& text) {
        INFOMLE_WND window(owner ? owner : main.data());
        window.SETUP(text);
        context.ui().exec(window);
    };
    d.waitBoxShow = [main, &context](const QString& text) {
        closeWaitBox();
        waitBox() = new WARTE_WND(main.data(), text);
        waitBox()->show();
        context.ui().processEvents();
    };
    d.waitBoxClose = [] { closeWaitBox(); };
    d.mainMenu = [main](bool enable) {
        if (main)
            shell::HAUPTMENUE(*main, enable);
    };
    d.statusText = [main](const QString& text) {
        if (main)
            main->statusBar()->showMessage(text);
    };
    d.busyPointer = [](bool busy) { setBusy(busy); };
    // The whole-table check after a re-index; a cancel left over from an earlier run does not
    // stop this one before it starts.
    d.pruefAnforderungen = [&context](QWidget* owner) {
        context.ABBRUCH_ANGEFORDERT = false;
        Tabellenadapter db(owner);
        return PRUEFANFORDERUNGEN(owner, db, gradingSettings(), context.ABBRUCH_ANGEFORDERT)
            .protokoll;
    };
}

} // namespace

void connectCommonDialogs(STANDARDSHELLWINDOW& shell)
{
    // The box is deleted when closed; its end enables command 32031 again (HELPABOUTDIALOG).
    shell.setAboutBoxFactory([](QWidget* owner) -> QWidget* {
        auto* box = new HELPABOUT(owner);
        QObject::connect(box, &HELPABOUT::closed, box, &QObject::deleteLater);
        return box;
    });
    MARKIEREHAUPTFENSTER(&shell);

    QPointer<STANDARDSHELLWINDOW> main(&shell);
    auto& context = dialogs::context();
    context.fitIntoScreen = [main](QWidget* window, bool force) {
        if (main)
            shell::FENSTERPOSNEW(window, main->environment().windowLimitOff(), force);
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

void installShellServices(STANDARDSHELLWINDOW& shell)
{
    installPrintShell(&shell);
    connectCommonDialogs(shell);
    installTableServices(shell);
}

void removeShellServices()
{
    closeWaitBox();
    setBusy(false);
    tables::dienste() = tables::Dienste{};
    disconnectCommonDialogs();
    installPrintShell(nullptr);
}

} // namespace edk::startup
