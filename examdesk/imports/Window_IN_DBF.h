// DBFIN_WND "DBASE (DBF) Import-Schnittstelle": choose a DBF copy of the candidate or examiner
// table, sort and mark its records, and run the import (Dbfimport.h). This class mirrors
// DbfImport onto the form "DBFIn_wnd".
#pragma once

#include "examdesk/imports/Dbfimport.h"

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
class DBFIn_wnd;
}

namespace edk::imports
{

class DBFIN_WND : public QDialog
{
    Q_OBJECT
  public:
    DBFIN_WND(RunContext& context, QWidget* owner, groups::Services& gruppen);
    ~DBFIN_WND() override;

    bool SETUP();
    void PSHDATEI();
    void PSHOK();
    void PSHCANCEL();

    const DbfImport& modell() const { return m_; }
    Ui::DBFIn_wnd& form() { return *ui_; }

  protected:
    bool eventFilter(QObject* obj, QEvent* e) override;
    void reject() override;

  private:
    void anzeigen();
    void scrollen();
    std::vector<bool> auswahl() const;

    RunContext& context_;
    groups::Services& gruppen_;
    std::unique_ptr<Ui::DBFIn_wnd> ui_;
    DbfImport m_;
    bool laeuft_ = false;
};

// The menu command 28774 (and the interface chooser's road): checks the right, opens the window.
void DBFIMPORT(RunContext& context, QWidget* owner, groups::Services& gruppen);

} // namespace edk::imports
