// The swap record: how a run that replaces files by renaming complete new copies into place
// (the pack, a whole-file import, a reorganisation, a restore) stays one step for anyone who
// comes after a run that was cut off.
//
// The record is a small text file beside the file a run replaces ("~SW_" + its name). It names
// every file of the run: the name it replaces, the complete new file under its temporary name,
// and the second name that keeps the old file reachable. Its first byte says how far the run got:
//   B  building: new files are being written; nothing is replaced yet.
//   S  swapping: every new file is complete; old files get their second names, new files move
//      to their names. Undone by putting every old file back.
//   D  done: every new file stands under its name; only the second names are still to go.
// The run holds a write lock on the record for as long as it runs, so that a record whose lock
// can be had belongs to a run that ended without removing it. Every open of a table, and the
// start's checks, call recoverSwap() first: it undoes (B, S) or finishes (D) such a run and
// removes its temporary files.
#pragma once

#include "platform/xbase/error.h"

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

    // Writes the record beside `file` and holds its lock. Refused when a record stands there
    // already (a run still going, or one that nobody has undone yet).
    bool create(const std::string& file, Error& err);
    // Rewrites the record with its stage and files (whole, then to disk).
    bool write(Stage stage, const std::vector<SwapPair>& pairs, Error& err);
    // Removes the record: the run is over, nothing is left to undo.
    void remove();
    bool isOpen() const { return fd_ >= 0; }

  private:
    std::string path_;
    int fd_ = -1;
};

// What recoverSwap() found and did.
struct SwapRecovery {
    enum class Kind {
        None,     // no record
        Busy,     // the run that wrote it is still going
        Undone,   // the old files are back under their names
        Finished, // the new files stand, the old ones are gone
        Failed    // the record could not be followed; `message` says why
    };
    Kind kind = Kind::None;
    std::string message;
    // For an undone swap: (name, the second name it was put back from), one per file.
    std::vector<std::pair<std::string, std::string>> restored;
};

// Undoes or finishes the run whose record stands beside `file`.
SwapRecovery recoverSwap(const std::string& file);
// True when a record stands beside `file` (one stat).
bool swapPending(const std::string& file);

} // namespace xbase
