// What runs of this program that were cut off leave beside the tables, and its removal at the
// next start: the temporary files of a pack ("~PK<process>_<run>_" + "T.DBF", "I<n>.CDX",
// "<n>.BAK", ...), the temporary table of a whole-file import ("PRUEFUNG_IMP<process>.DBF"
// with its memo and duplicate-check index files) and the new file of an index rebuild, built
// beside the index file it replaces ("~RX_" + its name; its run holds a lock on it while it
// builds it), and in the program's own temp folder the working index files of an import
// ("INPERSNR_<process>_<n>.CDX", ...).
//
// Runs before this clean-up: the swap recovery of the tables (it may still need such files).
// Only names this program gives its own temporary files are touched, only plain files (a link
// is never followed nor removed), and a run's files stay together as long as a swap record still
// names them, any of them is locked by a process, or a pack was cut off in the middle of its
// swap (an old file has only its second name left while a new one has not reached its place).
// A swap record that is damaged or cannot be read keeps every file of its folder.
#pragma once

#include <QString>

namespace tables
{

// Removes the leftovers of cut-off runs from `dataPath` (and, for packs, from its folders one
// level down) and, when given, the working index files from `tempFolder` whose process no longer
// runs on this machine. Returns the number of files removed.
int removeCutOffLeftovers(const QString& dataPath, const QString& tempFolder = {});

// True when a process holds a lock on any byte of `path` (a file or a folder), or when that
// cannot be told (the path cannot be opened or asked).
bool heldByAnyone(const QString& path);

} // namespace tables
