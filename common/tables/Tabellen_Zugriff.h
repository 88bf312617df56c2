// Access to the main tables of the data path: opening by name into the run's table slot of that
// table (RunTables), file and record locks with one-second retries and a question after every ten,
// appending under a file lock, and closing every slot at the end of the run.
//
// Order of use. Changing records: OPENDB -> attach indexes, position -> LOCK "R" (one record) or
// "F" (many) -> write -> unlockAll -> close. A new record: OPENDB -> ADD_REC with a fill step
// (the record is written before the lock goes, or taken back) -> close. Nothing keeps a table
// open between two operations.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/RunTables.h"
#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace tables
{

// Opens the main table `name` ("PRUEFUNG", "PRUEFER", "BERUFE", "PARAM", or a weighting table
// given as "<period>\<short period>_WICHTUNG") of the data path into its slot. lShared false opens
// exclusively; lMsg false suppresses the two file messages (never the unknown-name message). A
// shared open refused because another workstation holds the table for itself says so.
// `kept`: what the last open of the table left for this one (Db::closeKeepingRecords).
bool OPENDB(edk::RunContext& context, const QString& name, bool lShared = true, bool lMsg = true,
            std::unique_ptr<Db::KeptRecords> kept = nullptr);
// OPENDB's checks and messages, but the table object belongs to the caller alone and the slot
// keeps what it held: an operation that shows boxes while it reads (other windows live on under
// them) cannot have its table closed by a window that opens the same table into the slot
// meanwhile, nor close that window's. Null when the table could not be opened.
std::unique_ptr<Db> openOwn(edk::RunContext& context, const QString& name, bool lShared = true,
                            bool lMsg = true);
// The slot a name selects, or nullptr for an unknown name.
std::unique_ptr<Db>* slotFor(const edk::RunContext& context, const QString& name);

// "F..." locks the file, "R..." the current record; retries once a second and asks after every
// ten waits whether to go on, naming the cause of the last refusal when it is not another
// workstation (Db::lockRefusedCause) in a line above the question. False when the user answered
// No, the kind is neither, or the lock was refused for good (a box names why).
bool LOCK(edk::RunContext& context, QWidget* owner, Db* server, const QString& kind);
// The same; the question names the record or file in `which` (a line of its own, below the
// sentence that the lock was refused).
bool LOCK(edk::RunContext& context, QWidget* owner, Db* server, const QString& kind,
          const QString& which);
// LOCK's question after a refused lock of the file (`file`) or the record: the sentence that it
// was refused, `which` in a line of its own when given, the cause of the last refusal through
// `server` when it is not another workstation's lock (Db::lockRefusedCause), and whether to try
// again. True: the user answered Yes (Return).
bool askLockRetry(edk::RunContext& context, QWidget* owner, const Db& server, bool file,
                  const QString& which = {});
// What a caller tells after LOCK returned false, `consequence` saying what became of the change:
// that another workstation holds the lock (`heldElsewhere`, a line of its own above it), or the
// cause the refusal named instead (Db::lockRefusedCause: another program's lock), unless LOCK
// refused the lock for a cause that waiting cannot end (Db::lockRefusedForGood) and named in its
// own box; another workstation has no part in that, and only the consequence is told.
QString lockRefusedNote(const Db& server, const QString& heldElsewhere, const QString& consequence);
// Waits `seconds` whole seconds while the windows stay alive; returns `seconds`.
int ZEITSCHLEIFE(edk::RunContext& context, int seconds);
// Appends a blank record under a file lock; true: the table stands on the new record and holds
// no lock. The record reaches the table at the unlock: when that fails, a box says why and
// false is returned.
[[nodiscard]] bool ADD_REC(edk::RunContext& context, QWidget* owner, Db* server);
// The same with a fill step that runs while the file lock is still held: the new record is
// filled and written before anybody can lock it. When `fill` returns false or the record cannot
// be written, the new record is taken back (no blank record is left) and false returned.
[[nodiscard]] bool ADD_REC(edk::RunContext& context, QWidget* owner, Db* server,
                           const std::function<bool(Db& record)>& fill);
// Closes every slot of `context` that holds an open table and empties it.
void DATABASECLOSE(const edk::RunContext& context);

// The temporary table under which an import builds the complete new table that replaces the
// table `base` (its path without extension): base + "_IMP" + the importing process's id. The
// import holds it for itself while it fills it.
QString importTabelle(const QString& base, qint64 prozess);
// The file-name pattern of every such temporary table of the table file name `tabelle`
// ("PRUEFUNG" gives "PRUEFUNG_IMP*.DBF").
QString importTabellenMuster(const QString& tabelle);
// True when an import of another workstation is replacing the table file `file` (its path with
// ".DBF"): a temporary table of an import beside it is held by another program, or stands there
// while the swap record of `file` names the swap in progress.
bool importErsetzt(edk::RunContext& context, const QString& file);
// Why the table file `file` cannot be opened now when another workstation's run has it: one
// German sentence naming the run (an import that replaces it; an "Index neu", a pack or a
// reorganisation, which hold it for themselves or have its name away for their swap). Empty
// when no such run has it. A cause that passes: the run ends, and the table opens again.
QString tabelleAnderswoInArbeit(edk::RunContext& context, const QString& file);

// Full path of a table of the data path: data path + name + ".DBF".
QString tableFile(edk::RunContext& context, const QString& name);

} // namespace tables
