// The examiner fields of both capture windows: the lists of the three boxes (teacher, employer,
// employee) from the examiner table, switching the boxes, the rule behind the save button, the
// check that three different examiners are named, and filling the boxes from an examiner set.
//
// Controls by name in the window's Steuerzustand: "CBEX1".."CBEX3", "SLE3" (set key), "PSHSET",
// "PSHSAVE", and the search fields "SLE1"/"SLE2".
#pragma once

#include "common/foundation/RunContext.h"
#include "common/foundation/UnsavedInput.h"
#include "common/grading/Namensschluessel.h"
#include "common/tables/Prueferset.h"
#include "examdesk/capture/Steuerzustand.h"

#include <QStringList>
#include <array>
#include <functional>

class QLineEdit;
class QWidget;

namespace edk
{

// What the family needs of its capture window.
class PrueferFenster
{
  public:
    virtual ~PrueferFenster() = default;
    virtual Steuerzustand& steuer() = 0;
    virtual bool ladelauf() const = 0;                  // a load is running (LTURN_)
    virtual int geladenerSatz() const = 0;              // NRECNO_, 0 = none
    virtual bool testkandidat() const { return false; } // Teil 2: the unsaved test candidate
    virtual bool teil2() const { return false; }
    virtual void setzeLset(bool on) = 0;
    // Opens the list of examiner sets (modal); a pick comes back through UPDATESET.
    virtual void setListe() = 0;
    virtual QWidget* boxBesitzer() const { return nullptr; }
    // The user's capture right, checked when an examiner is to be added to PRUEFER; a missing
    // right has been told. True when the user may capture.
    virtual bool erfassenErlaubt() = 0;
    // The window's unsaved input, which examiners taken over mark.
    virtual UnsavedInput& eingabe() = 0;
};

// The three lists from PRUEFER in the order of its name index, deleted records skipped; an
// examiner of another group than "1", "2", "3" goes into all three. Empty lists when the table
// cannot be opened or read through that index (a box names the index file then).
std::array<QStringList, 3> prueferListen(RunContext& context);

// Wires the examiner-set key field (SLE3) of a capture window: typed letters become capitals, a
// typed "?" is taken out again and opens the list of sets. `geaendert` gets each key as it now
// stands (the window's EDITCHANGE of SLE3), `liste` runs after a "?".
void prueferSetFeld(QLineEdit* feld, std::function<void(const QString& key)> geaendert,
                    std::function<void()> liste);

class Prueferfamilie
{
  public:
    Prueferfamilie(RunContext& context, PrueferFenster& fenster) : context_(context), f_(fenster) {}

    void LADEPRUEFER();
    // After a save: offers each examiner of the boxes that the examiner table does not know
    // yet for adoption (with the capture right) and reloads the boxes' lists when one was added.
    void PRUEFERUEBERNEHMEN();
    void SETCB(bool enable);
    void PRUEFCHANGE();
    // The text of examiner box `box` ("CBEX1".."CBEX3") as the view now shows it. A box reports
    // its text also when it only completes it on leaving the focus: a text the window holds
    // already is no change. A changed one is taken, marks unsaved input and runs PRUEFCHANGE.
    void boxGeaendert(const QString& box, const QString& text);
    // True when the entries are NOT acceptable (after the boxes "Prüfer").
    bool PRUEFCBEX();
    void PSHSET(bool liste = false);
    void UPDATESET(const tables::SetPruefer& set);
    // The load of a candidate: its three stored examiners into the boxes, the set key emptied
    // and open, the hint "Prüfer auswählen/eingeben" (TXT301) shown while one is missing.
    void ZEIGEPRUEFER(const std::array<QString, 3>& namen);

  private:
    RunContext& context_;
    PrueferFenster& f_;
};

} // namespace edk
