// The Teil-1 value entered by hand for a Teil-2 candidate without Teil-1 points (GP1ZU_WND
// without widgets): the check that enables "Speichern", the fields it writes (PP, PP100 and the
// Teil-1 tail of G5_G) and the save under the record lock.
#pragma once

#include "common/grading/Tabellenzugang.h"
#include "common/tables/Satzstand.h"
#include "examdesk/capture/Erfassungshinweise.h"
#include "examdesk/capture_gp2/Feldwerte.h"

#include <QString>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::gp2
{

// The writes for the value `text` (rounded to two places) on the stored record. The value 0
// writes the percentage 0 as well and no grade.
Feldwerte gp1Wert(const Satz& stored, const QString& text, double wichtungT1);

enum class GP1Speicherung {
    Gespeichert, // written and flushed; the notice was shown
    Abgelehnt,   // no right, Teil 1 closed or the record changed elsewhere
                 // since `geladen` (told); nothing written
    Fehler       // the lock given up, a write or the flush failed (told); nothing stored, the
                 // input may be kept
};

// PSHSAVE of the dialog on the current record of the open candidate table: capture right,
// record lock "R", a closed Teil 1 (ZU1) refused, a record that no longer holds what the
// Teil-2 window loaded (`geladen`) refused, the writes, `geladen` taken again, unlock and the
// notice.
GP1Speicherung gp1WertSpeichern(RunContext& context, QWidget* owner, tables::Db& db,
                                const QString& text, tables::Satzstand& geladen);

} // namespace edk::gp2
