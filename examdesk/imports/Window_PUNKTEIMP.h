// PUNKTEIMP_WND "Punkte-Import": choose an outsourced copy of the candidate table, see its rows,
// mark the ones to take over, and run the import (Punkteimport_Lauf.h). The rules live in
// PunkteImport (Punkteimport.h); this class mirrors them onto the form "PunkteImp_wnd".
#pragma once

#include "examdesk/imports/Dbfquelldialog.h"
#include "examdesk/imports/Punkteimport.h"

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

class PUNKTEIMP_WND : public DbfQuelldialog
{
    Q_OBJECT
  public:
    PUNKTEIMP_WND(RunContext& context, QWidget* owner, groups::Services& gruppen);
    ~PUNKTEIMP_WND() override;

    bool SETUP() { return true; }
    void PSHDATEI() override;
    void PSHOK() override;
    void PSHCANCEL() override;

    const PunkteImport& modell() const { return m_; }
    Ui::PunkteImp_wnd& form() { return *ui_; }

  protected:
    void reject() override;
    size_t zeilenzahl() const override { return m_.zeilen().size(); }
    bool klick(const std::vector<bool>& auswahl) override { return m_.klick(auswahl); }
    void anzeigen() override;

  private:
    std::unique_ptr<Ui::PunkteImp_wnd> ui_;
    PunkteImport m_;
};

// The menu command 28760: checks the right, opens the window with `shell` as owner.
void PUNKTEIMPORT(RunContext& context, QWidget* shell, groups::Services& gruppen);

} // namespace edk::imports
