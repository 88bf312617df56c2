// BUE_IN_WND, "xHandwerk-Import-Schnittstelle": the user chooses a participant file in the
// exchange folder; the window checks it (a file in the announcement form first passes the XSLT
// step of the setting `JavaBAT`), shows its period, part and trade area and the participants
// found, offers the exam numbering, and starts the participant import (XHW_Import). Esc and the
// close box go to "A&bbrechen", which during a run only asks the run to stop.
#pragma once

#include "examdesk/xhandwerk/XHW_Import.h"

#include "common/foundation/dialogs/RunWindow.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui
{
class BUE_In_wnd;
}

namespace edk
{
class RunContext;
}
namespace edk::candidates
{
class Services;
}

namespace edk::xhw
{

// `dienste` opens the repeat-examination dialog for the repeaters of a run (none: they are only
// listed in the log); it outlives the window.
class BUE_IN_WND : public RunWindow, public ImportFenster
{
    Q_OBJECT
  public:
    BUE_IN_WND(RunContext& context, QWidget* owner, candidates::Services* dienste = nullptr);
    ~BUE_IN_WND() override;

    bool SETUP();
    // File choice and check; `datei` given: that file instead of the file dialog.
    void PSHDATEI(const QString& datei = {});
    void PSHVIEW();
    void PSHPROT();
    void PSHBATEDIT();
    void PSHOK();
    void PSHCANCEL() override;
    std::vector<Teilnehmer> DURCHFUEHRUNG();

    const QString& xmlText() const { return XML_STRING_; }
    const QString& protokoll() const { return CPDATEI_; }
    Ui::BUE_In_wnd& form() const { return *ui_; }
    // The time limit of the XSLT step (ten seconds; tests shorten it).
    int xsltZeitlimitMs = 10000;

    // ImportFenster
    void SETCONTROLS(bool frei) override;
    void setLaeuft(bool aktiv) override { laeuft_ = aktiv; }
    void zaehler(int uebergangen, int neu, int ueberschrieben) override;
    void speicher() override;
    void ereignisse() override;
    void okFreigeben() override;
    std::vector<Teilnehmer> durchfuehrung() override { return DURCHFUEHRUNG(); }
    Nummerierung nummerierung() override;
    int wiederholerDialog(const Wiederholer& w) override;
    void nachLauf() override;
    void protokollZeigen(const QString& datei) override;
    CancelToken& abbruch() override { return abbruch_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void oeffnen(const QString& file);
    void sle4Sperren();
    void nummerStartGeaendert();

    std::unique_ptr<Ui::BUE_In_wnd> ui_;
    candidates::Services* dienste_;
    QString XML_STRING_;
    QString CPDATEI_;
    bool setzt_ = false; // the window itself changes SLE1
};

// BUEIMPORT: opens the import window modally with `owner` (the main window or the chooser).
void BUEIMPORT(RunContext& context, QWidget* owner, candidates::Services& dienste);

} // namespace edk::xhw
