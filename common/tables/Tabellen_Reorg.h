// Reorganisation of one table into the layout of its current definition.
//
// The run opens the original exclusively and holds that open from the count of its records to
// the swap, reading the records through it: no other workstation can open, change or swap the
// table meanwhile (it is told "wird von einem anderen Programm benutzt" and retries). The
// records are taken over into a new table built under a unique temporary name beside the
// original (optionally sorted by a field, or physically by Teil-2 period and AV number); records
// marked as deleted are dropped. Only when the new table holds exactly the original's visible
// records is it swapped in: the original's files take second names of this run, the new files
// take the table's names, the original's table and memo become "<file>.BAK" (replacing an older
// backup only now, when the new files stand whole), and only then is the original released. The
// table's index files named in the plan are built from the new table under temporary names and
// swapped in with it, so that the table, its memo and its index files are either all old or all
// new, also after a run that was cut off (the swap record names every file from the first index
// build on). Any failure before or during the swap leaves the original table and its index files
// under their own names, removes only the temporary files of this run, and says so. A file this
// user may not rename stops the run before anything is built, with its owner named.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Funktionen_Datei.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace tables
{

class Db;

// How one table file is rebuilt.
struct ReorgPlan {
    Structure structure;       // layout of the new table
    bool ansi = false;         // code page of the new table: ANSI, else OEM
    QString sortField;         // order of the records; empty: as they stand
    bool physicalSort = false; // by JAHR_G + AVNR (when the layout has JAHR_G)
    // A step after the copy, on the new table, before its records are counted; `original` is
    // the held open of the old table. False stops the run.
    std::function<bool(Db& original, Db& fresh)> fill;
    bool keepBackup = true; // the old files stay as "<file>.BAK"; else they are removed
    // The table's index files: each is built from the new table and swapped in with it. A file
    // with an empty key goes with the swap (its owner builds it again when it is missing).
    struct Index {
        QString path;
        QString keyExpr;
    };
    std::vector<Index> indexes;
    // Asked when the takeover would change values (a number rounded or too wide, a text or note
    // cut to a field's width), with each of them named ("Satz N, Feld F: …"): true takes them
    // so. Without it, or on false, the run stops (ReorgStep::Values) with the original as it was.
    std::function<bool(const QStringList& changes)> acceptChanges;
};

// Where a run stopped.
enum class ReorgStep {
    None,          // the new table took the name
    Open,          // the original could not be had exclusively
    Sort,          // the physical sort failed
    Create,        // the new table could not be created
    Copy,          // taking the records over (or the fill step) failed
    Count,         // the new table does not hold every record
    Values,        // the takeover would change values, and that was not agreed (changes)
    MoveAside,     // the original table could not be moved to its backup name
    MoveMemoAside, // ... its memo file
    TakeName,      // the new table could not take the name
    TakeMemoName,  // ... its memo file
};

struct ReorgOutcome {
    ReorgStep failed = ReorgStep::None;
    long long expected = 0; // visible records of the original
    long long got = 0;      // records of the new table
    bool backupRemoved = true;
    QString index; // the index file the failed step was about; empty: the table or its memo
    // When a file the run must rename is one this user may not rename (another's file in a
    // folder with the sticky bit): the German lines naming it, its owner and what to do. The
    // run then stops before it builds or removes anything.
    QString rights;
    // The values the takeover would change (each "Satz N, Feld F: …"), when there were any.
    QStringList changes;
};

// Rebuilds `file` (a .DBF path) after `plan`. Shows only the sort failure of `sortField` (the
// records are then taken over unsorted) and its progress; the caller words every other outcome.
ReorgOutcome reorganiseFile(edk::RunContext& context, QWidget* owner, const QString& file,
                            const ReorgPlan& plan);

// The values a takeover would change, one a line, for a box: the first 30 and how many more.
QString listedChanges(const QStringList& changes);

// sortField empty or "keine Sortierung": no sort. programFolder: the run works in the program
// folder instead of the data path. The table's index files (its orders in indexOrders(); in the
// program folder only those that stand there) come with the new table, the imports' INPERSNR
// of the candidates goes. True when the table was rebuilt with all its records.
bool REORG(edk::RunContext& context, QWidget* owner, const QString& table,
           const QString& sortField = {}, bool programFolder = false, bool physicalSort = false);

} // namespace tables
