// The checks of a data path that both the start-up and the path windows of the administration
// run when a data path is taken into use: which index format its tables use (with the erasure of
// the other format's index files), and whether its candidate table was changed on another
// workstation since this one last stored its stamp.
//
// Every function that shows something takes the owner of its boxes; none ends the program.
#pragma once

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include <QString>

class QWidget;

namespace tables
{

// The stamp of a file as the settings keep it in `UserDate`: yyyymmdd, a blank, hh:mm:ss.
QString fileStamp(const QString& file);
// The stamp of the candidate table "Pruefung.DBF" (any case) in `dataPath`; empty when it is
// missing.
QString userDateStamp(const QString& dataPath);

// What this workstation last saw of the candidate table: `UserDate` (its stamp) and
// `UserDatePath` (the data path it is the stamp of), as the settings keep them. Recorded at the
// start after the workstation check, after every save the windows report and at the end, so a
// session that ends without its closing (a crash, a switched-off machine) leaves the stamp of its
// own last write, not of an earlier end.
edk::RegWerte userDateValues(const QString& dataPath);
// Stores userDateValues(dataPath) in the user's settings and the run's copy.
void recordUserDate(edk::RunContext& context, const QString& dataPath);

// Workstation check: when `userDate` is not empty, was taken of `dataPath` (the stored
// `UserDatePath` names it, or is empty) and the candidate table "Pruefung.DBF" (any case) lies in
// `dataPath` with another stamp, a tone and the warning "Warnung und Hinweis": another workstation
// or program changed it since this one last wrote or saw it. A stamp of another data path says
// nothing of this one (the quick switch's successor starts on a path it has not seen yet). True
// when the warning was shown.
bool PRUEFUSERDATE(edk::RunContext& context, QWidget* oOwner, const QString& dataPath,
                   const QString& userDate);

// Index format of the data path, decided by the candidate table's own header: a table with a
// ".DBT" memo file uses "DBFNTX", one with an ".FPT" memo file "DBFCDX". Only where the table is
// missing or names no memo file does a "PRUEFUNG.DBT" beside it (any case) choose "DBFNTX".
QString indexTreiber(const QString& dataPath);

// The table file `table` (a DBF) against the memo files beside it (any case): its version byte
// names a DBT memo file while a FPT lies beside it, a FPT while a DBT lies beside it, or none
// while both lie there. Such a table is not taken as either format: the German text names the
// table, its version byte's memo kind and its memo and index files found beside it; empty when
// they agree (or the table cannot be read).
QString memoFormatDisagreement(const QString& table);

// The driver of indexTreiber(); of the other format's index files ("*.CDX" or "*.NTX", any case)
// in the data path only those that the program builds itself (its orders and INPERSNR) are
// erased: other programs' index files stay. Nothing is erased unless the candidate table opens
// right (its header sound, its memo file there) and agrees with the memo files beside it
// (memoFormatDisagreement). Returns the driver name.
QString INDEXFORMAT(const QString& dataPath);

// What becomes of the other format's index files when a data path is taken into use.
enum class OtherIndexFiles { Erase, Keep };
// Takes the table driver of `dataPath` into use as the run's STANDARDTREIBER: the driver of
// INDEXFORMAT (which erases the program's own index files of the other format) or, with
// OtherIndexFiles::Keep, of indexTreiber alone. The one place of the programs that sets the
// field: both start-ups and the data-path switch call it, with Keep before the table check
// (DAT_PRUEF) and with Erase only after it has read every table right, so that nothing of a
// data path with a damaged table is removed.
void useDataPathDriver(edk::RunContext& context, const QString& dataPath, OtherIndexFiles other);

} // namespace tables
