// A dialog that runs a long copy: while the run goes on, its cancel button, Esc and the close box
// ask the run to stop (the dialog's cancel token, handed to the run) instead of closing the window.
#pragma once

#include "common/foundation/CancelToken.h"

#include <QDialog>

class QCloseEvent;

namespace edk
{
class RunContext;
}

namespace edk::admin
{

class LaufDialog : public QDialog
{
  public:
    LaufDialog(RunContext& context, QWidget* owner) : QDialog(owner), context_(context) {}

  protected:
    // Cancels a running run, else closes the dialog with the cancel result.
    void abbrechenOderSchliessen();
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

    RunContext& context_;
    CancelToken abbruch_; // the cancel request of the dialog's run
    bool laeuft_ = false;
};

} // namespace edk::admin
