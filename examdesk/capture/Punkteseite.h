// The points-field mechanics that the tab pages of both capture windows share: the fields
// "SLE1".."SLE<Felder>" with three examiner fields per row, marking a change as typing does,
// leaving a field (100-point test, entry-mode jump, live recomputation), the values handed back
// by the task-table window, result runs written into "TXT" cells, focus and the "+" key.
//
// `Seite` is the page class (CRTP): it provides RECHNENEU(bool) and may hide seiteGesperrt() to
// refuse values from outside while it shows results it does not compute itself. The last row
// whose P1 field jumps is the one starting at Felder - 2.
#pragma once

#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/UnsavedInput.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/grading/Seite.h"
#include "common/grading/Zahl.h"
#include "examdesk/capture/Punktfeldseite.h"
#include "examdesk/capture/Steuerzustand.h"
#include "examdesk/shell/Merkwerte.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace edk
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
    // What the capture windows remember for each other: the points text left last and the
    // live recomputation switch.
    virtual shell::Merkwerte& merkwerte() = 0;
    // The capture window's unsaved input, which typing into a page marks.
    virtual UnsavedInput& eingabe() = 0;
};

template <class Seite, int Felder> class Punkteseite : public Punktfelder
{
  public:
    Steuerzustand& z() override { return z_; }
    const Steuerzustand& z() const { return z_; }

    // A text written by the program into points field n, marked as a change.
    void setzeFeld(int n, const QString& text)
    {
        z_.setText(feld(n), text);
        EDITCHANGE();
    }
    // The user typed: the widget holds `text` already.
    void getippt(int n, const QString& text) override
    {
        z_.vonAnsichtText(feld(n), text);
        EDITCHANGE();
    }
    void EDITCHANGE();
    void feldBetreten(int n) override
    {
        ccontrol_ = feld(n);
        z_.vonAnsichtFokus(ccontrol_);
    }
    void feldVerlassen(int n) override;
    Seite& ERFSPRUNG(int n);
    // The values of a task table for the row starting at `fieldName`. False when one of them
    // is over 100 points: the box of typed points is shown and the row keeps what it held.
    bool SLEUPDATE(const QString& fieldName, const QStringList& values);
    Seite& SETCONTROL(int first, int last, int firstIndex, const QString& prefix);
    void SETFOC() { z_.setFokus(feld(1)); }
    Seite& SETTABFOCUS()
    {
        if (!ccontrol_.isEmpty())
            z_.setFokus(ccontrol_);
        return selbst();
    }
    // A fresh computation from what the fields hold (before a save stores the results).
    void frischRechnen()
    {
        for (int n = 1; n <= Felder; ++n)
            eintrag(n) = z_.text(feld(n));
        const UnsavedInput::ForComputation rechnen(eingabe());
        selbst().RECHNENEU(true);
    }
    // Before a save: a points field over 100 (handed over or loaded) is refused as a typed one
    // is, with its box; the field gets the focus and nothing may be stored. True when refused.
    bool ueber100Abgelehnt()
    {
        for (int n = 1; n <= Felder; ++n) {
            if (MAXCONTROL(context_, z_.text(feld(n)))) {
                z_.setFokus(feld(n));
                return true;
            }
        }
        return false;
    }
    // Rows (1-based, three fields each) in which some examiners gave points and others none:
    // a missing value would count as 0. Rows not in use and unticked rows are empty.
    std::vector<int> unvollstaendigeZeilen() const
    {
        std::vector<int> out;
        for (int r = 1; r <= Felder / 3; ++r) {
            int gefuellt = 0;
            for (int n = 3 * r - 2; n <= 3 * r; ++n)
                if (!z_.text(feld(n)).trimmed().isEmpty())
                    ++gefuellt;
            if (gefuellt > 0 && gefuellt < 3)
                out.push_back(r);
        }
        return out;
    }
    // The "+" key in field n: the text of the field left last, trimmed.
    void plus(int n) override { setzeFeld(n, merkwerte().LETZTER_WERT.trimmed()); }

    const Gruppenpunkte& eingaben() const { return ain_; }
    const Seitenergebnis& ergebnis() const { return aout_; }
    bool geaendert() const { return lchange_; }
    QString letzterFokus() const { return ccontrol_; }
    // Value of the caption of TXT1: the sub-area rows in use.
    int zeilen() const { return static_cast<int>(toDouble(z_.text(QStringLiteral("TXT1")))); }

    static QString feld(int n) { return QStringLiteral("SLE%1").arg(n); }

  protected:
    Punkteseite(RunContext& context, SeitenBesitzer& besitzer)
        : context_(context), basisBesitzer_(besitzer)
    {
    }

    bool seiteGesperrt() const { return false; }
    shell::Merkwerte& merkwerte() { return basisBesitzer_.merkwerte(); }
    UnsavedInput& eingabe() { return basisBesitzer_.eingabe(); }
    QString& eintrag(int n) { return ain_.punkte[static_cast<size_t>(n - 1)]; }
    void feldZustand(int n, bool editable)
    {
        z_.setAktiv(feld(n), editable);
        z_.setPinsel(feld(n), editable ? Pinsel::Eingabe : Pinsel::Gesperrt);
    }

    RunContext& context_;
    Steuerzustand z_;
    Gruppenpunkte ain_;
    Seitenergebnis aout_;
    bool lchange_ = false;
    QString ccontrol_;

  private:
    Seite& selbst() { return static_cast<Seite&>(*this); }
    SeitenBesitzer& basisBesitzer_;
};

template <class Seite, int Felder> void Punkteseite<Seite, Felder>::EDITCHANGE()
{
    eingabe().mark();
    lchange_ = true;
    basisBesitzer_.PRUEFCHANGE();
}

template <class Seite, int Felder> void Punkteseite<Seite, Felder>::feldVerlassen(int n)
{
    if (n < 1 || n > Felder)
        return;
    const QString vorher = eintrag(n);
    merkwerte().LETZTER_WERT = z_.text(feld(n));
    // A refused value never enters the computation, not even one that runs while the box is
    // open; after the box the page computes from what the fields hold.
    if (MAXCONTROL(context_, z_.text(feld(n)))) {
        setzeFeld(n, QString());
        eintrag(n).clear();
        z_.setFokus(feld(n));
        selbst().RECHNENEU(true);
        return;
    }
    eintrag(n) = z_.text(feld(n));
    if (!z_.text(feld(n)).isEmpty() && z_.text(feld(n)) != vorher)
        ERFSPRUNG(n);
    if (merkwerte().IMMER_RECHNEN && lchange_)
        selbst().RECHNENEU(true);
}

template <class Seite, int Felder> Seite& Punkteseite<Seite, Felder>::ERFSPRUNG(int n)
{
    const QString modus = context_.settings().ErfassModus.trimmed();
    if (toDouble(modus) == 3 || (n - 1) % 3 != 0 || n < 1 || n > Felder - 2)
        return selbst();
    const QString v = eintrag(n);
    setzeFeld(n + 1, v);
    eintrag(n + 1) = v;
    if (modus == QLatin1String("2")) {
        z_.setFokus(feld(n + 2));
        return selbst();
    }
    setzeFeld(n + 2, v);
    eintrag(n + 2) = v;
    z_.setFokus(feld(3 * zeilen() > n + 2 ? n + 3 : n + 2));
    return selbst();
}

template <class Seite, int Felder>
bool Punkteseite<Seite, Felder>::SLEUPDATE(const QString& fieldName, const QStringList& values)
{
    const int start = fieldName.mid(3).toInt();
    if (start < 1 || start + 2 > Felder || selbst().seiteGesperrt())
        return true;
    for (int k = 0; k < 3 && k < values.size(); ++k)
        if (MAXCONTROL(context_, values[k]))
            return false;
    for (int i = start; i <= start + 2; ++i) {
        const int k = i - start;
        setzeFeld(i, k < values.size() ? values[k] : QString());
        eintrag(i) = z_.text(feld(i));
        basisBesitzer_.ereignisse();
    }
    // Handed-over values count like typed ones: with "immer Rechnen" the page and its window's
    // result follow at once.
    if (merkwerte().IMMER_RECHNEN)
        selbst().RECHNENEU(true);
    return true;
}

template <class Seite, int Felder>
Seite& Punkteseite<Seite, Felder>::SETCONTROL(int first, int last, int firstIndex,
                                              const QString& prefix)
{
    const QString p = prefix.toUpper();
    if (p != QLatin1String("TXT") && p != QLatin1String("SLE"))
        return selbst();
    for (int i = first; i <= last; ++i) {
        const QString t =
            NULLTRIM(Number(aout_(firstIndex + i - first)), context_.settings().DisplayNull, 2);
        if (p == QLatin1String("TXT"))
            z_.setText(QStringLiteral("TXT%1").arg(i), t);
        else
            setzeFeld(i, t);
    }
    return selbst();
}

} // namespace edk
