// DRUCK_WND, the one window of certdesk: a modal dialog in which the user chooses period, part,
// candidates, form kind and print options, starts the print run, edits the templates and ends
// the program. Its modal loop is the program's message loop.
//
// The window is a view: the candidate rows come from Kandidatenliste, the value lists from
// Formularwerte, the end from Druck_Ende. The print run (Druckausgabe), the template window
// (Window_VORLAGEN), the about box and the place field's setting (Funktionen_Druck) are reached
// through the slots below, which the window fills with them; a test may put a stand-in in their
// place, and a slot left empty keeps its button disabled.
//
// The window is the run's DruckFenster: the run reads ALIST_ (rows in the order shown), the
// controls, the chosen period (zeitraum()) and part, and writes LGP_, LBESTANDEN_, LTURN_ and
// OWORD_. While LTURN_ is true the handlers that reload or reorder the list do nothing and their
// controls are disabled, so the rows and the table the run reads stay as they are until it ends.
#pragma once

#include "certdesk/Druck_Ende.h"
#include "certdesk/Druckausgabe.h"
#include "certdesk/Formularwerte.h"
#include "certdesk/Kandidatenliste.h"
#include "common/foundation/help/HelpKey.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;

namespace Ui
{
class CERTDESK_DRUCK_WND;
}

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

class Context;

class DRUCK_WND : public QDialog, public DruckFenster
{
    Q_OBJECT
  public:
    // `kontext` (not owned) must outlive the window.
    explicit DRUCK_WND(Context& kontext, QWidget* owner = nullptr);
    ~DRUCK_WND() override;

    // ---- slots to the print-run side (empty: the button stays disabled) ----------------------
    // FORMULARDRUCK: the whole print run over this window's state (certdesk::FORMULARDRUCK).
    std::function<void(DRUCK_WND&)> FORMULARDRUCK;
    // PSHFORM: the template window VORL_WND, given the state of "Winword .DOCX".
    std::function<void(DRUCK_WND&)> PSHFORM;
    // HELPABOUT: certdesk's about box, modeless, owned by this window.
    std::function<void(DRUCK_WND&)> HELPABOUT;
    // EDITFOCUSCHANGE: the place field lost the focus (PRUEFORT_VERLASSEN).
    std::function<void(DRUCK_WND&)> EDITFOCUSCHANGE;
    // Starts examdesk at the end (the real starter unless a test records it).
    Programmstarter starter = programmStarten;
    // F1 in every window of certdesk and its help window (made by POSTINIT).
    edk::HelpKey* hilfe() const { return hilfe_.get(); }
    // Re-reads the slots' presence into the buttons' enable state.
    void slotsGeaendert();

    // ---- the window's operations ---------------------------------------------------------------
    bool SETUP();
    // Help on (F1 opens the help window at the focused control's topic), the note on
    // the forms, the window on top.
    void POSTINIT();
    bool WECHSLEGRUPPE(const QString& zeitraum, bool teil2);
    // A new period or part chosen: the list anew, then the weighting check when it lists anyone.
    void periodeGewechselt();
    void CREATELISTVIEW();
    void HOLEDATEN();
    void FILLLISTVIEW(const Zeilen& zeilen);
    void LISTVIEWCOLUMNCLICK(int spalte);
    void LISTVIEWMOUSEBUTTONDOWN();
    void BUTTONCLICK(QAbstractButton* button);
    void DATETIMESELECTIONCHANGED();
    void PSHDRUCK();
    void PSHCANCEL();

    // Value lists of the record the run's table `satz` stands on, written through OWORD_. A
    // template that lacked bookmarks leaves its message in fehlmeldungen(); PSHDRUCK shows the
    // collected ones in one box after the run.
    void DRUCK_ZEUGNIS(tables::Db& satz) override;
    void DRUCK_NIEDERSCHRIFT(tables::Db& satz) override;
    std::vector<Fehlmeldung>& fehlmeldungen() { return fehlmeldungen_; }

    // The chosen period (year of DTP1 and "WI"/"SO") and part.
    QString zeitraum() const override;
    bool teil2() const;

    // ---- what the print run reads of the controls
    // ------------------------------------------------
    edk::RunContext& context() override { return context_; }
    QWidget* widget() override { return this; }
    FormularArt formularArt() const override;
    bool nurAusgewaehlte() const override;
    QString gruppenFeld() const override;
    bool teil2Angekreuzt() const override { return teil2(); }
    bool ortUndDatum() const override;
    QString ortText() const override;
    QDate pruefungsTag() const override;
    bool druckVorlage() const override;
    const Zeilen& liste() const override { return ALIST_; }
    bool zeileAusgewaehlt(int i) const override;
    int anzahlAusgewaehlt() const override;
    void fortschritt(int position, const QString& zaehler) override;
    // Hands a finished document or table to the desktop (CALLEXPLORER).
    void oeffne(const QString& file) override;
    // Collects the run's "Formulardruck" message for the box after the run.
    void formularUnvollstaendig(const QString& name) override;
    // Rows of the list whose item is selected (the selected-rows mode of the run).
    std::vector<bool> auswahl() const;

    Ui::CERTDESK_DRUCK_WND& ui() { return *ui_; }

    // ---- state shared with the print run (and LGP_, LBESTANDEN_, LTURN_, OWORD_) -------------
    Zeilen ALIST_;
    bool LNEU_ = false;

    // True once the closing sequence has ended the dialog.
    bool beendet() const { return beendet_; }

    // Esc: the same as "A&bbrechen".
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void laufSperre(bool aktiv);
    void schliessen();
    void zeigeFehlmeldungen();
    // Builds the value list of the record `db` stands on and writes it; true when a bookmark
    // was missing.
    bool fuelleFormular(tables::Db& db, bool zeugnis, QString& name);

    Context& kontext_;
    edk::RunContext& context_;
    std::unique_ptr<Ui::CERTDESK_DRUCK_WND> ui_;
    std::unique_ptr<edk::HelpKey> hilfe_;
    std::vector<Fehlmeldung> fehlmeldungen_;
    bool schliessenNachLauf_ = false;
    bool beendet_ = false;
    bool zeilenVorhanden_ = false;
};

} // namespace edk::certdesk
