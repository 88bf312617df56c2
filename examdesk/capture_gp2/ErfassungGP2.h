// The Teil-2 capture window without widgets: its controls' state, the four area pages, the result
// panel, the examiner boxes, loading a candidate by record number (the pick of the candidate
// window and the reload after a save), the save, the recomputation and the call-backs of the
// pages.
//
// Controls by name as on the form: "SLE1" name, "SLE2" exam number, "TXT25" record number of
// "TXT26" records, "TXT27" credited Teil-1 points, "TXT122" regulation date, "CBEX1".."CBEX3"
// with the examiner-set key "SLE3", "PSHSET" and the hint "TXT301", the status line "TXT300",
// "CHK1" "immer Rechnen", "PSHSAVE", "PSHRECHNE"; the panel's cells (Ergebnisfeld.h) with the
// part weights "TXT52" and "TXT53"; the tab markers "TABBILD1".."TABBILD4" (text "1" green, "2"
// red) and the area labels "BEREICH1".."BEREICH4".
#pragma once

#include "common/tables/Satzstand.h"
#include "examdesk/capture/Erfassungshinweise.h"
#include "examdesk/capture/Kandidatensuche.h"
#include "examdesk/capture/Prueferfamilie.h"
#include "examdesk/capture/Steuerzustand.h"
#include "examdesk/capture_gp2/Bereichsseite.h"
#include "examdesk/capture_gp2/Ergebnisfeld.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace edk::gp2
{

struct Gp2Services {
    // Area definitions; default: the period's weighting table.
    Bereichsquelle bereichsquelle;
    // The save notice (SPOT_WND); empty: none.
    std::function<void(const QString& caption, const QString& text)> hinweis;
    // GP1ZU_WND for the loaded record (modal); its save compares the record with `geladen` and
    // takes it again after a write. Empty: the question is not offered.
    std::function<void(tables::Satzstand& geladen)> gp1Wert;
    std::function<void()> ereignisse; // pending window events
    // The candidate window in pick mode for Teil 2 of `period` (modal); a pick calls back
    // SUCHRECNO. Empty: a search without name and number does nothing.
    std::function<void(const QString& period)> suchFenster;
    // The list of several records that match the typed name or number.
    Auswahl auswahl;
    std::function<void(int recno, const QString& period)> drucken; // the main window's print
    std::function<void(int recno)> notiz;                          // the note window
    // The entry-mode dialog (modal); empty: the button only shows the mode held.
    std::function<void()> erfassmodus;
    // The list of examiner sets (modal); a pick comes back through UPDATESET. Empty: no list.
    std::function<void()> setListe;
    // The name key of a candidate's task-table files; empty: no task tables are counted.
    std::function<QString(const QString& name, const QString& avnr)> tabellenSchluessel;
    QWidget* besitzer = nullptr; // owner of boxes and locks
    // What the capture windows remember for each other (the points text left last, the live
    // recomputation switch); null: this window keeps its own.
    shell::Merkwerte* merkwerte = nullptr;
};

class ErfassungGP2 : public BereichsBesitzer, public BereichsZugang, public PrueferFenster
{
  public:
    explicit ErfassungGP2(RunContext& context, Gp2Services dienste = {});
    ~ErfassungGP2() override;

    Steuerzustand& z() { return z_; }
    Bereichsseite& seite(int n) { return *seiten_[static_cast<size_t>(n - 1)]; }
    Ergebnisfeld& panel() { return panel_; }
    Prueferfamilie& pruefer() { return pruefer_; }

    // Sets the four pages up for `period`; false when area 1 cannot be set up.
    bool SETUP(const QString& period);
    // Search and load: the candidate of record `recno` when it is > 0, else the one typed in
    // SLE2 (number in the window's period) or SLE1 (beginning of the name), else the pick of
    // the candidate window. The unsaved-input question comes first, except for the test
    // candidate, whose values are dropped.
    void PSHSUCH(int recno = 0);
    // The user typed in the name (SLE1) or number (SLE2) field: the first character empties
    // the other one, so that the search runs on what is being typed. Typing an examiner-set key
    // (SLE3) opens "Prüfer-Set". A changed examiner box (CBEX1..3) is unsaved input.
    void EDITCHANGE(const QString& control, const QString& text);
    // Enter: takes the examiner set typed in SLE3 over; otherwise, after typing in a search
    // field, searches.
    void taste_Enter();
    // "immer Rechnen" (CHK1): a changed field recomputes its page at once only while ticked.
    void immerRechnenGeklickt(bool ticked);
    void laden(int recno) { PSHSUCH(recno); }
    // The test candidate: the loaded candidate's values to play with; nothing can be stored.
    void PSHTEST();

    // The save; true when the record was written.
    bool PSHSAVE(bool reload);
    // Empties the pages, the search, examiner-set and panel fields; `keepSearch` keeps what is
    // typed in the name and number fields.
    void CLEARALL(bool enable = true, bool keepSearch = false);
    // "Felder leeren": asks to save unsaved input (not for the test candidate), then empties
    // everything, locks the points fields and the examiner boxes and opens the search again.
    // Stops without clearing when the save stored nothing.
    void PSHCLEAR(bool keepSearch = false);
    // Empties and colours the controls named `kind` + n for n = first..last: "TXT" emptied
    // and white; "SLE"/"MLE" emptied (when `clear`) and open and yellow or locked and grey.
    void CLEARCONTROL(int first, int last, const QString& kind, bool enable = false,
                      bool clear = true);
    // "Ende": unsaved input of a loaded candidate is warned about once (the window stays open);
    // true when the window may close.
    bool PSHCANCEL();

    // Call-backs of the candidate window: a picked period sets the pages up for it; the note
    // window's save marks the note.
    void UPDATEZEIT(const QString& period);
    void MACHROT(int n);
    void PSHDRUCK();
    void PSHNOTIZ();
    // "Erfassungsmodus": the entry-mode dialog, then the mode held is shown in TXT50.
    void PSHERFMODUS();
    // The period to switch to: the year picker "DTP2" (range "DTP2BEREICH" "first-last") and
    // the season box "CHK2" (ticked = winter); "Jahr" (PSHJAHR) clears the window and sets it
    // up for the chosen period. A period that cannot be set up leaves the previous one.
    void saisonGeklickt(bool winter);
    void jahrGewaehlt(int year);
    void PSHJAHR();
    void UPDATEERFMODUS();
    // Name, number, the three examiners, the period caption and AVNR of the candidate shown.
    QStringList PRUEFUNG() const;

    int SATZNUMMER() const { return nrecno_; }
    QString FENSTER() const { return QStringLiteral("GP2"); }
    QString ZEITRAUM() const { return period_; }

    // ---- BereichsBesitzer -------------------------------------------------------------------
    void DISPLAYTEXT(int area, const QString& text) override;
    void UPDATE(const QString& cPunkte, const QString& cProzent, int nBereich,
                double nGewicht) override
    {
        panel_.UPDATE(cPunkte, cProzent, nBereich, nGewicht);
    }
    void ENABLERECHNE() override;
    void PRUEFCHANGE() override { pruefer_.PRUEFCHANGE(); }
    void SETTABIMAGE(int page, int image) override;
    void ereignisse() override;
    shell::Merkwerte& merkwerte() override
    {
        return d_.merkwerte ? *d_.merkwerte : eigeneMerkwerte_;
    }
    // The window's unsaved input (its pages and the examiner family mark it).
    UnsavedInput& eingabe() override { return eingabe_; }
    const UnsavedInput& eingabe() const { return eingabe_; }
    void TABOK(bool ok, int index) override;
    QString VERORDNUNG() const override;
    // The chosen period: the year of "DTP2" and "WI" or "SO" by "CHK2".
    QString GETZEIT() const override;
    // Recomputes the pages that are not kept; the unsaved-input flag keeps its value.
    void PSHRECHNE(bool beep) override;
    void PSHSAVE() override { PSHSAVE(true); }
    QString NOTEN() const override { return panel_.NOTEN(); }

    // ---- BereichsZugang ---------------------------------------------------------------------
    void SETMEP(int area, bool moeglich, const QString& regulation, int tab) override
    {
        seite(area).SETMEP(moeglich, regulation, tab);
    }
    void SETCHK1(int area, int tab) override { seite(area).SETCHK1(true, tab); }
    bool bereich1Vollstaendig() const override;
    Teil2Wichtung wichtungen() const override { return wichtung; }

    // ---- PrueferFenster ---------------------------------------------------------------------
    Steuerzustand& steuer() override { return z_; }
    bool ladelauf() const override { return lturn_; }
    int geladenerSatz() const override { return nrecno_; }
    bool teil2() const override { return true; }
    bool testkandidat() const override { return ltest_; }
    void setzeLset(bool on) override { lset_ = on; }
    void setListe() override
    {
        if (d_.setListe)
            d_.setListe();
    }
    QWidget* boxBesitzer() const override { return d_.besitzer; }
    bool erfassenErlaubt() override;

  private:
    class Suchlauf; // the steps of PSHSUCH
    RunContext& context_;
    Gp2Services d_;
    shell::Merkwerte eigeneMerkwerte_;
    UnsavedInput eingabe_;
    // Raised when an area definition could not be read; reset for each candidate's load.
    CancelToken abbruch_;
    Steuerzustand z_;
    Ergebnisfeld panel_{context_, z_, *this};
    Prueferfamilie pruefer_{context_, *this};
    std::array<std::unique_ptr<Bereichsseite>, 4> seiten_;
    QString period_;
    QString cneu_;
    QString cwh_;
    QString cavnr_;
    Suchkopf kopf_; // name and number of the candidate on display
    void saisonText();
    void zeitraumWaehlen(const QString& period);
    // One box for what the pages found missing or out of range in the period's definition,
    // which names it and where the weighting is set; `bereit`: area 1 could be set up.
    void wichtungMelden(const QString& period, bool bereit);

    int jahr_ = 0;
    int nrecno_ = 0;
    int nwahl_ = 0;             // search field typed last: 1 name, 2 number, 0 none
    tables::Satzstand geladen_; // the record `nrecno_` as loaded (or last saved here)
    bool lturn_ = false;
    bool ltest_ = false;
    bool lset_ = false; // SLE3 holds an examiner-set key
};

} // namespace edk::gp2
