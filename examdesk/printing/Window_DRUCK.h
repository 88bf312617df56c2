// DRUCK_WND: the dialog "Formular-Druck" that sets up the result list of one period and part
// (one candidate handed over by a capture window, or all candidates of the period, optionally of
// one examination group) and starts its print run (Ergebnisliste). It keeps the place of the
// examination as the setting PruefOrt.
//
// While a run is active the period, part and selection controls and "Drucken" are disabled;
// "A&bbrechen", Esc and the close box then only ask the run to stop.
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/printing/Ergebnisliste.h"

#include <QDialog>
#include <QList>
#include <memory>

namespace Ui
{
class Druck_wnd;
}

namespace edk::printing
{

class DRUCK_WND : public QDialog
{
    Q_OBJECT
  public:
    DRUCK_WND(edk::RunContext& context, QWidget* owner);
    ~DRUCK_WND() override;

    // Initial state: record number 0 = opened from the menu; an empty period = the current one.
    bool SETUP(int recno = 0, const QString& period = QString(), bool teil2 = false);
    void HOLEDATEN();
    void PSHDRUCK();
    void PSHCANCEL();

    // The order the print button hands to the run, read from the controls.
    Listenauftrag auftrag() const;
    const QList<int>& liste() const { return liste_; }
    bool laeuft() const { return running_; }
    // The cancel request of the window's run.
    const CancelToken& abbruch() const { return abbruch_; }
    const Listenergebnis& letzterLauf() const { return last_; }
    // Called by the run between candidates (tests cancel through it).
    std::function<void(int)> nachEreignissen;

    Ui::Druck_wnd& form() { return *ui_; }

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QString zeitraum() const;
    void beschriften();
    void sperren(bool running);

    edk::RunContext& context_;

    std::unique_ptr<Ui::Druck_wnd> ui_;
    int recno_ = 0;
    QList<int> liste_;
    bool running_ = false;
    CancelToken abbruch_;
    Listenergebnis last_;
};

// Opens the dialog modally (the main window's DRUCKEN and the capture windows' print buttons),
// after the right check of the command.
void DRUCKEN(edk::RunContext& context, QWidget* owner, int recno = 0,
             const QString& period = QString(), bool teil2 = false);

} // namespace edk::printing
