// The check of the requirement counts stored with the candidates.
//
// When the points of a tab page are saved for the first time, the capture window stores the
// page's requirement count (its number of weighted sub-areas) as one digit in ANFORD (positions
// 1-5 Teil 1, 6-9 Teil 2). Points captured under one group definition and graded under another
// give wrong results, so this check compares every stored count with the count of the period's
// current definition. Blank positions are filled and invalid repeat codes cleared (by the
// whole-table run only when the user agrees).
//
// Whole-table run (recno 0): writes nothing. It reports the differences as a protocol and
// returns the blank counts it would fill and the invalid repeat codes it would clear as planned
// changes, which the caller lists and writes only when the user agrees (ANFORDERUNGSBERICHT). It
// watches the run's cancel token (read only, never cleared here), goes on after a record whose
// period or group definition is missing, and reports each missing definition once (its box the
// first time, one protocol line).
// Single record: blank counts are filled and an invalid repeat code is cleared as the record is
// checked, and every difference is shown with the question whether to correct it.
//
// Every write goes through Tabelle::write or Tabelle::modify, which take the record lock.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Tabellenzugang.h"

#include <QString>
#include <QStringList>
#include <vector>

class QWidget;

namespace edk
{

// A field the whole-table run would change: the record, the field, its value as stored and the
// value the check would write.
struct Anforderungsaenderung {
    int satz = 0;
    QString feld, alt, neu;
};

struct AnforderungsPruefung {
    // Whole-table run: the differences and the problems met; single record: empty.
    QString protokoll;
    // Whole-table run: the fields it would change (filled counts, cleared repeat codes), in
    // record order; nothing of them is written.
    std::vector<Anforderungsaenderung> aenderungen;
    // False when the table could not be opened, a period or group definition was missing or a
    // write was refused: the check is then incomplete.
    bool ok = true;
    // The run stopped at the user's cancel.
    bool abgebrochen = false;
};

// Tab-page names by ANFORD position 1..9.
QString tabName(int position);

// `abbruch` is the run's cancel token, raised by the cancel button while the run processes
// window events between records. `behalten` (single record only) holds one character per
// Teil-2 area; an area marked "1" is kept from a previous attempt and its ANFORD digit, which
// belongs to that attempt's definition, is neither filled nor corrected.
AnforderungsPruefung PRUEFANFORDERUNGEN(edk::RunContext& context, QWidget* owner,
                                        Tabellenzugang& db, const GradingSettings& settings,
                                        const CancelToken& abbruch, int recno = 0,
                                        const QString& behalten = QString());

// The planned changes as lines, one per record: "Satz >12<  WH >14< -> ><  ANFORD >...< -> >...<".
QStringList aenderungsZeilen(const std::vector<Anforderungsaenderung>& aenderungen);

// The whole-table check as the reorganisation and the plausibility check report it: the
// differences under their heading and, when the check would change fields, their list, one
// question (default "Nein") and, on "Ja", the writes, each under its record lock and only where
// the record still holds the value the check read; the text says what was written and what not.
// Empty when there is nothing to report. `geschrieben` (when given) tells whether a change was
// written.
QString ANFORDERUNGSBERICHT(edk::RunContext& context, QWidget* owner, Tabellenzugang& db,
                            const GradingSettings& settings, const CancelToken& abbruch,
                            bool* geschrieben = nullptr);

} // namespace edk
