// PLAUS_WND "Plausibilitätsprüfung der Prüflingsdatenbank": the options of a plausibility run
// (data range, parts, list order, the two whole-table sections), the run with its record
// counter, and the opening of a protocol. "Ende" or Esc during a run asks the run to stop; the
// window closes as soon as the run has ended.
#pragma once

#include "common/foundation/CancelToken.h"
#include "examdesk/tools/Plausibilitaet.h"

#include <QDialog>
#include <memory>

class QButtonGroup;

namespace edk
{
class RunContext;
}

namespace Ui
{
class Plaus_wnd;
}

namespace edk::tools
{

class PLAUS_WND : public QDialog
{
    Q_OBJECT
  public:
    PLAUS_WND(RunContext& context, QWidget* owner);
    ~PLAUS_WND() override;

    bool SETUP();
    void RESETBUTTON(bool enable = false);
    void PSHOK();
    void PSHPROT();
    void PSHCANCEL();

    PlausOptionen optionen() const;
    const QString& protokoll() const { return cProtokoll_; }
    bool laeuft() const { return running_; }
    // The cancel request of the window's run.
    CancelToken& abbruch() { return abbruch_; }

  protected:
    void reject() override;

  private:
    void clicked(QWidget* w);
    RunContext& context_;
    std::unique_ptr<Ui::Plaus_wnd> ui_;
    QButtonGroup* range_ = nullptr;
    QButtonGroup* order_ = nullptr;
    QString cProtokoll_;
    CancelToken abbruch_;
    bool running_ = false;
    bool closeAfterRun_ = false;
};

// Opens PLAUS_WND modally (menu command 28761).
void PLAUSIBILITAET(RunContext& context, QWidget* owner);

} // namespace edk::tools
