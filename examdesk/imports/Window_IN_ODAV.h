// ODAIN_WND "ODAV-IRIS-Schnittstelle": choose an ODAV candidate export, set periods and exam
// numbers, run the import (Odavimport.h) and open its protocol. This class mirrors OdavImport
// onto the form "odaIn_wnd".
#pragma once

#include "examdesk/imports/Odavimport.h"

#include "common/foundation/dialogs/RunWindow.h"

#include <QDialog>
#include <memory>

namespace Ui
{
class odaIn_wnd;
}

namespace edk::imports
{

struct Importfelder;

class ODAIN_WND : public RunWindow
{
    Q_OBJECT
  public:
    ODAIN_WND(RunContext& context, QWidget* owner);
    ~ODAIN_WND() override;

    bool SETUP();
    void PSHDATEI();
    void PSHVIEW();
    void PSHOK();
    void PSHPROT();
    void PSHCANCEL() override;

    const OdavImport& modell() const { return m_; }
    Ui::odaIn_wnd& form() { return *ui_; }

  private:
    void anzeigen();
    void formNachModell();
    Importfelder felder() const;

    std::unique_ptr<Ui::odaIn_wnd> ui_;
    OdavImport m_;
};

// The menu command 28777 (and the interface chooser's road): checks the right, opens the window.
void ODAVIMPORT(RunContext& context, QWidget* owner);

} // namespace edk::imports
