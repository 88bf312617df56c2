// Input handling of a Teil-2 area page: marking changes, leaving a field (100-point test, entry
// mode jumps, live recomputation), the box "geführt" of the extra row, the WiSo exemption box,
// enabling, emptying and the values taken over from the task-table window.
#include "examdesk/capture_gp2/Bereichsseite.h"

#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/grading/Noten.h"
#include "common/grading/Zahl.h"
#include "platform/ui/ui.h"

namespace edk::gp2
{

namespace
{
const QString kChk1 = QStringLiteral("CHK1");
const QString kChk2 = QStringLiteral("CHK2");
} // namespace

// A kept area ignores both boxes. Box 1 opens or closes the extra row and recomputes at once only
// in live mode; box 2 switches the exemption and saves straight away.
void Bereichsseite::BUTTONCLICK(int box, bool ticked)
{
    if (uebernommen_)
        return;
    if (box == 1) {
        z_.vonAnsichtHaken(kChk1, ticked);
        SETCHK1();
        if (merkwerte().IMMER_RECHNEN)
            RECHNENEU(true);
        return;
    }
    if (box != 2)
        return;
    z_.vonAnsichtHaken(kChk2, ticked);
    // Remembered before mark(), because a refusal must drop only the mark set here.
    const bool vorher = eingabe().pending();
    eingabe().mark();
    if (ticked) {
        if (!context_.ui().askAboutUnsavedInput(
                nullptr, QStringLiteral("Anfrage"),
                QStringLiteral("Sie haben die Checkbox * WISO befreit * angeklickt !\r\n"
                               "\r\nMöchten Sie diesen Modus wirklich speichern ?"),
                ui::Reply::No)) {
            // Points typed before stay unsaved input.
            if (!vorher)
                eingabe().clear();
            z_.setHaken(kChk2, false);
            return;
        }
        // The box is already ticked at this point, so CLEARGRP sets the area weight TXT150 to 0
        // and the tab marker to 1.
        CLEARGRP(false);
        EDITSLE1(false);
        z_.setHaken(kChk1, false);
        z_.setAktiv(kChk1, false);
    } else {
        SETUP(4, besitzer_.GETZEIT());
    }
    // When the box was ticked, CLEARGRP has switched live recomputation on; PSHRECHNE sets it back
    // to the window's own CHK1 and passes the exemption to the panel before the save.
    besitzer_.PSHRECHNE(false);
    besitzer_.ereignisse();
    besitzer_.PSHSAVE();
}

void Bereichsseite::SETCHK1(bool reset, int tab)
{
    if (reset) {
        z_.setHaken(kChk1, false);
        z_.setAktiv(kChk1, false);
        besitzer_.TABOK(false, tab);
    }
    const bool on = z_.haken(kChk1);
    z_.setText(QStringLiteral("TXT171"),
               on ? NULLTRIM(asg_[0], context_.settings().DisplayNull) : QString());
    // Index 5 needs six rows, hence the size test; a cleared box puts "0" there in place of the
    // value in asg_[0].
    if (!apr_.empty() && apr_.size() >= 6)
        apr_[5][0] = on ? asg_[0] : QStringLiteral("0");
    ain_.gefuehrt1 = on;
    EDITSLE1(on);
    if (!on) {
        // Closing the row empties its texts and its entries, so that ticking the box later starts
        // without old points.
        for (int i = 16; i <= 18; ++i) {
            if (!z_.text(feld(i)).isEmpty())
                setzeFeld(i, QString());
            eintrag(i).clear();
        }
    }
    z_.setFokus(feld(16));
}

void Bereichsseite::EDITSLE1(bool editable)
{
    for (int i = 16; i <= 18; ++i)
        feldZustand(i, editable);
}

// Enabling opens three fields per row and stops at 15: 4 rows open 1 to 12, 6 rows still only 15.
// Fields 16 to 18 open through EDITSLE1. Disabling locks all 18, whatever `rows` says.
void Bereichsseite::SETSLE(int rows, bool enable)
{
    if (enable) {
        for (int i = 1; i <= 3 * rows && i <= 15; ++i)
            feldZustand(i, true);
        return;
    }
    for (int i = 1; i <= 18; ++i)
        feldZustand(i, false);
    z_.setAktiv(kChk1, false);
}

void Bereichsseite::CLEARGRP(bool enable)
{
    ain_ = Gruppenpunkte();
    aout_ = Seitenergebnis();
    z_.setHaken(kChk1, false);
    z_.setSichtbar(QStringLiteral("PSHSINN"), false);
    besitzer_.SETTABIMAGE(nummer_, 2);
    z_.setText(QStringLiteral("TXT405"), QString());
    for (int i = 1; i <= 18; ++i)
        setzeFeld(i, QString());
    if (z_.haken(kChk2)) {
        z_.setText(QStringLiteral("TXT150"), QStringLiteral("0"));
        besitzer_.SETTABIMAGE(nummer_, 1);
    }
    z_.setAktiv(kChk2, false);
    SETSLE(zeilen(), enable);
    // Recomputed after the emptying, so that the totals follow the empty fields.
    RECHNENEU(true);
    merkwerte().IMMER_RECHNEN = true;
}

} // namespace edk::gp2
