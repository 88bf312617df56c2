// ERGEB_WND: the dialog "CSV-Ergebnis-Übergabe" that exports the results of one period and part
// as a CSV file (Ergebnis_CSV) and, when asked, hands the file to the spreadsheet program.
#pragma once

#include "common/foundation/RunContext.h"
#include "examdesk/printing/Ergebnis_CSV.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

namespace Ui
{
class Ergeb_wnd;
}

namespace edk::printing
{

class ERGEB_WND : public QDialog
{
    Q_OBJECT
  public:
    ERGEB_WND(edk::RunContext& context, QWidget* owner);
    ~ERGEB_WND() override;

    bool SETUP();
    void HOLEDATEN();
    void PSHOK();

    // Opens the finished file (default: the main window's CALLEXPLORER).
    std::function<void(QWidget*, const QString&)> oeffnen;
    // Called by the run once per record (tests cancel through it).
    std::function<void(int)> zwischen;
    const CsvErgebnis& letzterLauf() const { return last_; }
    Ui::Ergeb_wnd& form() { return *ui_; }

  protected:
    void reject() override;

  private:
    QString zeitraum() const;
    void beschriften();

    edk::RunContext& context_;

    std::unique_ptr<Ui::Ergeb_wnd> ui_;
    QList<int> liste_;
    bool running_ = false;
    CancelToken abbruch_; // the cancel request of the window's run
    CsvErgebnis last_;
};

// The main window's CSVEXPORT: right check against `rights`, then the dialog modally.
void CSVEXPORT(edk::RunContext& context, QWidget* owner, const QString& rights);

} // namespace edk::printing
