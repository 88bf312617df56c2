// BUE_WND, "xHandwerk-Export-Schnittstelle": the user chooses period, part, an optional group,
// the examination day and place and the export folder; the window counts the candidates and
// starts the result export (XHW_Export). While the run is active the inputs, the date pickers and
// the folder buttons are locked, so the candidate list cannot change under the run; Esc and the
// close box then request the stop instead of closing.
#pragma once

#include "examdesk/xhandwerk/XHW_Export.h"

#include <QDialog>
#include <memory>
#include <vector>

namespace edk
{
class RunContext;
}

namespace Ui
{
class BUE_WND;
}

namespace edk::xhw
{

class BUE_WND : public QDialog, public ExportFenster
{
    Q_OBJECT
  public:
    BUE_WND(RunContext& context, QWidget* owner);
    ~BUE_WND() override;

    // Initial values from the current period and the settings; always true.
    bool SETUP();
    void HOLEDATEN();
    bool WECHSLEGRUPPE(const QString& zeitraum, bool teil2);
    QString FOLDER(const QString& start);
    void PSHPFAD();
    void PSHEXPLORER();
    void PSHPROT();
    void PSHOK();
    void PSHCANCEL();

    // The period chosen by the controls, e.g. "2024SO".
    QString zeitraum() const;
    const std::vector<int>& ALIST() const { return ALIST_; }
    bool running() const { return LTURN_; }
    Ui::BUE_WND& form() const { return *ui_; }

    // ExportFenster
    void SETCONTROLS(bool frei) override;
    void setLaeuft(bool aktiv) override { LTURN_ = aktiv; }
    void zeigeGeschrieben(int n) override;
    void protokollVorhanden() override;
    void fokusOrt() override;
    void ereignisse() override;
    void oeffnen(const QString& file) override;
    CancelToken& abbruch() override { return abbruch_; }

    void reject() override; // Esc and the close box go to PSHCANCEL

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void datumsVorschlag();
    void captions();

    RunContext& context_;
    std::unique_ptr<Ui::BUE_WND> ui_;
    std::vector<int> ALIST_;
    Gruppenliste AGRP_;
    bool LTURN_ = false;
    QString CPDATEI_;
    QString CDATEI_;
    bool laden_ = false; // SETUP sets controls: their signals do nothing meanwhile
    bool schliessenNachLauf_ = false;
    CancelToken abbruch_;
};

// BUEOUT: opens the export window modally with `owner` (the main window or the chooser).
void BUEOUT(RunContext& context, QWidget* owner);

} // namespace edk::xhw
