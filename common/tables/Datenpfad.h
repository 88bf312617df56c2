// Check of the data path before any table is touched: the folder exists and holds the folder of
// the current period, a file can be written in it, the main table is there; and the check of
// the data folder's own name (it must begin with "DATEN").
#pragma once

#include "common/foundation/RunContext.h"
#include <QString>

class QWidget;

namespace tables
{

// The last lines of a fatal finding at the start: the program ends, but only after the rescue
// that follows the box (the data path shown, the offer of a restore).
QString programmEndeNachRettung();

// Why `path` cannot be a data folder at all, in German, naming the part of the path that stands
// in the way (a plain file where a folder must be, a folder this user may not enter); empty when
// `path` is a folder, or is missing below a folder (that it is missing is told elsewhere).
QString datenpfadHindernis(const QString& path);

// The data folder itself, before anything is read or copied into it: a path that cannot be a
// folder is named with its reason in one box, a restore cut off between its renames is put
// right, and a folder that is not there is named. True when the folder is there; false after
// the box, which ends with the rescue that follows ("Abbruch des Programms ...").
bool PRUEFDATENPFADORDNER(edk::RunContext& context, QWidget* owner, const QString& path);

// True when the last folder's name begins with "DATEN" in any case (no box).
bool datenOrdnerName(const QString& path);

// True when the program may go on; false after a fatal message ("Abbruch des Programms").
// `folderChecked`: the caller has run PRUEFDATENPFADORDNER on `path` already, whose boxes are
// not shown again.
bool PRUEFDATENPFAD(edk::RunContext& context, QWidget* owner, const QString& path,
                    const QString& file = {}, bool folderChecked = false);
// True when the last folder's name begins with "DATEN" in any case; otherwise the "Fehler" box.
bool PRUEFDATENPFADNAME(edk::RunContext& context, QWidget* owner, const QString& path);

// The installation's start data that fills a data folder (its missing period folders, or a new
// folder): the empty tables, the sample templates and the weightings shipped with the program,
// in the setting InstallPath, the folder "DATEN" beside the programs or "examdesk/DATEN" of a
// system data folder, in this order; ending in "/". Never the data path in use and never a
// folder whose candidate table holds records (or cannot be read): that is a user's data.
// Empty when there is none.
QString startdatenPfad(edk::RunContext& context);

// Lays down a complete new data path in the folder `path`, which must be missing or empty: the
// empty tables with their index files, the folder of the current period, and the print program's
// sample templates from the program folder, registered; as the first start of a fresh
// installation does. The notices of the table checks (a table "is created now", ...) are not
// shown; errors and questions are. The run's data path, driver and trade areas are the same
// afterwards as before. On a failure the folder is left empty again. True when made.
bool DATENPFADANLEGEN(edk::RunContext& context, QWidget* owner, const QString& path);

} // namespace tables
