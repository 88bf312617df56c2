// INTUP_WND: the dialog "Internet-Update-Parameter". It shows and stores the settings of the
// update check (server address, proxy, file names, interval, time-out, automatic check) and
// fetches a period's weighting package (Wichtungspaket.h). The proxy password field is masked
// and never stored; a value left from older versions is overwritten empty. Values typed into the
// fields that "Speichern" stores are never dropped without a question: "Abbrechen", Esc and the
// close box ask first, and "Nein" to the save's question keeps them and the button.
#pragma once

#include "common/foundation/UnsavedInput.h"

#include <QDialog>
#include <memory>

namespace edk
{
class RunContext;
}

namespace Ui
{
class INTUP_WND;
}

namespace edk::admin
{

class INTUP_WND : public QDialog
{
    Q_OBJECT
  public:
    INTUP_WND(RunContext& context, QWidget* owner);
    ~INTUP_WND() override;

    bool SETUP();
    void PSHSAVE();
    void PSHHISTORIE();
    void PSHEXPLORER();
    void PSHGRUPPEN();
    void PSHCANCEL();
    // The package's period as chosen ("2024WI").
    QString periode() const;

    Ui::INTUP_WND& form() const { return *ui_; }
    bool eingabeOffen() const { return eingabe_.pending(); }

    void reject() override; // Esc and the close box

  private:
    void schalter(int nummer);
    void link(const QString& datei);
    RunContext& context_;
    std::unique_ptr<Ui::INTUP_WND> ui_;
    bool lTurn_ = false;
    UnsavedInput eingabe_;
};

// The menu command "INTERNETSETUP".
void INTERNETSETUP(RunContext& context, QWidget* owner, const QString& rights);

} // namespace edk::admin
