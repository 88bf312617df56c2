// Start-up check of the main tables. First every table is read (opened shared and read-only):
// one that cannot be read right (a damaged header, a missing memo file, no regular file) is
// named with its reason and nothing of the data path changes. Then missing tables are created,
// a count that disagrees with the records on file is put right (records that a run cut off
// appended behind it are taken in and that table's index files rebuilt; a count beyond the
// records is set to them, a cut record kept aside), tables of an older layout are reorganised
// into the current one after the question, and after any reorganisation all index files are
// rebuilt once. A failed creation, reorganisation or re-index, and a "Nein" to the question, is
// a failure: the caller stops with the reason that the boxes gave.
#pragma once

#include "common/foundation/RunContext.h"
#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/file_swap.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace tables
{

class Db;

// The box text for a run on `file` that was cut off after its new files stood and that a start
// (restoreCutOffSwap) finished: which run it was and what stands now.
QString finishedRunText(xbase::SwapRecovery::Run run, const QString& file);

// tables empty: PRUEFUNG, PRUEFER, BERUFE, PARAM (and ZUGANG with the login on); then the files
// that cut-off runs left in the data path go (Abbruchreste.h). True when every table exists in
// its current layout (and the re-index after a reorganisation succeeded).
bool DAT_PRUEF(edk::RunContext& context, QWidget* owner, const QStringList& tables = {},
               bool reindex = true);
// The main tables the start checks, in its order; the user table "ZUGANG" with `login`.
QStringList startTables(bool login);
// The start's first look at one table file (a full path with ".DBF"): opened shared and
// read-only, changing nothing, and checked against the memo files beside it. Empty when it reads
// right; otherwise the German reason the start names it with (its memo file missing, its header
// damaged, no regular file, a file this user may not read).
QString tableUnreadable(edk::RunContext& context, const QString& file);
// What the user does about a table file or swap record that cannot be used (said at the end of
// the box that names the file and the reason). With `denied`, the file that this user may not
// open or write: it says so and asks for the file's rights.
QString whatToDoWithUnusableFile(const QString& denied = {});
// The box text for a swap record that is refused as it stands (`r`: the recovery of `file`,
// Failed with its refusedRecord): why, whose record it is, what follows from it, and who may
// remove it. Beside a table (`subject` TableFiles) the table cannot be opened while it stands;
// beside the data folder (Folder) the start goes on with the folder as it stands, or ends where
// the folder is missing, and the record is left in place.
QString refusedSwapRecordText(const xbase::SwapRecovery& r, const QString& file,
                              xbase::SwapSubject subject = xbase::SwapSubject::TableFiles);
// Before a table is looked at (the data folder: followCutOffRestore): a run that replaced its
// files and was cut
// off is undone or finished by its swap record, and a table whose file is missing while a copy of
// it stands under the backup name ("<file>.BAK") is taken back from that copy (under a hold of
// the table's name, never while a run of another workstation replaces the table: that run is
// waited for, waitForReplacement, and its name away is no missing table). A box names each
// file restored and its copy. False when a swap could not be followed or its record is damaged
// (the box says why, unless `tellFailure` is false: for a caller after which the table check
// finds the same record again and tells it; nothing was changed then). `subject` says what the
// record beside `file` may name: a table's files, or for the data path itself the folder that a
// restore replaces.
bool restoreCutOffSwap(edk::RunContext& context, QWidget* owner, const QString& file,
                       xbase::SwapSubject subject = xbase::SwapSubject::TableFiles,
                       bool tellFailure = true);
// Waits while a run of another workstation holds the swap record of `file` (a pack, a
// reorganisation, an import replacing its files: the name may be away meanwhile), at most as long
// as a lock is waited for, the windows kept alive. True when no run holds it any more; false
// (with a box saying that the file is being replaced, unless `tellFailure` is false) otherwise.
bool waitForReplacement(edk::RunContext& context, QWidget* owner, const QString& file,
                        bool tellFailure = true);
// A header whose count disagrees with the records on file (xbase::putCountRight): records a
// cut-off run appended but had not yet counted are taken into the count (the table's index files
// lack them then), a count beyond the records (a power cut) is set to them, and what is no
// record is kept aside; a box says what was done, and (with `tellFailure`) one why it could not
// be. The repair as it went (Busy: another program has the table open, nothing changed).
xbase::TailRepair putCountRight(edk::RunContext& context, QWidget* owner, const QString& file,
                                bool tellFailure = true);
// Fills `field` of every record of folder + table + ".DBF" with `value` (only empty fields
// unless overwrite). False when the table or the field is missing.
bool FUELLENEUEFELDER(edk::RunContext& context, QWidget* owner, const QString& folder,
                      const QString& table, const QString& field, const QString& value,
                      bool overwrite);

// Makes the data path complete: the current period's folder (built from nothing when there is
// none), the main tables, the trade areas, the index files and the folders of the coming
// periods. Used for a new, empty data path. False with the reason shown when a step failed.
bool DATENPFADEINRICHTEN(edk::RunContext& context, QWidget* owner);

// Appends the program's built-in default groups (builtInParamRows) to the open, empty PARAM
// table, row by row; a row whose append fails is left out. A new PARAM table gets them when it is
// made, so that the group configuration of a new data path finds its defaults.
void PARAM_VORBELEGEN(edk::RunContext& context, QWidget* owner, Db& db);

} // namespace tables
