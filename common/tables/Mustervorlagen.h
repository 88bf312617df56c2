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

// While the data path's template table VORLAGEN is missing or holds no record: copies the sample
// templates (and the start document) that "Formular/" lacks from `programFolder` + "Formular/"
// (a file already there is never replaced) and registers them in VORLAGEN for every trade area
// of BERUFE (the built-in ones while it has none). Does nothing when VORLAGEN holds a record or
// cannot be read: a board's own rows are never touched. On a failure nothing half-made is left
// behind. True when the templates were laid down and registered.
bool MUSTERVORLAGEN_ANLEGEN(edk::RunContext& context, const QString& programFolder,
                            const QString& dataPath);

} // namespace tables
