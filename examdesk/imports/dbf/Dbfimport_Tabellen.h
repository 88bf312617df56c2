// The take-over of the imported candidates' task tables after a DBF import: from the period
// folders beside the imported copy into the data path's period folders, each copied under a
// temporary name and renamed, never over a table that is there already; one protocol block per
// candidate and part.
#pragma once

#include "examdesk/imports/Laufumfeld.h"
#include "examdesk/imports/dbf/Dbfimport.h"

#include <QString>
#include <vector>

namespace edk::imports
{

// The task tables of the chosen candidates whose records went in (`genommen`, per row of
// `gewaehlt`) from the period folders beside `datei`; a row whose record stayed out is named in
// the protocol, its tables stay where they are; `ohneSatz` counts the persons of those rows (the
// rows of one repeater chain are one person, as the file's AVNR and TINDEX tell). `protokoll` is
// the run's protocol file. `abbruch` is set when the first protocol write failed.
struct TabellenErgebnis {
    int teil1 = 0, teil2 = 0;
    int ohneSatz = 0;
    bool abbruch = false;
};
// The closing box's lines of a take-over: the tables taken per part, and the candidates whose
// records stayed out with their tables.
QString tabellenSchluss(const TabellenErgebnis& t);

TabellenErgebnis TABELLENUEBERNAHME(RunContext& context, QWidget* owner, const QString& datei,
                                    const std::vector<DbfZeile>& gewaehlt,
                                    const std::vector<bool>& genommen, const QString& protokoll,
                                    groups::Services& gruppen);

} // namespace edk::imports
