// One group tab page of the part-1 capture window, without widgets: the group definition of the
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
// The part-2 area pages follow the same mechanics with 18 fields and one extra row.
#pragma once

#include "common/grading/Gruppe.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Seite.h"
#include "common/grading/Tabellenzugang.h"
#include "examdesk/capture_gp1/Steuerzustand.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace edk::gp1
{

// What a page needs of its capture window.
class SeitenBesitzer
{
  public:
    virtual ~SeitenBesitzer() = default;
    // The group's title into the summary panel's row label.
    virtual void DISPLAYTEXT(int group, const QString& text) = 0;
    // The summary row of the group from the page's result (Summary panel).
    virtual void UPDATE(const QString& cPunkte, const QString& cProzent, int nGruppe,
                        double nGewicht) = 0;
    virtual void ENABLERECHNE() = 0;
    // The save button after a changed points field.
    virtual void PRUEFCHANGE() = 0;
    // Marker beside the page's tab: 1 green (stored points complete), 2 red.
    virtual void SETTABIMAGE(int page, int image) = 0;
    // Lets pending window events run.
    virtual void ereignisse() {}
};

// Reads the GRUPPENPARAMETER of a group ("1".."5") of part 1 for a period; empty when none
// could be read (the reader has told the user and set the cancel flag).
using Gruppenquelle = std::function<Textzeilen(const QString& group, const QString& period)>;

class Gruppenseite
{
  public:
    // `nummer` 1..5 is the page (and its default caption "Planung".."Übergabe").
    Gruppenseite(int nummer, SeitenBesitzer& besitzer, Gruppenquelle quelle);

    Steuerzustand& z() { return z_; }
    const Steuerzustand& z() const { return z_; }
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

    // ---- input ---------------------------------------------------------------------------
    // A text written by the program into points field n (1..21), marked as a change.
    void setzeFeld(int n, const QString& text);
    // The user typed: the widget holds `text` already.
    void getippt(int n, const QString& text);
    void EDITCHANGE();
    void feldBetreten(int n);
    void feldVerlassen(int n);
    Gruppenseite& ERFSPRUNG(int n);
    // A click that ticked (or unticked) box 1 or 2.
    void BUTTONCLICK(int box, bool ticked);
    void SETCHK1();
    void SETCHK2();
    void EDITSLE1(bool editable);
    void EDITSLE2(bool editable);
    void SETSLE(int rows, bool enable = true);
    void CLEARGRP(bool enable = true);
    void SLEUPDATE(const QString& fieldName, const QStringList& values);
    Gruppenseite& SETCONTROL(int first, int last, int firstIndex, const QString& prefix);
    void SETFOC();
    Gruppenseite& SETTABFOCUS();
    // The "+" key in field n: the text of the field left last, trimmed.
    void plus(int n);

    const Gruppenpunkte& eingaben() const { return ain_; }
    const Seitenergebnis& ergebnis() const { return aout_; }
    bool geaendert() const { return lchange_; }
    QString letzterFokus() const { return ccontrol_; }
    // Value of the caption of TXT1: the sub-area rows in use.
    int zeilen() const;

    static QString feld(int n) { return QStringLiteral("SLE%1").arg(n); }

  private:
    QString& eintrag(int n) { return ain_.punkte[static_cast<size_t>(n - 1)]; }
    void feldZustand(int n, bool editable);
    void gespraechsphase(int box);
    void zelle(int nummer, double wert);

    int nummer_;
    SeitenBesitzer& besitzer_;
    Gruppenquelle quelle_;
    Steuerzustand z_;
    QString titel_;
    QString cgruppe_;
    Textzeilen apr_;
    QString asg_[2];
    Gruppenpunkte ain_;
    Seitenergebnis aout_;
    bool lchange_ = false;
    bool lmerk_ = true;
    QString ccontrol_;
};

// The default captions of the five pages.
QString seitenTitel(int nummer);

} // namespace edk::gp1
