// PLISTE_WND: the dialog "Prüfling-Druck-Liste" that chooses the candidates, their order and the
// data blocks of the candidate list and starts its print run (Prueflingsliste). The window closes
// after every run. While a run is active "Ende", Esc and the close box only ask it to stop; the
// window closes when the run has returned.
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/printing/Prueflingsliste.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui
{
class PListe_wnd;
}

namespace edk::printing
{

class PLISTE_WND : public QDialog
{
    Q_OBJECT
  public:
    PLISTE_WND(edk::RunContext& context, QWidget* owner);
    ~PLISTE_WND() override;

    bool SETUP();
    void HOLEDATEN(const QString& period);
    void PSHMARK();
    void PSHDRUCK();
    void PSHCANCEL();

    PListeAuftrag auftrag() const;
    const PListeErgebnis& letzterLauf() const { return last_; }
    std::function<void(int)> nachEreignissen;
    // The cancel request of the window's run.
    const CancelToken& abbruch() const { return abbruch_; }

  protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QString zeitraum() const;
    void zaehlen();

    edk::RunContext& context_;

    std::unique_ptr<Ui::PListe_wnd> ui_;
    bool running_ = false;
    CancelToken abbruch_;
    PListeErgebnis last_;
};

// The main window's PLISTE: right check against `rights`, then the dialog modally.
void PLISTE(edk::RunContext& context, QWidget* owner, const QString& rights);

} // namespace edk::printing
