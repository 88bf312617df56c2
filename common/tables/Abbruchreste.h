// What runs of this program that were cut off leave beside the tables, and its removal at the
// next start: the temporary files of a pack ("~PK<process>_<run>_" + "T.DBF", "I<n>.CDX",
// "<n>.BAK", ...), the temporary table of a whole-file import ("PRUEFUNG_IMP<process>.DBF"
// with its memo and duplicate-check index files) and the new file of an index rebuild, built
// beside the index file it replaces ("~RX_" + its name; its run holds a lock on it while it
// builds it), and in the program's own temp folder the working index files of an import
// ("INPERSNR_<process>_<n>.CDX", ...). Beside the data path: the folder a restore builds the new
// data path in ("." + the data folder's name + ".neu"), left by a restore cut off before its swap
// record was written.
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

// True when `name` (a bare file name) is one this program gives a run's temporary file beside a
// table (a pack's, a whole-file import's, an index rebuild's; see above).
bool runWorkingFileName(const QString& name);

// True when a process holds a lock on any byte of `path` (a file or a folder), or when that
// cannot be told (the path cannot be opened or asked).
bool heldByAnyone(const QString& path);

// A lock on a run's working folder for as long as the run goes: it tells a start or a run that
// begins meanwhile that the folder is not a leftover (heldByAnyone).
class RunMark
{
  public:
    explicit RunMark(const QString& folder);
    ~RunMark();
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;

  private:
    int fd_;
};

// The folder a restore builds the new data path `dataPath` in, beside it.
QString restoreWorkFolder(const QString& dataPath);
// The second name the old data path `dataPath` has while a restore swaps the new one in, beside
// it ("." + the data folder's name + ".alt").
QString restoreSecondName(const QString& dataPath);

// Removes the folder a restore of `dataPath` was building when it was cut off before its swap
// record was written: not while a swap record of the data path stands (the swap recovery's), not
// while a run holds it (a restore going on), never through a link. Only a folder of this user's
// own that he can remove whole goes; another user's folder, or one with an entry he may not
// remove, stays whole, and `left` (when given) gets German lines naming the folder, its owner,
// what stands in the way and who is to remove it. True when one went.
bool removeCutOffRestoreFolder(const QString& dataPath, QString* left = nullptr);

} // namespace tables
