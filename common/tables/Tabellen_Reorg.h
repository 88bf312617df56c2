// Reorganisation of one table into the layout of its current definition.
//
// The records are taken over into a new table built under a unique temporary name beside the
// original (optionally sorted by a field, or physically by part-2 period and AV number); records
// marked as deleted are dropped. Only when the new table holds exactly the original's visible
// records is it swapped in: the original's files become "<file>.BAK" (replacing an older backup),
// the new files take the table's names. Any failure before or during the swap leaves the
// original table under its own name, removes only the temporary files of this run, and says so.
// The table's index files are not rebuilt here (the caller re-indexes).
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tables
{

// sortField empty or "keine Sortierung": no sort. programFolder: the run works in the program
// folder instead of the data path. True when the table was rebuilt with all its records.
bool REORG(QWidget* owner, const QString& table, const QString& sortField = {},
           bool programFolder = false, bool physicalSort = false);

// File renames of the reorganisation go through this function, so that tests can make one fail.
std::function<bool(const QString& from, const QString& to)>& reorgRename();

} // namespace tables
