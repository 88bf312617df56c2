// ODAIN_WND "ODAV-IRIS-Schnittstelle": choose an ODAV candidate export, set periods and exam
// numbers, run the import (Odavimport.h) and open its protocol. This class mirrors OdavImport
// onto the form "odaIn_wnd".
#pragma once

#include "examdesk/imports/Odavimport.h"

#include <QDialog>
#include <memory>

namespace Ui
{
class odaIn_wnd;
}

namespace edk::imports
{

struct Importfelder;

class ODAIN_WND : public QDialog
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
    void PSHCANCEL();

    const OdavImport& modell() const { return m_; }
    Ui::odaIn_wnd& form() { return *ui_; }

  protected:
    void reject() override; // Esc and the close box

  private:
    void anzeigen();
    void formNachModell();
    Importfelder felder() const;

    RunContext& context_;
    std::unique_ptr<Ui::odaIn_wnd> ui_;
    OdavImport m_;
    bool laeuft_ = false;
};

// The menu command 28777 (and the interface chooser's road): checks the right, opens the window.
void ODAVIMPORT(RunContext& context, QWidget* owner);

} // namespace edk::imports
