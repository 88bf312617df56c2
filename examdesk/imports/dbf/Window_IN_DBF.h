// DBFIN_WND "DBASE (DBF) Import-Schnittstelle": choose a DBF copy of the candidate or examiner
// table, sort and mark its records, and run the import (Dbfimport.h). This class mirrors
// DbfImport onto the form "DBFIn_wnd".
#pragma once

#include "examdesk/imports/Dbfquelldialog.h"
#include "examdesk/imports/dbf/Dbfimport.h"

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
class DBFIn_wnd;
}

namespace edk::imports
{

class DBFIN_WND : public DbfQuelldialog
{
    Q_OBJECT
  public:
    DBFIN_WND(RunContext& context, QWidget* owner, groups::Services& gruppen);
    ~DBFIN_WND() override;

    bool SETUP();
    void PSHDATEI() override;
    void PSHOK() override;
    void PSHCANCEL() override;

    const DbfImport& modell() const { return m_; }
    Ui::DBFIn_wnd& form() { return *ui_; }

  protected:
    size_t zeilenzahl() const override { return m_.zeilen.size(); }
    bool klick(const std::vector<bool>& auswahl) override { return m_.klick(auswahl); }
    void anzeigen() override;

  private:
    std::unique_ptr<Ui::DBFIn_wnd> ui_;
    DbfImport m_;
};

// The menu command 28774 (and the interface chooser's road): checks the right, opens the window.
void DBFIMPORT(RunContext& context, QWidget* owner, groups::Services& gruppen);

} // namespace edk::imports
