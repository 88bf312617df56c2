// The check of the requirement counts stored with the candidates.
//
// When the points of a tab page are saved for the first time, the capture window stores the
// page's requirement count (its number of weighted sub-areas) as one digit in ANFORD (positions
// 1-5 Teil 1, 6-9 Teil 2). Points captured under one group definition and graded under another
// give wrong results, so this check compares every stored count with the count of the period's
// current definition. Blank positions are filled silently; invalid repeat codes are cleared.
//
// Whole-table run (recno 0): only reports, as a protocol. It watches the run's cancel token
// (read only, never cleared here), goes on after a record whose period or group definition is
// missing, and reports each missing definition once (its box the first time, one protocol line).
// Single record: every difference is shown with the question whether to correct it.
//
// Every write goes through Tabelle::write, which takes the record lock.
#pragma once

#include "common/foundation/CancelToken.h"
#include "common/foundation/RunContext.h"
#include "common/grading/Einstellungen.h"
#include "common/grading/Tabellenzugang.h"

#include <QString>

class QWidget;

namespace edk
{

struct AnforderungsPruefung {
    // Whole-table run: the differences and the problems met; single record: empty.
    QString protokoll;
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

} // namespace edk
