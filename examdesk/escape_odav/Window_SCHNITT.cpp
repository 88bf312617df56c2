/*
 * Offers the import and export interfaces as radio buttons and hands the chosen command to the
 * shell window. SETUP decides from the shell's handlers and the user's rights which buttons are
 * usable, PSHOK runs the choice, and UPDATE passes a refresh on to the window that opened the
 * chooser.
 */
#include "examdesk/escape_odav/Window_SCHNITT.h"

#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "examdesk/candidates/Services.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"
#include "ui_SCHNITT_WND.h"

namespace edk::escape
{

SCHNITT_WND::SCHNITT_WND(RunContext& context, QWidget* owner, candidates::Services* candidates)
    : QDialog(owner), context_(context), candidates_(candidates),
      ui_(std::make_unique<Ui::SCHNITT_WND>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("SCHNITT_WND"));
    setProperty("helpContext", QStringLiteral("Schnittstellen"));
    setModal(true);
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    // The order matters: SETUP preselects the first usable entry, so an entry moved forward can
    // become the default.
    wahlen_ = {{ui_->RDB1, 28776}, {ui_->RDB2, 28777}, {ui_->RDB3, 28778},
               {ui_->RDB4, 28775}, {ui_->RDB5, 28774}, {ui_->RDB7, 28781},
               {ui_->RDB8, 28782}, {ui_->RDB9, 28783}, {ui_->RDB10, 28780}};
    connect(ui_->PSHOK, &QPushButton::clicked, this, &SCHNITT_WND::PSHOK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &SCHNITT_WND::PSHCANCEL);
}

SCHNITT_WND::~SCHNITT_WND() = default;

// Without a shell window every button is greyed and PSHOK stays closed; the chooser can then only
// be left.
bool SCHNITT_WND::SETUP()
{
    shell::STANDARDSHELLWINDOW* s = shell::GETSHELL(this);
    QRadioButton* erster = nullptr;
    for (const Wahl& w : wahlen_) {
        const bool frei =
            s && s->hasHandler(w.befehl) && shell::commandGranted(context_.RECHTESTRING, w.befehl);
        w.knopf->setEnabled(frei);
        if (frei && !erster)
            erster = w.knopf;
    }
    if (erster)
        erster->setChecked(true);
    ui_->PSHOK->setEnabled(erster != nullptr);
    return true;
}

// The command runs before done, so the chooser still exists as owner of the window the command
// opens. A befehl of 0 means no usable button was checked, and the chooser just closes.
void SCHNITT_WND::PSHOK()
{
    int befehl = 0;
    for (const Wahl& w : wahlen_)
        if (w.knopf->isChecked() && w.knopf->isEnabled()) {
            befehl = w.befehl;
            break;
        }
    if (befehl != 0)
        if (shell::STANDARDSHELLWINDOW* s = shell::GETSHELL(this))
            s->runCommandFor(befehl, this);
    done(QDialog::Accepted);
}

void SCHNITT_WND::PSHCANCEL()
{
    done(QDialog::Rejected);
}

// With services the reload goes through them; otherwise the parent is set up directly.
void SCHNITT_WND::UPDATE()
{
    if (candidates_)
        candidates_->reloadCandidateWindow(parentWidget());
    else
        shell::setUpOwner(parentWidget());
}

void SCHNITTSTELLEN(RunContext& context, QWidget* owner, candidates::Services& candidates)
{
    SCHNITT_WND w(context, owner, &candidates);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::escape
