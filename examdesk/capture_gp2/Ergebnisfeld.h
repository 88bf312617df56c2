// The result panel "Prüfung nach Verordnung" of the Teil-2 capture window, without widgets: one
// row per area from the page's result, the block of areas 2-4 ("Summe B2"), the total of area 1
// and the block, the credited Teil-2 points (TXT7) and the total of both parts (TXT28) with the
// colours that mark failing grades, the offer of the oral supplementary examination to the pages
// of areas 2-4, and the pass flag kept for the save.
//
// Cells by name (captions in the window's Steuerzustand):
//   area n row (1-4): "Punkte" TXT13+n, "max." TXT29+n, "bew.%" TXTn, "NB%" TXT39+n,
//                     "Note" TXT7+n, "X" TXT19+n
//   "Summe B2": TXT18, TXT34, TXT5, TXT44, TXT12     "bew.A1+B2": TXT19, TXT35, TXT6, TXT45, TXT13
//   TXT7 credited Teil 2, TXT27 credited Teil 1 (the loader's), TXT28 total, TXT70 "WISO befreit",
//   TXT71 the line that says why there is no total (no result of Teil 1), button PSHWERT
//   "Ergebnis"
#pragma once

#include "common/foundation/RunContext.h"
#include "common/grading/Ergebnis.h"
#include "examdesk/capture/Steuerzustand.h"

#include <QString>
#include <array>

class QWidget;

namespace edk::gp2
{

// What the panel needs of the area pages.
class BereichsZugang
{
  public:
    virtual ~BereichsZugang() = default;
    // SETMEP of the page of area 2-4.
    virtual void SETMEP(int area, bool moeglich, const QString& regulation, int tab) = 0;
    // SETCHK1(true, tab) of the page of area 2-4: the oral examination box unticked and locked.
    virtual void SETCHK1(int area, int tab) = 0;
    // Area 1's sub-area rows and Fachgespräch hold every required entry, as they stand now.
    virtual bool bereich1Vollstaendig() const = 0;
    // The Teil-2 weights in force in the window.
    virtual Teil2Wichtung wichtungen() const = 0;
};

// The eleven values of the verdict from the panel's area rows (grades TXT8-TXT11, points
// TXT14-TXT17, maxima TXT30-TXT33) and the Teil-1 credit TXT27, through the one mapping the
// result list and the result matrix use too (ergebniswerteDesVersuchs); the Teil-2 credit it
// forms is the panel's TXT7. The WiSo exemption is read from the panel ("x" in TXT17).
Ergebniswerte ergebniswerte(const Steuerzustand& z);
// The options of the verdict with the exemption state and the Kundenauftrag weight in force.
ErgebnisOptionen ergebnisOptionen(const RunContext& context, const Teil2Wichtung& wichtung,
                                  bool lwiso, bool quiet);

class Ergebnisfeld
{
  public:
    Ergebnisfeld(RunContext& context, Steuerzustand& z, BereichsZugang& bereiche)
        : context_(context), z_(z), bereiche_(bereiche)
    {
    }

    // A page reports its result: `cPunkte` on the 300 scale, `cProzent` the same in percent.
    void UPDATE(const QString& cPunkte, const QString& cProzent, int nBereich, double nGewicht);
    // The verdict box of the button "Ergebnis".
    void PSHWERT(QWidget* owner);
    // The grade captions of areas 2, 3, 4 joined.
    QString NOTEN() const;

    // Window state the panel reads and keeps.
    std::array<bool, 7> tabok{}; // _ATABOK, index 1-7 at [0]..[6]
    bool lwiso = false;          // _LWISO
    QString cneu;                // _CNEU, the record's regulation
    bool lok = false;            // _LOK
    // The record holds a result of Teil 1 (teil1Ergebnis): without it nothing is passed, the
    // panel shows no total and TXT71 says why. Set through setzeTeil1Ergebnis.
    bool teil1Ergebnis = true;
    void setzeTeil1Ergebnis(bool ergebnis);
    bool lclear = false; // _LCLEAR
    QString cocc = QStringLiteral("000");
    // A "No" to clearing the held oral examinations holds until the next candidate.
    bool muendlichBehalten = false;

    // What a load and an emptied window start from.
    void zuruecksetzen();

  private:
    QString t(int n) const { return z_.text(QStringLiteral("TXT%1").arg(n)); }
    void setze(int n, const QString& text) { z_.setText(QStringLiteral("TXT%1").arg(n), text); }
    void farbe(int n, Pinsel p) { z_.setPinsel(QStringLiteral("TXT%1").arg(n), p); }
    double wert(int n) const;
    void muendlich();
    bool bereich1UnterHaelfte() const;

    RunContext& context_;
    Steuerzustand& z_;
    BereichsZugang& bereiche_;
};

} // namespace edk::gp2
