// What the shared-append benchmark's writers do: the two kinds of work, each with the table it
// runs on, how one writer does its part and how the table is checked afterwards.
//
// - The candidate-like work: a table of 17 fields (725-byte records) with a memo and three index
//   files on long keys; every record has its fields set before it is appended (so that its keys
//   reach the index files with it), every 5th gets a note, and after every 7th append the writer
//   changes a key of a random record under its record lock. This is what the program's saves do.
// - The independent engine's work, done by this engine: exactly what that engine's writers do
//   (../shared/xbase-peer, hmk and hload): its table (W C3, I N7, NAME C30, NOTIZ M; 51-byte
//   records), its three indexes (W+STR(I,7), UPPER(NAME), STR(I,7)), writer W appending records
//   W, I and NAME "Pruefling W-I", a note of I % 700 letters "n" on every 5th (I % 5 == 0), and
//   for I % 7 == 3 the NAME changed to "Zaenker W-I" under a record lock right after. Its files
//   are named in lower case, as that engine opens them, so that its check reads them directly.
// - The realistic load: several workstations, each saving one record at a steady pace (a user
//   at a capture window saves about every 50 ms at the most), on a candidate-like table with six
//   index files. Each save takes the record lock, changes a field that one index file holds (in
//   turn each of the six) and one that none holds, and writes: one change of one index file,
//   brought to the disk in order, beside the record. What counts is how long a save takes a user
//   under that load.
#pragma once

#include "platform/xbase/table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bench_shared
{

struct Driver {
    const char* label;
    xbase::TableFormat table;
    xbase::IndexFormat index;
    const char* ext;        // the index files' extension as this engine names them
    const char* lowerExt;   // the same in lower case, as the independent engine names them
    const char* peerDriver; // the independent engine's name of the driver
};

inline constexpr Driver kDrivers[] = {
    {"CDX/FPT", xbase::TableFormat::FoxPro2, xbase::IndexFormat::CDX, ".CDX", ".cdx", "DBFCDX"},
    {"NTX/DBT", xbase::TableFormat::DBase3Memo, xbase::IndexFormat::NTX, ".NTX", ".ntx", "DBFNTX"}};

// One kind of work. Each function takes the folder its table lives in.
struct Work {
    const char* label; // what the work is, for the printed lines
    // The first argument of this benchmark started as one writer of this work.
    const char* writerMode;
    // Makes the empty table with its memo and index files in `dir` (emptied first).
    bool (*prepare)(const Driver& d, const std::string& dir);
    // Writer `id` (0, 1, ...) does its `appends` on the table opened in `mode`: 0, or the number
    // of the step that failed (its reason on standard error).
    int (*write)(const Driver& d, const std::string& dir, xbase::ShareMode mode, int id,
                 int appends);
    // Checks the table after `writers` writers of `appends` each: its record count, and every
    // index's structure and key count. False on a fault (its reason on standard error).
    bool (*verify)(const Driver& d, const std::string& dir, int writers, int appends);
};

extern const Work kCandidateWork;
extern const Work kPeerWork;

// The independent engine's work: its table's and its index files' names in the folder as that
// engine opens them (without extension), and the bytes of all notes that `writers` writers of
// `appends` each leave in the table.
inline constexpr const char* kPeerTable = "load";
inline constexpr const char* kPeerIndexes[] = {"lw", "ln", "li"};
uint64_t peerWorkNoteBytes(int writers, int appends);

// The realistic load's table with its memo and six index files in `dir` (emptied first), holding
// `records` records; false when it could not be made.
bool prepareRealistic(const Driver& d, const std::string& dir, int records);
// Writer `id` of `writers` saves `saves` records, one every `everyMs` milliseconds from `startNs`
// (steady clock, the same for every process) on, the writers' turns spread over that time; each
// save's time in milliseconds goes to `times`. 0, or the number of the step that failed (its
// reason on standard error).
int realisticWriter(const Driver& d, const std::string& dir, int id, int writers, int saves,
                    int everyMs, long long startNs, std::vector<double>& times);
// Checks the table after the saves: its record count, and every index's structure and key count.
bool verifyRealistic(const Driver& d, const std::string& dir, int records);

} // namespace bench_shared
