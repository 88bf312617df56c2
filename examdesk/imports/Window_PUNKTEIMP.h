// PUNKTEIMP_WND "Punkte-Import": choose an outsourced copy of the candidate table, see its rows,
// mark the ones to take over, and run the import (Punkteimport_Lauf.h). The rules live in
// PunkteImport (Punkteimport.h); this class mirrors them onto the form "PunkteImp_wnd".
#pragma once

#include "examdesk/imports/Punkteimport.h"

#include <QDialog>
#include <memory>

namespace edk
{
class RunContext;
}
namespace edk::groups
{
class Services;
}
namespace Ui
{
class PunkteImp_wnd;
}

namespace edk::imports
{

class PUNKTEIMP_WND : public QDialog
{
    Q_OBJECT
  public:
    PUNKTEIMP_WND(RunContext& context, QWidget* owner, groups::Services& gruppen);
    ~PUNKTEIMP_WND() override;

    bool SETUP() { return true; }
    void PSHDATEI();
    void PSHOK();
    void PSHCANCEL();

    const PunkteImport& modell() const { return m_; }
    Ui::PunkteImp_wnd& form() { return *ui_; }

  protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
    void reject() override;

  private:
    void anzeigen();
    void scrollen();
    std::vector<bool> auswahl() const;

    RunContext& context_;
    groups::Services& gruppen_;
    std::unique_ptr<Ui::PunkteImp_wnd> ui_;
    PunkteImport m_;
    bool laeuft_ = false; // a run is working: the window cannot be closed
};

// The menu command 28760: checks the right, opens the window with `shell` as owner.
void PUNKTEIMPORT(RunContext& context, QWidget* shell, groups::Services& gruppen);

} // namespace edk::imports
