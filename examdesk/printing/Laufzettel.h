// The blank routing slip ("Laufzettel", print document "GPLauf") of one period, part and the
// current trade area: a page head with the fields for name, examination number and examiners,
// then per group of the weighting definition a table of its sub-areas with empty point cells.
// A block that does not fit below the previous one starts a new page with the head.
#pragma once

#include "common/foundation/RunContext.h"

#include <QString>

class QWidget;

namespace edk::printing
{

struct LaufzettelErgebnis {
    bool ausgegeben = false;
    bool fehler = false;
};

// PSHDRUCK of the routing-slip window without the closing rule. `owner` owns the boxes and the
// print dialog. A group without parameters ends the run without output (HOLEGRUPPE has said
// why); so does a failure while the page is built.
LaufzettelErgebnis LAUFZETTEL(edk::RunContext& context, QWidget* owner, const QString& period,
                              bool teil2);

} // namespace edk::printing
