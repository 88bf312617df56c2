// The Teil-1 capture window without widgets: its controls' state, its five group pages, the
// summary panel, the period choice, the commands (search and load, save, empty, compute, year,
// print, note, entry mode, close) and the call-backs other windows send. ERFGP1_WND shows this
// model; the Teil-2 window reuses the pages' mechanics, the examiner family and the save order.
//
// Controls by name as on the form ("SLE1", "PSHSAVE", "TXT300", ...); the window's caption is
// the pseudo control "FENSTERTITEL", the year picker "DTP2" (its text is the year; its range
// "DTP2BEREICH" reads "first-last"), the tab
// markers "TABBILD1".."TABBILD5" (text "1" green, "2" red).
//
// Windows that other parts of the program build (candidate pick list, examiner sets, note
// window, entry-mode dialog, task tables, print dialog) are reached through the functions of
// Gp1Services, which the window hands in; an empty function does nothing.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/foundation/dialogs/AUSWAHL_WND.h"
#include "common/grading/Tabellenzugang.h"
#include "common/tables/Satzstand.h"
#include "examdesk/capture/Erfassungshinweise.h"
#include "examdesk/capture/Kandidatensuche.h"
#include "examdesk/capture/Prueferfamilie.h"
#include "examdesk/capture/Steuerzustand.h"
#include "examdesk/capture_gp1/Gruppenseite.h"

#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <memory>

class QWidget;

namespace tables
{
class Satzschreiber;
} // namespace tables

namespace edk::gp1
{

struct Gp1Services {
    // Group definition of a page; default: HOLEGRUPPE on the period's weighting table.
    Gruppenquelle gruppenquelle;
    // The period's weighting table is usable (PRUEFGRUPPE); default: the real check.
    std::function<bool(const QString& period)> pruefgruppe;
    // The candidate window in pick mode for Teil 1 of `period` (modal); a pick calls back
    // UPDATEZEIT, UPDATESLE2 and SUCHRECNO.
    std::function<void(const QString& period)> suchFenster;
    // The list selection; returns the chosen record number (the last row's when closed).
    std::function<QString(const QList<AuswahlSpalte>&, const QList<QStringList>&,
                          const QString& hint)>
        auswahl;
    std::function<void()> setListe;                                // examiner sets
    std::function<void(int recno)> notiz;                          // the note window
    std::function<void()> erfassmodus;                             // the entry-mode dialog
    std::function<void(int recno, const QString& period)> drucken; // the shell's DRUCKEN
    std::function<void(const QString& caption, const QString& text)> hinweis; // save notice
    std::function<void(bool registered)> anmelden; // REGISTERCHILD / UNREGISTERCHILD
    std::function<void(bool released)> menue;      // HAUPTMENUE
    std::function<void()> schliessen;              // closes the window
    std::function<void()> ereignisse;              // pending window events
    // The name key of a candidate's task-table files (name and AVNR); empty: no task tables are
    // counted.
    std::function<QString(const QString& name, const QString& avnr)> tabellenSchluessel;
    QWidget* besitzer = nullptr; // owner of boxes and locks
    // What the capture windows remember for each other (the points text left last, the live
    // recomputation switch); null: this window keeps its own.
    shell::Merkwerte* merkwerte = nullptr;
};

class ErfassungGP1 : public SeitenBesitzer, public PrueferFenster
{
  public:
    explicit ErfassungGP1(RunContext& context, Gp1Services dienste = {});
    ~ErfassungGP1() override;

    Steuerzustand& z() { return z_; }
    Gruppenseite& seite(int n) { return *seiten_[static_cast<size_t>(n - 1)]; }
    Prueferfamilie& pruefer() { return pruefer_; }
    Gp1Services& dienste() { return d_; }

    // ---- window -----------------------------------------------------------------------------
    bool SETUP(const QString& period = QString());
    bool PSHCANCEL(); // true when the window closed
    void PSHCLEAR(bool keepSearch = false);
    void CLEARALL(bool enable = true, bool keepSearch = false);
    void PSHRECHNE();
    void PSHJAHR();
    void PSHDRUCK();
    void PSHNOTIZ();
    void PSHERFMODUS();
    void UPDATEERFMODUS();
    QString UPDATEZEIT(const QString& period);
    void MACHROT(int n);
    void DISPLAYTEXT(int group, const QString& text) override;
    void TABSELECT(int page);
    // Keyboard: Esc and Enter of the window.
    void taste_Esc() { PSHCANCEL(); }
    void taste_Enter();
    // The user typed in SLE1, SLE2, SLE3 or CBEX1..3 (the widget holds `text`).
    void EDITCHANGE(const QString& control, const QString& text);
    // "immer Rechnen" clicked, season box clicked, a new year chosen.
    void immerRechnenGeklickt(bool ticked);
    void saisonGeklickt(bool winter);
    void jahrGewaehlt(int year);
    QString gewaehlterZeitraum() const;

    // Accessors.
    int SATZNUMMER() const { return nrecno_; }
    int HOLSATZ() const { return nrecno_; }
    QString FENSTER() const { return QStringLiteral("GP1"); }
    QStringList PRUEFUNG() const;
    QString ZEITRAUM() const;
    int ausgewaehlteSeite() const { return tab_; }
    int jahrMin() const { return jahrMin_; }
    int jahrMax() const { return jahrMax_; }

    // ---- search and load --------------------------------------------------------------------
    void PSHSUCH(int recno = 0);
    void SUCHRECNO(const QString& recno);
    void UPDATESLE2(const QString& text);

    // ---- save -------------------------------------------------------------------------------
    // `reload` false: a save asked for before another candidate is chosen stores without
    // loading the candidate again. True when the record was written.
    bool PSHSAVE(bool reload = true);
    // After a save: the box that names the groups without points when Teil 1 has no result.
    void ohneErgebnisMelden();

    // ---- SeitenBesitzer --------------------------------------------------------------------
    void UPDATE(const QString& cPunkte, const QString& cProzent, int nGruppe,
                double nGewicht) override;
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

    // ---- PrueferFenster --------------------------------------------------------------------
    Steuerzustand& steuer() override { return z_; }
    bool ladelauf() const override { return lturn_; }
    int geladenerSatz() const override { return nrecno_; }
    void setzeLset(bool on) override { lset_ = on; }
    void setListe() override;
    QWidget* boxBesitzer() const override { return d_.besitzer; }
    bool erfassenErlaubt() override;

    bool PRUEFCBEX() { return pruefer_.PRUEFCBEX(); }
    void PSHSET(bool liste = false) { pruefer_.PSHSET(liste); }
    void UPDATESET(const tables::SetPruefer& set) { pruefer_.UPDATESET(set); }

    bool ladeKlar() const { return lclear_; }
    int wahl() const { return nwahl_; }

  private:
    // Sets up pages `from` to 5; `wichtungMelden` false: a missing weighting is not reported
    // (the group check before has reported the group file it comes from).
    void seitenEinrichten(const QString& period, int from, bool wichtungMelden = true);
    // One box for all pages whose group weight the period's definition lacks: which groups,
    // and where the weighting is set.
    void fehlendeWichtungMelden(const QString& period);
    bool einrichten(const QString& period);
    void zeitraumAnzeigen(const QString& period);
    void saisonText();
    int aufgabentabellen(const QString& jahr, const QString& name) const;
    void schreibeSatz(tables::Db& db, tables::Satzschreiber& w);
    // The fields of the loaded record that a save compares under the lock: what the window
    // shows and computes from, and its identity.
    static tables::Satzstand ladestand(tables::Db& db);

    RunContext& context_;
    Gp1Services d_;
    shell::Merkwerte eigeneMerkwerte_;
    UnsavedInput eingabe_;
    // Raised when a group definition could not be read; reset for each set-up and search.
    CancelToken abbruch_;
    Steuerzustand z_;
    std::array<std::unique_ptr<Gruppenseite>, 5> seiten_;
    Prueferfamilie pruefer_;
    int nrecno_ = 0;
    tables::Satzstand geladen_; // the record `nrecno_` as loaded (or last saved here)
    int nrecnosuch_ = 0;
    int nwahl_ = 0;
    bool lset_ = false;
    bool lclear_ = true;
    bool lturn_ = false;
    QString cavnr_;
    Suchkopf kopf_; // name and number of the candidate on display
    int tab_ = 1;
    int jahr_ = 0;
    int jahrMin_ = 0;
    int jahrMax_ = 0;
};

} // namespace edk::gp1
