// Input handling of a Teil-1 group page: marking changes, leaving a field (100-point test, entry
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

void Gruppenseite::BUTTONCLICK(int box, bool ticked)
{
    if (box != 1 && box != 2)
        return;
    z_.vonAnsichtHaken(QStringLiteral("CHK%1").arg(box), ticked);
    if (box == 1)
        SETCHK1();
    else
        SETCHK2();
    if (context_.IMMER_RECHNEN)
        RECHNENEU(true);
}

void Gruppenseite::SETCHK1()
{
    gespraechsphase(1);
}

void Gruppenseite::SETCHK2()
{
    if (z_.haken(QStringLiteral("CHK2")) && !z_.haken(QStringLiteral("CHK1"))) {
        context_.ui().information(
            nullptr, QStringLiteral("Fehler in Anforderung"),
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
               on ? NULLTRIM(gewicht, context_.settings().DisplayNull) : QString());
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
    context_.IMMER_RECHNEN = true;
}

} // namespace edk::gp1
