// STAT_WND: the dialog "Statistik-Fenster (Berichts-Bogen)" that selects the candidates of a
// period and part and prints the examination report (Berichtsbogen).
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/printing/Berichtsbogen.h"

#include <QDialog>
#include <memory>

namespace Ui
{
class Stat_wnd;
}

namespace edk::printing
{

class STAT_WND : public QDialog
{
    Q_OBJECT
  public:
    STAT_WND(edk::RunContext& context, QWidget* owner);
    ~STAT_WND() override;

    bool SETUP();
    void HOLEDATEN();
    void PSHDRUCK();
    void PSHCANCEL();
    const QList<int>& liste() const { return liste_; }
    const BerichtErgebnis& letzterLauf() const { return last_; }

  protected:
    void reject() override;

  private:
    QString zeitraum() const;

    edk::RunContext& context_;

    std::unique_ptr<Ui::Stat_wnd> ui_;
    QList<int> liste_;
    BerichtErgebnis last_;
};

// The main window's STATISTIK: right check against `rights`, then the dialog modally.
void STATISTIK(edk::RunContext& context, QWidget* owner, const QString& rights);

} // namespace edk::printing
