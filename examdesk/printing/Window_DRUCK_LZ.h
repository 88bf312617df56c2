// DRUCKLZ_WND: the dialog "Druck Laufzettel" that prints blank routing slips. Its trade-area box
// changes the current trade area at once; every way out of the window puts back the one that
// was current when it opened.
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/shell/Merkwerte.h"

#include <QDialog>
#include <QString>
#include <memory>

namespace Ui
{
class DruckLZ_wnd;
}

namespace edk::printing
{

class DRUCKLZ_WND : public QDialog
{
    Q_OBJECT
  public:
    // `merkwerte` keeps the check box CHK6 for the next routing-sheet or task-table window.
    DRUCKLZ_WND(edk::RunContext& context, shell::Merkwerte& merkwerte, QWidget* owner);
    ~DRUCKLZ_WND() override;

    bool SETUP();
    void PSHDRUCK();
    void PSHCANCEL();

  protected:
    void reject() override;

  private:
    void beschriften();

    edk::RunContext& context_;
    shell::Merkwerte& merkwerte_;

    std::unique_ptr<Ui::DruckLZ_wnd> ui_;
    QString cberuf_;
};

// The main window's LAUFZETTEL: right check against `rights`, then the dialog modally.
void LAUFZETTEL_WND(edk::RunContext& context, shell::Merkwerte& merkwerte, QWidget* owner,
                    const QString& rights);

} // namespace edk::printing
