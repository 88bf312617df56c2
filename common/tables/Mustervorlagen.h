// The sample templates of the print program that every installation brings in
// "<program folder>/Formular/": one for each form kind the print run looks up (minutes and
// certificate of Teil 1; minutes, certificate and notice of failure of Teil 2) and the start
// document. A new data path gets them in its "Formular/" folder, registered in the template
// table VORLAGEN for every trade area, so that the first print run needs no manual step.
#pragma once

#include "common/foundation/RunContext.h"
#include <QString>
#include <vector>

namespace tables
{

struct Mustervorlage {
    QString begriff; // BEGRIFF: what the template is for
    QString datei;   // DATEI: file name in "Formular/"
    QString art;     // ART: part ("1"/"2") and kind ("1" minutes, "2" certificate, "3" failed)
};
// The registered sample templates, in the order they are registered.
const std::vector<Mustervorlage>& mustervorlagen();

// Copies the sample templates (and the start document) from `programFolder` + "Formular/" into
// `dataPath` + "Formular/" and registers them in a new VORLAGEN for the trade areas 1 to 8. Does
// nothing when the data path already has a "Formular/" folder or a VORLAGEN table: a board's
// own templates and rows are never touched. On a failure nothing half-made is left behind.
// True when the templates were laid down.
bool MUSTERVORLAGEN_ANLEGEN(edk::RunContext& context, const QString& programFolder,
                            const QString& dataPath);

} // namespace tables
