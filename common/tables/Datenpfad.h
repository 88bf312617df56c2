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

// What followCutOffRestore found beside the data folder.
enum class CutOffRestore {
    None,     // no record of a restore's swap
    Followed, // the old folder is back, or the restored one in place (a box said which)
    Running,  // a restore of another workstation is swapping the folder now (a box said so)
    Refused   // the record cannot be followed; it and both folders stay as they are (a box)
};
// A restore of the data folder `path` cut off between its two renames (its swap record beside
// the folder): followed before anything is laid down at the folder's name, read from it or
// decided by what it holds (the login reads its user table): the old folder comes back, or the
// restored one is put in place, with a box saying which.
CutOffRestore followCutOffRestore(edk::RunContext& context, QWidget* owner, const QString& path);

// True when a restore of the data folder `path` may have left the data beside it: its swap
// record or the old folder's second name stands there. A folder missing beside either is never
// a fresh installation's: nothing new is laid down at its name.
bool restoreLeftDataBeside(const QString& path);

// The data folder itself, before anything is read or copied into it: a path that cannot be a
// folder is named with its reason in one box, a restore cut off between its renames is put
// right (followCutOffRestore; not again when the caller has `followed` it), and a folder that is
// not there is named. True when the folder is there; false after the box, which ends with the
// rescue that follows ("Abbruch des Programms ...").
bool PRUEFDATENPFADORDNER(edk::RunContext& context, QWidget* owner, const QString& path,
                          bool followed = false);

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
// afterwards as before. On a failure the folder is left empty again. Refused with a box where a
// restore may have left the data beside it (restoreLeftDataBeside). True when made.
bool DATENPFADANLEGEN(edk::RunContext& context, QWidget* owner, const QString& path);

} // namespace tables
