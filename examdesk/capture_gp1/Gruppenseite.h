// One group tab page of the Teil-1 capture window, without widgets: the group definition of the
// period, the points of three examiners per sub-area row and per talk-phase row, the live
// computation (grading's RECHNEARRAY) with its result cells, the packing for the save and the
// input handling (leaving a field, the 100-point test, the focus jumps of the entry modes, the
// "geführt" boxes, emptying, values from the task-table window).
//
// Controls are kept by name in a Steuerzustand: points fields "SLE1".."SLE21", boxes "CHK1",
// "CHK2", result cells "TXT..." and the group box "GRP1". Every text the page writes into a
// points field goes through setzeFeld(), which also applies what a changed field means
// (EDITCHANGE: unsaved input, changed since the last computation, the owner's save button),
// whether the text differs or not; the loader relies on that marking.
//
// The Teil-2 area pages follow the same mechanics with 18 fields and one extra row.
#pragma once

#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Seite.h"
#include "common/grading/Tabellenzugang.h"
#include "examdesk/capture/Punkteseite.h"
#include "examdesk/capture/Steuerzustand.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace edk::gp1
{

// Reads the GRUPPENPARAMETER of a group ("1".."5") of Teil 1 for a period; empty when none
// could be read (the reader has told the user and raised the capture's cancel token).
using Gruppenquelle = std::function<Textzeilen(const QString& group, const QString& period)>;

class Gruppenseite : public Punkteseite<Gruppenseite, 21>
{
  public:
    // `nummer` 1..5 is the page (and its default caption "Planung".."Übergabe").
    Gruppenseite(RunContext& context, int nummer, SeitenBesitzer& besitzer, Gruppenquelle quelle);

    int nummer() const { return nummer_; }
    QString titel() const { return titel_; }

    // ---- structure and computation -------------------------------------------------------
    bool PRESETUP(int group, const QString& period);
    bool SETUP(int group, const QString& period);
    // Loads the candidate's stored points from field "G<group>" of the record.
    void UPDATE(const Satz& record);
    Gruppenseite& RECHNENEU(bool force);
    void DISPLAYARRAY();
    QString SCHREIBSATZ() const;     // positions 1-71 of the group record
    QString LESEGEWSUMMEN() const;   // the group's 21 characters of GGW
    QString LESEANFORDERUNG() const; // the caption of TXT1
    Textzeilen& GRUPPE() { return apr_; }
    // The last set-up found no weight of the group in the definition (the window tells it).
    bool wichtungFehlt() const { return wichtungFehlt_; }

    // ---- input ---------------------------------------------------------------------------
    // A click that ticked (or unticked) box 1 or 2.
    void BUTTONCLICK(int box, bool ticked);
    void SETCHK1();
    void SETCHK2();
    void EDITSLE1(bool editable);
    void EDITSLE2(bool editable);
    void SETSLE(int rows, bool enable = true);
    void CLEARGRP(bool enable = true);

  private:
    void gespraechsphase(int box);
    void zelle(int nummer, double wert);

    int nummer_;
    SeitenBesitzer& besitzer_;
    Gruppenquelle quelle_;
    QString titel_;
    QString cgruppe_;
    Textzeilen apr_;
    QString asg_[2];
    bool lmerk_ = true;
    bool wichtungFehlt_ = false;
};

// The default captions of the five pages.
QString seitenTitel(int nummer);

} // namespace edk::gp1
