// ESC_WND, "Import-Schnittstelle zur ESCAPE-Software": tests the exchange folder as soon as it
// opens and after every folder choice (the twelve files, the participants' district, kind, year
// and season, the trade area), proposes the digit counts of the numbering options, and starts
// the import run (ESC_Import). "Protokoll" opens the last run's protocol.
#pragma once

#include "common/foundation/CancelToken.h"

#include <QDialog>
#include <memory>

namespace Ui
{
class ESC_WND;
}

namespace edk
{
class RunContext;
}
namespace edk::candidates
{
class Services;
}

namespace edk::escape
{

// `dienste` opens the repeat-examination dialog for the repeaters of a run (none: they are
// reported as not handled); it outlives the window.
class ESC_WND : public QDialog
{
    Q_OBJECT
  public:
    ESC_WND(RunContext& context, QWidget* owner, candidates::Services* dienste = nullptr);
    ~ESC_WND() override;

    bool SETUP();
    bool ZEIGPHLLROLL();
    void PSHPFAD();
    void PSHOK();
    void PSHPROT();
    void PSHCANCEL();
    void reject() override;

    Ui::ESC_WND& form() const { return *ui_; }
    const QString& protokoll() const { return CDATEI_; }
    bool laeuft() const { return LTURN_; }

  private:
    void chk1Geklickt(bool an);
    void startGeaendert();
    void rot(QWidget* w, bool an);

    RunContext& context_;
    std::unique_ptr<Ui::ESC_WND> ui_;
    candidates::Services* dienste_;
    bool LTURN_ = false;
    CancelToken abbruch_; // the cancel request of the window's run
    QString CDATEI_;
    bool setzt_ = false;
};

// ESCAPEIMPORT: the import window with `owner` (the main window or the interface chooser),
// shown modally when its SETUP allows; refused without the command's right.
void ESCAPEIMPORT(RunContext& context, QWidget* owner, candidates::Services& dienste);

} // namespace edk::escape
