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
#include <memory>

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

// The wait box and the busy pointer the table functions show over one main window. The services
// installed for the window share one state; when the last of them goes, the box is closed and
// the pointer given back.
class BusyState
{
  public:
    BusyState() = default;
    BusyState(const BusyState&) = delete;
    BusyState& operator=(const BusyState&) = delete;
    ~BusyState()
    {
        closeWaitBox();
        setBusy(false);
    }

    void showWaitBox(ui::Ui& ui, QWidget* owner, const QString& text)
    {
        closeWaitBox();
        box_ = new WARTE_WND(owner, text);
        box_->show();
        ui.processEvents();
    }
    void closeWaitBox()
    {
        if (box_) {
            box_->ENDDIALOG();
            box_->deleteLater();
            box_.clear();
        }
    }
    // The pointer is set once however often a run asks for it.
    void setBusy(bool busy)
    {
        if (busy == busy_)
            return;
        busy_ = busy;
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }

  private:
    QPointer<WARTE_WND> box_;
    bool busy_ = false;
};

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
    auto busy = std::make_shared<BusyState>();
    d.waitBoxShow = [main, &context, busy](const QString& text) {
        busy->showWaitBox(context.ui(), main.data(), text);
    };
    d.waitBoxClose = [busy] { busy->closeWaitBox(); };
    d.mainMenu = [main](bool enable) {
        if (main)
            shell::HAUPTMENUE(*main, enable);
    };
    d.statusText = [main](const QString& text) {
        if (main)
            main->statusBar()->showMessage(text);
    };
    d.busyPointer = [busy](bool on) { busy->setBusy(on); };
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
    // Dropping the table services drops their busy state: the wait box closes, the pointer is back.
    tables::dienste() = tables::Dienste{};
    disconnectCommonDialogs();
    installPrintShell(nullptr);
}

} // namespace edk::startup
