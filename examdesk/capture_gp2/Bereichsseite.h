// One area tab page of the Teil-2 capture window, without widgets: the area definition of the
// period and regulation, the points of three examiners per sub-area row and in the extra row
// (the Fachgespräch on area 1, the oral supplementary examination on areas 2-4), the live
// computation (grading's RECHNEARRAY, Teil 2) with its result cells, the packing for the save,
// the input handling, the WiSo exemption of area 4, the take-over of an area kept from an earlier
// attempt and the offer of the oral supplementary examination.
//
// Controls are kept by name in a Steuerzustand as on the Teil-1 pages: points fields
// "SLE1".."SLE18", boxes "CHK1" (extra row held) and "CHK2" (WiSo exemption), the button
// "PSHSINN", result cells "TXT...", the group box "GRP1". Every text the page writes into a
// points field goes through setzeFeld(), which marks the change as typing does.
//
// A kept area (taken over from an earlier attempt) is emptied and locked before its stored
// results are shown, and never recomputes until the next candidate is loaded into it.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Seite.h"
#include "common/grading/Tabellenzugang.h"
#include "examdesk/capture/Punkteseite.h"
#include "examdesk/capture/Steuerzustand.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace edk::gp2
{

// What an area page needs of the Teil-2 capture window, beyond what a Teil-1 page needs.
class BereichsBesitzer : public SeitenBesitzer
{
  public:
    // Index 1-4: the area's required entries are complete (or the area is kept);
    // 5-7: the oral supplementary examination of area 2-4 is held.
    virtual void TABOK(bool ok, int index) = 0;
    // The regulation code the window works with ("VO2021", ...).
    virtual QString VERORDNUNG() const = 0;
    // The period selected in the window ("2024SO").
    virtual QString GETZEIT() const = 0;
    // Recomputes the pages that are not kept; `beep` sounds the tone.
    virtual void PSHRECHNE(bool beep) = 0;
    // Saves the candidate.
    virtual void PSHSAVE() = 0;
    // The grade captions of areas 2, 3 and 4 joined.
    virtual QString NOTEN() const = 0;

    // The Teil-2 weights in force in the window: the page of area 1 sets them from its
    // definition, the pages and the verdict read them.
    Teil2Wichtung wichtung;
};

// Reads the GRUPPENPARAMETER of area "1".."4" of Teil 2 for a period and a regulation; empty when
// none could be read (the reader has told the user and raised the capture's cancel token).
using Bereichsquelle = std::function<Textzeilen(const QString& area, const QString& period,
                                                const QString& regulation)>;

class Bereichsseite : public Punkteseite<Bereichsseite, 18>
{
  public:
    // `nummer` 1..4 is the area (and its default caption). `abbruch` is the capture's cancel
    // token: once raised (a definition could not be read) no page is set up until it is reset.
    Bereichsseite(RunContext& context, int nummer, BereichsBesitzer& besitzer,
                  Bereichsquelle quelle, const CancelToken& abbruch);

    int nummer() const { return nummer_; }
    QString titel() const { return titel_; }
    // What the last set-up found in the definition (the window tells it, once for all pages):
    // no weight of the area; on area 1 no Fachgespräch weight, or one outside its range (the
    // weight as number text, else empty). Without a Fachgespräch weight in range area 1 is not
    // set up.
    bool wichtungFehlt() const { return wichtungFehlt_; }
    bool fachgespraechFehlt() const { return fachgespraechFehlt_; }
    QString fachgespraechAusserhalb() const { return fachgespraechAusserhalb_; }

    // ---- structure and computation -------------------------------------------------------
    bool PRESETUP(int area, const QString& period);
    bool SETUP(int area, const QString& period);
    // Loads the candidate's stored points from field "G<area>_G" of the record.
    void UPDATE(const Satz& record);
    Bereichsseite& RECHNENEU(bool force);
    void DISPLAYARRAY();
    QString SCHREIBSATZ() const; // positions 1-71 of the area record
    QString WICHTUNG() const;    // the caption of TXT150
    // Area 1 (`bereich1` true): 42 characters, else 21 (the area's slots of GGW_G).
    QString LESEGEWSUMMEN(bool bereich1 = false) const;
    QString LESEANFORDERUNG() const; // the caption of TXT1
    QString GETWISO() const { return WICHTUNG(); }
    Textzeilen& GRUPPE() { return apr_; }

    // ---- input ---------------------------------------------------------------------------
    // A click that ticked or unticked box 1 ("geführt") or 2 (WiSo exemption).
    void BUTTONCLICK(int box, bool ticked);
    void SETCHK1(bool reset = false, int tab = 0);
    void EDITSLE1(bool editable);
    void SETSLE(int rows, bool enable = true);
    void CLEARGRP(bool enable = true);

    // ---- kept areas and the oral supplementary examination --------------------------------
    // Shows the stored results of an area kept from an earlier attempt (record: the candidate).
    void UPWHOLER(const Satz& record);
    void SETMEP(bool moeglich, const QString& regulation, int tab);
    // The text of the button "notwendige Punkte" and its box.
    QString sinnText() const;
    void PSHSINN() const;

    bool uebernommen() const { return uebernommen_; }
    // A kept area takes no values from the task-table window.
    bool seiteGesperrt() const { return uebernommen_; }

  private:
    void zelle(int nummer, double wert);
    void sperren();
    struct Grenze {
        double limit = 450;
        bool sinnlos = true;
        double noetig = 0;
    };
    Grenze grenze() const;

    int nummer_;
    BereichsBesitzer& besitzer_;
    Bereichsquelle quelle_;
    const CancelToken& abbruch_;
    QString titel_;
    QString cgruppe_;
    Textzeilen apr_;
    QString asg_[2];
    bool lmerk_ = true;
    bool uebernommen_ = false;
    bool wichtungFehlt_ = false;
    bool fachgespraechFehlt_ = false;
    QString fachgespraechAusserhalb_;
};

// The default captions of the four pages.
QString bereichsTitel(int nummer);

} // namespace edk::gp2
