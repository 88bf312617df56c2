// ESCOUT_WND, "ESCAPE-Ausgabe": copies the chamber software's result tables of the exchange
// folder to fresh "PZ" working copies (each written aside and then renamed over the copy),
// shows the examination they describe, gathers the candidates of the chosen period and part,
// compares the two, reads the piece codes and starts the export run (ESC_Export). Every control
// is closed while the run is active; Esc still asks it to stop.
#pragma once

#include "common/foundation/CancelToken.h"
#include "examdesk/escape_odav/Window_ESCPARA.h"

#include <QDialog>
#include <QStringList>
#include <memory>
#include <vector>

namespace edk
{
class RunContext;
}

namespace Ui
{
class ESCOUT_WND;
}

namespace edk::escape
{

class ESCOUT_WND : public QDialog, public EscParaBesitzer
{
    Q_OBJECT
  public:
    ESCOUT_WND(RunContext& context, QWidget* owner);
    ~ESCOUT_WND() override;

    bool SETUP();
    bool ZEIGPZPR();
    void HOLEDATEN();
    bool VERGLEICH();
    void HOLEESCPARA() override;
    bool escParaVollstaendig();
    void PSHPARA();
    void PSHPFAD();
    void PSHOK();
    void PSHPROT();
    void PSHCANCEL();
    void reject() override;

    Ui::ESCOUT_WND& form() const { return *ui_; }
    const std::vector<int>& liste() const { return ALIST_; }
    const QStringList& para1() const { return APARA1_; }
    const QStringList& para2() const { return APARA2_; }
    const QString& protokoll() const { return CDATEI_; }
    QString zeitraum() const;

  private:
    void paraMeldung();

    RunContext& context_;
    std::unique_ptr<Ui::ESCOUT_WND> ui_;
    std::vector<int> ALIST_;
    QStringList APARA1_, APARA2_;
    QString CDATEI_;
    bool laeuft_ = false;
    bool schliessen_ = false;
    CancelToken abbruch_; // the cancel request of the window's run
};

// ESCAPEOUT: the ESCAPE export window with `owner`, refused without the command's right.
void ESCAPEOUT(RunContext& context, QWidget* owner);

} // namespace edk::escape
