// SCHNITT_WND, "Schnittstellen-Zugang": the chooser of the nine import and export interfaces,
// opened by the candidate window. "Aus&führen" runs the chosen interface's command on the main
// window with the chooser as the owner of the window it opens, then the chooser closes. An
// import run that took candidates over calls the chooser's UPDATE, which reloads the chooser's
// own owner through its SETUP (through the candidates' services when the chooser has them). A
// button whose command has no window yet or is not granted to the user is greyed like its menu
// item; the command still checks the right itself.
#pragma once

#include "examdesk/shell/Owner.h"

#include <QDialog>
#include <memory>
#include <vector>

class QRadioButton;

namespace edk
{
class RunContext;
}
namespace edk::candidates
{
class Services;
}

namespace Ui
{
class SCHNITT_WND;
}

namespace edk::escape
{

class SCHNITT_WND : public QDialog, public shell::HasUpdate
{
    Q_OBJECT
  public:
    // `candidates` reloads the candidate window after an import (none: an owner that offers
    // shell::HasSetup is set up again); it outlives the window.
    SCHNITT_WND(RunContext& context, QWidget* owner, candidates::Services* candidates = nullptr);
    ~SCHNITT_WND() override;

    // Greys the buttons without a usable command and presses the first usable one ("ESCAPE
    // Import" when it is usable). Always true.
    bool SETUP();
    void PSHOK();
    void PSHCANCEL();
    void UPDATE() override;

    // The buttons in their order with their command numbers.
    struct Wahl {
        QRadioButton* knopf;
        int befehl;
    };
    const std::vector<Wahl>& wahlen() const { return wahlen_; }

  private:
    RunContext& context_;
    candidates::Services* candidates_;
    std::unique_ptr<Ui::SCHNITT_WND> ui_;
    std::vector<Wahl> wahlen_;
};

// The candidate window's "Daten-Import Schnittstellen": the chooser with `owner`, shown modally.
void SCHNITTSTELLEN(RunContext& context, QWidget* owner, candidates::Services& candidates);

} // namespace edk::escape
