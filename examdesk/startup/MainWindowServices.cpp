#include "examdesk/startup/MainWindowServices.h"

#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/DLGFEEDBACK.h"
#include "common/foundation/dialogs/HELPABOUT.h"
#include "common/foundation/dialogs/INFOMLE_WND.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/grading/Anforderungen.h"
#include "common/grading/Tabellenadapter.h"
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
class FeedbackProgress final : public Progress
{
  public:
    FeedbackProgress(RunContext& context, QWidget* owner, const QString& caption)
        : window_(new DLGFEEDBACK(context, owner))
    {
        window_->setAttribute(Qt::WA_DeleteOnClose);
        window_->CANCEL(false);
        window_->setWindowTitle(caption);
        window_->show();
        context.ui().processEvents();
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

// The main window's services over the shell: the dialogs' helpers of the shell, the table runs'
// windows, the main menu lock and status bar of the shell, and the requirement check.
class ShellWindowServices final : public shell::ShellServices
{
  public:
    using shell::ShellServices::ShellServices;

    void fitIntoScreen(QWidget* window, bool force) override
    {
        if (shell_)
            shell::FENSTERPOSNEW(window, context_.settings().WndMove, force);
    }
    void callMailClient(QWidget* owner, const QString& address) override
    {
        if (shell_)
            shell_->CALLMAILCLIENT(owner, address);
    }
    std::unique_ptr<Progress> progress(QWidget* owner, const QString& caption) override
    {
        return std::make_unique<FeedbackProgress>(context_, owner ? owner : shell_.data(), caption);
    }
    void showReport(QWidget* owner, const QString& text) override
    {
        INFOMLE_WND window(context_, owner ? owner : shell_.data());
        window.SETUP(text);
        context_.ui().exec(window);
    }
    void showWaitBox(const QString& text) override
    {
        busy_.showWaitBox(context_.ui(), shell_.data(), text);
    }
    void closeWaitBox() override { busy_.closeWaitBox(); }
    void showStatusText(const QString& text) override
    {
        if (shell_)
            shell_->statusBar()->showMessage(text);
    }
    void setBusyPointer(bool busy) override { busy_.setBusy(busy); }
    // The whole-table check after a re-index, with a cancel token of its own: a cancel of an
    // earlier run does not stop this one before it starts.
    QString checkRequirements(QWidget* owner) override
    {
        const CancelToken cancel;
        Tabellenadapter db(context_, owner);
        return PRUEFANFORDERUNGEN(context_, owner, db, gradingSettings(context_), cancel).protokoll;
    }

  private:
    // Dropping the services drops their busy state: the wait box closes, the pointer is back.
    BusyState busy_;
};

} // namespace

void connectCommonDialogs(STANDARDSHELLWINDOW& shell)
{
    // The box is deleted when closed; its end enables command 32031 again (HELPABOUTDIALOG).
    RunContext& context = shell.context();
    shell.setAboutBoxFactory([&context](QWidget* owner) -> QWidget* {
        auto* box = new HELPABOUT(context, owner);
        QObject::connect(box, &HELPABOUT::closed, box, &QObject::deleteLater);
        return box;
    });
}

void installShellServices(STANDARDSHELLWINDOW& shell)
{
    connectCommonDialogs(shell);
    shell.setServices(std::make_unique<ShellWindowServices>(shell));
}

void removeShellServices(STANDARDSHELLWINDOW& shell)
{
    shell.setServices(nullptr);
}

} // namespace edk::startup
