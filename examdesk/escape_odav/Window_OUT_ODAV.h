// OUT_ODAV_WND, "ODAV-IRIS-Export-Schnittstelle": the period (year picker and season), the part
// and an optional group choose the listed candidates; the examination day follows the period;
// the contract-number options shape the file's VTNR column. "ODAV-Export-Datei erzeugen" writes
// the ODAV result file (ODAV_Export). While a run is active every control but Esc is closed, so
// the list cannot change under it.
#pragma once

#include "common/foundation/CancelToken.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace edk
{
class RunContext;
}

namespace Ui
{
class OUT_ODAV_WND;
}

namespace edk::escape
{

class OUT_ODAV_WND : public QDialog
{
    Q_OBJECT
  public:
    OUT_ODAV_WND(RunContext& context, QWidget* owner);
    ~OUT_ODAV_WND() override;

    bool SETUP();
    void HOLEDATEN();
    void PSHOK();
    void PSHPROT();
    void PSHCANCEL();
    void reject() override;

    Ui::OUT_ODAV_WND& form() const { return *ui_; }
    const std::vector<int>& liste() const { return ALIST_; }
    const QString& protokoll() const { return CPDATEI_; }
    QString zeitraum() const;
    const CancelToken& abbruch() const { return abbruch_; }

  private:
    void pruefungstagSetzen();
    void chk2Geklickt();
    void chk5Geklickt();

    RunContext& context_;
    std::unique_ptr<Ui::OUT_ODAV_WND> ui_;
    std::vector<int> ALIST_;
    QString CPDATEI_;
    bool laeuft_ = false;
    bool closeAfterRun_ = false;
    CancelToken abbruch_; // the cancel request of the window's run
    bool setzt_ = false;
};

// ODAVOUT: the ODAV export window with `owner`, refused without the command's right.
void ODAVOUT(RunContext& context, QWidget* owner);

} // namespace edk::escape
