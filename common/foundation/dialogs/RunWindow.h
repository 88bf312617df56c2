// The base of every dialog that starts a long run and shows its progress in its own controls
// (imports, exports, lists, database tools, backups). The window knows whether its run is
// working (laeuft_) and holds the cancel request it hands to that run (abbruch_; a window whose
// model carries the run's request uses that one instead). Esc and the close box go to the cancel
// button (PSHCANCEL): while the run works, a press asks the run to stop and the window stays open
// (how far a second press goes, each window says); otherwise it closes the window.
#pragma once

#include "common/foundation/CancelToken.h"

#include <QDialog>

namespace edk
{

class RunContext;

class RunWindow : public QDialog
{
  public:
    RunWindow(RunContext& context, QWidget* owner, Qt::WindowFlags flags = {})
        : QDialog(owner, flags), context_(context)
    {
    }

    // True while the window's run works.
    bool laeuft() const { return laeuft_; }
    // The cancel request the window hands to its run.
    CancelToken& abbruch() { return abbruch_; }
    const CancelToken& abbruch() const { return abbruch_; }

    // The cancel button, Esc and the close box. The plain cancel asks a working run to stop,
    // else closes the window with the cancel result.
    virtual void PSHCANCEL();

  protected:
    void reject() override { PSHCANCEL(); }

    RunContext& context_;
    CancelToken abbruch_; // the cancel request of the window's run
    bool laeuft_ = false; // the window's run works
};

} // namespace edk
