// The swap record: how a run that replaces files by renaming complete new copies into place
// (the pack, a whole-file import, a reorganisation, a backup, a restore) stays one step for
// anyone who comes after a run that was cut off.
//
// The record is a small text file beside the file a run replaces ("~SW_" + its name). It names
// every file of the run: the name it replaces, the complete new file under its temporary name,
// and the second name that keeps the old file reachable. Its first byte says how far the run got:
//   B  building: new files are being written; nothing is replaced yet.
//   S  swapping: every new file is complete and on the disk (the record brings them there
//      before it says so); old files get their second names, new files move to their names.
//      The table's own name is away until its new file comes last, so nobody finds it with
//      some files new and some old. Undone by putting every old file back while the table's
//      name is away; finished once the new table stands under it (whoever opened it since may
//      have written to it).
//   D  done: every new file stands under its name and the names are on the disk; only the
//      second names are still to go, each one only when the file under its name is whole.
// The run holds a write lock on the record for as long as it runs, so that a record whose lock
// can be had belongs to a run that ended without removing it. Every open of a table, and the
// start's checks, call recoverSwap() first: it undoes (B, S) or finishes (D) such a run and
// removes its temporary files.
//
// Anyone who may write the folder may put a record there, so a record is followed only as far
// as a run of this program could have written it (see SwapSubject): every name is a plain name
// in the record's own folder, of a kind the run writes, and none stands as a link. The record
// itself is a plain file of a few kilobytes at most under one name (never a second name of
// another file), opened without following a link, and its owner may replace the file it is
// named after (in a folder where only owners remove files: owns that file or the folder). A
// record that breaks any of this is damaged: it is reported, and nothing is touched.
#pragma once

#include "platform/xbase/error.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace xbase
{

struct SwapPair {
    std::string target;  // the name that gets the new file
    std::string temp;    // the complete new file, under its temporary name
    std::string backup;  // the old file's second name while the swap runs
    bool existed = true; // false: the target had no old file
};

// What a run replaces, and so what its record may name.
enum class SwapSubject {
    // A table's files: the files it replaces are the table itself, its memo and index files
    // under the table's own stem exactly as the table's name spells it (.FPT, .DBT, .CDX, .NTX or
    // .IDX, in capitals or small letters) and the index files that the table's definition opens
    // (SwapIndexFiles). The other names are exactly those a run gives the new and the old file
    // of its target (its working and second names: the pack's "~PK" tag, the reorganisation's
    // "RG" tag, the import's "_IMP" and process, the copy-back's "~UB_", ".NEU", ".BAK"). Each
    // one stands as a regular file or not at all; the recovery renames and removes regular
    // files only, under one name, of the record's owner, and (where the file system tells when
    // the record was made) a second name or a file that took a name in the swap only when it
    // is younger than the record.
    TableFiles,
    // A folder replaced whole (a backup folder, the data path) by the name it is replaced under:
    // the new copy is "." + name + ".tmp" or ".neu", the old one's second name "." + name +
    // ".alt", each one a folder (not a link) or not there. The recovery removes only these two
    // hidden folders of the run, as whole trees whose links are removed, never followed.
    Folder
};

// The index files beyond those of its own stem that a table's definition opens, as bare names
// (letter case aside): a record of the table's files may name these and no other.
using SwapIndexFiles = std::vector<std::string>;

class SwapRecord
{
  public:
    enum class Stage : char { Building = 'B', Swapping = 'S', Done = 'D' };

    SwapRecord() = default;
    SwapRecord(const SwapRecord&) = delete;
    SwapRecord& operator=(const SwapRecord&) = delete;
    // Keeps the record on disk (the next open undoes or finishes the run) unless remove() ran.
    ~SwapRecord();

    // The record's name for a run that replaces `file` (and the files that go with it).
    static std::string pathFor(const std::string& file);

    // Makes the record for `file` under a working name and holds its lock; the first write()
    // links it into place beside `file`. Refused when a record stands there already (a run
    // still going, or one that nobody has undone yet), then or at the first write.
    bool create(const std::string& file, Error& err, SwapSubject subject = SwapSubject::TableFiles,
                SwapIndexFiles indexFiles = {});
    // Rewrites the record with its stage and files (whole, then to disk). Refused, with the
    // record as it was, for a file that recoverSwap() would not follow: one outside the record's
    // folder or not of the run's kinds.
    bool write(Stage stage, const std::vector<SwapPair>& pairs, Error& err);
    // Removes the record: the run is over, nothing is left to undo.
    void remove();
    bool isOpen() const { return fd_ >= 0; }

  private:
    bool linkIntoPlace(Error& err);

    std::string path_;
    // Where it is made and filled before it is linked to path_: empty for a file without a
    // name (O_TMPFILE).
    std::string workPath_;
    std::string file_;
    bool linked_ = false;
    std::string subjectName_; // the name of the file the record is named after
    SwapSubject subject_ = SwapSubject::TableFiles;
    SwapIndexFiles indexFiles_;
    int fd_ = -1;
};

// The largest record that is read; a larger one is damaged.
inline constexpr size_t kSwapRecordMaxBytes = 8192;

// A record as read and checked, its names plain names in its own folder.
struct SwapRecordContents {
    enum class State {
        Missing,   // no record
        Read,      // `stage` and `pairs` hold it
        Damaged,   // it breaks the rules above; `message` says how
        Unreadable // it cannot be opened or read; `message` says why
    };
    State state = State::Missing;
    SwapRecord::Stage stage = SwapRecord::Stage::Building;
    std::vector<SwapPair> pairs;
    std::string message;
    std::string deniedFile; // the record, when this user may not open it
};

// Reads and checks the record beside `file`, without its lock and without touching a file.
SwapRecordContents readSwapRecord(const std::string& file, SwapSubject subject,
                                  const SwapIndexFiles& indexFiles = {});

// What recoverSwap() found and did.
struct SwapRecovery {
    enum class Kind {
        None,     // no record
        Busy,     // the run that wrote it is still going
        Undone,   // the old files are back under their names
        Finished, // the new files stand, the old ones are gone
        Failed    // the record could not be followed (or is damaged: nothing was touched);
                  // `message` says why
    };
    Kind kind = Kind::None;
    std::string message;
    // For a record that is refused as it stands (damaged or unreadable, nothing touched): its
    // path; empty when the record was followed and a step of the recovery failed.
    std::string refusedRecord;
    std::string deniedFile; // the record, when this user may not open it
    // For an undone swap: (name, the second name it was put back from), one per file.
    std::vector<std::pair<std::string, std::string>> restored;
    // The run whose record was followed (undone or finished), as the working name of the new
    // file of the table itself tells; Other for a folder or a name of no known run.
    enum class Run { Other, Pack, Reorganisation, Import, CopyBack };
    Run run = Run::Other;
};

// Undoes or finishes the run whose record stands beside `file`, after reading the record as
// readSwapRecord() does.
SwapRecovery recoverSwap(const std::string& file, SwapSubject subject = SwapSubject::TableFiles,
                         const SwapIndexFiles& indexFiles = {});
// True when a record stands beside `file` (one stat).
bool swapPending(const std::string& file);
// True when a run that is going holds the record beside `file`: it stands and another open holds
// its lock. While it is held the run may have taken the name of `file` away on purpose (its new
// file comes last): the file is being replaced, never missing, and no copy of it is put back.
bool swapHeld(const std::string& file);
// Waits until no run holds the record beside `file` (swapHeld), for at most `waitMs`
// milliseconds. The run's end wakes the wait at once; the wait goes in slices of a fraction of
// a second, and before each slice the fault step "swap.wait:" with the record's path and
// `goOn` (when given) may end it (false: stop waiting, as the user's cancel does). True when
// no run holds the record any more.
bool waitForSwap(const std::string& file, int waitMs, const std::function<bool()>& goOn = {});
// The German text for a table (or folder) whose name a run of another workstation has taken
// away while it replaces its files.
std::string beingReplacedText(const std::string& file);

// Holds the name of `file` for a short step that makes or puts back its files where none stand
// (a new table, a copy taken back under its name): a record that names nothing, linked into place
// and locked like a run's, so that every run of another workstation that would replace the
// files meanwhile is refused (SwapRecord::create) and every look at a missing file waits for the
// step (swapHeld). A hold cut off leaves a record of nothing that the next open removes.
class SwapHold
{
  public:
    // Refused (`err` says why) while a run holds the record, or when one that a cut-off run
    // left cannot be followed.
    bool take(const std::string& file, Error& err);
    void release() { record_.remove(); }
    ~SwapHold() { release(); }

  private:
    SwapRecord record_;
};

} // namespace xbase
