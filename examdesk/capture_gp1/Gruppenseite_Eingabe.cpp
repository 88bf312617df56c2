// Input handling of a part-1 group page: marking changes, leaving a field (100-point test, entry
// mode jumps, live recomputation), the "geführt" boxes, enabling, emptying and the values taken
// over from the task-table window.
#include "examdesk/capture_gp1/Gruppenseite.h"

#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Noten.h"
#include "common/grading/Zahl.h"
#include "platform/ui/ui.h"

namespace edk::gp1
{

void Gruppenseite::EDITCHANGE()
{
    EINGABE_GEAENDERT = true;
    lchange_ = true;
    besitzer_.PRUEFCHANGE();
}

void Gruppenseite::setzeFeld(int n, const QString& text)
{
    z_.setText(feld(n), text);
    EDITCHANGE();
}

void Gruppenseite::getippt(int n, const QString& text)
{
    z_.vonAnsichtText(feld(n), text);
    EDITCHANGE();
}

void Gruppenseite::feldBetreten(int n)
{
    ccontrol_ = feld(n);
    z_.vonAnsichtFokus(ccontrol_);
}

void Gruppenseite::feldVerlassen(int n)
{
    if (n < 1 || n > 21)
        return;
    const QString vorher = eintrag(n);
    eintrag(n) = z_.text(feld(n));
    LETZTER_WERT = eintrag(n);
    if (MAXCONTROL(eintrag(n))) {
        setzeFeld(n, QString());
        eintrag(n).clear();
        z_.setFokus(feld(n));
        return;
    }
    if (!z_.text(feld(n)).isEmpty() && z_.text(feld(n)) != vorher)
        ERFSPRUNG(n);
    if (IMMER_RECHNEN && lchange_)
        RECHNENEU(true);
}

Gruppenseite& Gruppenseite::ERFSPRUNG(int n)
{
    const QString modus = settings().ErfassModus.trimmed();
    if (toDouble(modus) == 3 || (n - 1) % 3 != 0 || n < 1 || n > 19)
        return *this;
    const QString v = eintrag(n);
    setzeFeld(n + 1, v);
    eintrag(n + 1) = v;
    if (modus == QLatin1String("2")) {
        z_.setFokus(feld(n + 2));
        return *this;
    }
    setzeFeld(n + 2, v);
    eintrag(n + 2) = v;
    z_.setFokus(feld(3 * zeilen() > n + 2 ? n + 3 : n + 2));
    return *this;
}

void Gruppenseite::BUTTONCLICK(int box, bool ticked)
{
    if (box != 1 && box != 2)
        return;
    z_.vonAnsichtHaken(QStringLiteral("CHK%1").arg(box), ticked);
    if (box == 1)
        SETCHK1();
    else
        SETCHK2();
    if (IMMER_RECHNEN)
        RECHNENEU(true);
}

void Gruppenseite::SETCHK1()
{
    gespraechsphase(1);
}

void Gruppenseite::SETCHK2()
{
    if (z_.haken(QStringLiteral("CHK2")) && !z_.haken(QStringLiteral("CHK1"))) {
        ui::information(nullptr, QStringLiteral("Fehler in Anforderung"),
                        QStringLiteral("TAB-") + titel_ + QStringLiteral("\r\n") +
                            QStringLiteral("Vor Anwahl der 2.Checkbox muss immer erst die "
                                           "1.situative Gesprächsphase ausgefüllt sein!"));
        z_.setHaken(QStringLiteral("CHK2"), false);
        return;
    }
    gespraechsphase(2);
}

// Applies the tick of box `b` to its talk-phase row: weight caption, the weight the computation
// uses, the held flag and the row's fields (emptied when unticked); the focus goes to the row.
void Gruppenseite::gespraechsphase(int b)
{
    const bool on = z_.haken(QStringLiteral("CHK%1").arg(b));
    const QString& gewicht = asg_[b - 1];
    z_.setText(QStringLiteral("TXT%1").arg(170 + b),
               on ? NULLTRIM(gewicht, settings().DisplayNull) : QString());
    if (!apr_.empty())
        apr_[static_cast<size_t>(4 + b)][0] = on ? gewicht : QStringLiteral("0");
    (b == 1 ? ain_.gefuehrt1 : ain_.gefuehrt2) = on;
    const int first = 13 + 3 * b;
    if (b == 1)
        EDITSLE1(on);
    else
        EDITSLE2(on);
    if (!on) {
        for (int i = first; i <= first + 2; ++i) {
            setzeFeld(i, QString());
            eintrag(i).clear();
        }
    }
    z_.setFokus(feld(first));
}

void Gruppenseite::feldZustand(int n, bool editable)
{
    z_.setAktiv(feld(n), editable);
    z_.setPinsel(feld(n), editable ? Pinsel::Eingabe : Pinsel::Gesperrt);
}

void Gruppenseite::EDITSLE1(bool editable)
{
    for (int i = 16; i <= 18; ++i)
        feldZustand(i, editable);
}

void Gruppenseite::EDITSLE2(bool editable)
{
    for (int i = 19; i <= 21; ++i)
        feldZustand(i, editable);
}

void Gruppenseite::SETSLE(int rows, bool enable)
{
    if (enable) {
        for (int i = 1; i <= 3 * rows && i <= 15; ++i)
            feldZustand(i, true);
        z_.setAktiv(QStringLiteral("CHK1"), true);
        z_.setAktiv(QStringLiteral("CHK2"), toDouble(asg_[1]) > 0);
        return;
    }
    for (int i = 1; i <= 21; ++i)
        feldZustand(i, false);
    z_.setAktiv(QStringLiteral("CHK1"), false);
    z_.setAktiv(QStringLiteral("CHK2"), false);
}

void Gruppenseite::CLEARGRP(bool enable)
{
    ain_ = Gruppenpunkte();
    aout_ = Seitenergebnis();
    z_.setHaken(QStringLiteral("CHK1"), false);
    z_.setHaken(QStringLiteral("CHK2"), false);
    SETCHK1();
    SETCHK2();
    besitzer_.SETTABIMAGE(nummer_, 2);
    z_.setText(QStringLiteral("TXT405"), QString());
    z_.setText(QStringLiteral("TXT505"), QString());
    for (int i = 1; i <= 21; ++i)
        setzeFeld(i, QString());
    SETSLE(zeilen(), enable);
    RECHNENEU(true);
    IMMER_RECHNEN = true;
}

void Gruppenseite::SLEUPDATE(const QString& fieldName, const QStringList& values)
{
    const int start = fieldName.mid(3).toInt();
    if (start < 1 || start + 2 > 21)
        return;
    for (int i = start; i <= start + 2; ++i) {
        const int k = i - start;
        setzeFeld(i, k < values.size() ? values[k] : QString());
        eintrag(i) = z_.text(feld(i));
        besitzer_.ereignisse();
    }
}

void Gruppenseite::SETFOC()
{
    z_.setFokus(feld(1));
}

Gruppenseite& Gruppenseite::SETTABFOCUS()
{
    if (!ccontrol_.isEmpty())
        z_.setFokus(ccontrol_);
    return *this;
}

void Gruppenseite::plus(int n)
{
    setzeFeld(n, LETZTER_WERT.trimmed());
}

} // namespace edk::gp1
