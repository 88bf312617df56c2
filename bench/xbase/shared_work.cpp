/*
 * Defines the loads that the benchmark's writers put on a table through this engine, and the
 * checks of the tables they leave. Each load is prepared first, then written by writers told apart
 * by their id, then verified once they are done. The two append loads share the helpers for
 * making, opening and checking a table and are handed out as Work records. The realistic load
 * fills the candidate table first and then times paced saves to existing records. Record contents
 * follow from the id and the step, with random parts from a generator seeded by the id.
 */
#include "shared_work.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>
#include <vector>

using namespace xbase;

namespace bench_shared
{
namespace
{

// Asks `f` again after a short pause while it fails (a lock another writer holds), as a writer
// of the program does; false when it never succeeds.
template <class F> bool retry(F f)
{
    // Up to 20000 tries with 200 microseconds between them, so at least 4 seconds of pauses before
    // giving up. Any failure is tried again, not only a held lock, so `f` must be fit to run
    // repeatedly.
    for (int attempt = 0; attempt < 20000; ++attempt) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// The paths of the files `names` with the extension `ext` in `dir`.
template <size_t N>
std::vector<std::string> filesIn(const std::string& dir, const char* const (&names)[N],
                                 const char* ext)
{
    std::vector<std::string> paths;
    for (const char* name : names)
        paths.push_back(dir + "/" + name + ext);
    return paths;
}

// Makes the table `path` with `fields` and one index file per key in `indexes` (paths and keys
// side by side), all in `dir`, emptied first.
bool makeTable(const Driver& d, const std::string& dir, const std::string& path,
               const std::vector<FieldInfo>& fields, const std::vector<std::string>& indexes,
               const std::vector<std::string>& keys)
{
    // Deletes everything in `dir`, so it must be a directory kept for this table alone.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Error err;
    bool ok =
        Table::create(path, fields, d.table, CodePage::Ansi1252, err, Table::CreateMode::Replace);
    Table t;
    ok = ok && t.open(path, ShareMode::Exclusive, false, err);
    // keys[k] belongs to indexes[k], so `keys` needs at least as many entries as `indexes`. Once
    // ok is false no further step runs, and err keeps the message of the one that failed.
    for (size_t k = 0; ok && k < indexes.size(); ++k) {
        IndexOptions o;
        o.keyExpr = keys[k];
        ok = t.createIndex(indexes[k], d.index, o, {}, err);
    }
    ok = ok && t.close(&err);
    if (!ok)
        std::fprintf(stderr, "no table %s: %s\n", path.c_str(), err.message.c_str());
    return ok;
}

// Opens the table `path` in `mode` with its index files and runs `work` on it: 0, or the number
// of the step that failed (1 open, 7 close, else work's), told on standard error.
int openAndWork(const std::string& path, const std::vector<std::string>& indexes, ShareMode mode,
                int id, const std::function<int(Table&, Error&)>& work)
{
    Table t;
    Error err;
    int rc = t.open(path, mode, false, err) ? 0 : 1;
    for (size_t k = 0; rc == 0 && k < indexes.size(); ++k)
        if (!t.openIndex(indexes[k], err))
            rc = 1;
    // Work starts only when the table and all its index files are open. After a failed step
    // close() is not called here, so rc and err still tell of that step.
    if (rc == 0)
        rc = work(t, err);
    if (rc == 0 && !t.close(&err))
        rc = 7;
    if (rc != 0)
        std::fprintf(stderr, "writer %d: %d %s\n", id, rc, err.message.c_str());
    return rc;
}

// Counts the records of `path` and checks every index against it; false on a fault.
bool verifyTable(const std::string& path, const std::vector<std::string>& indexes, uint32_t want)
{
    Table t;
    Error err;
    // Opened exclusively, so the check belongs after the writers have closed the table.
    if (!t.open(path, ShareMode::Exclusive, true, err))
        return false;
    bool ok = t.recordCount() == want;
    for (size_t k = 0; ok && k < indexes.size(); ++k) {
        // Index numbers start at 1 in the order of opening, hence k + 1. The key count is compared
        // as well, since every record must have one key in each index.
        ok = t.openIndex(indexes[k], err) && t.index(int(k + 1))->check(err) &&
             t.index(int(k + 1))->keyCount(err) == want;
    }
    if (!ok)
        std::fprintf(stderr, "check of %s failed: %s\n", path.c_str(), err.message.c_str());
    return ok;
}

// The candidate-like work.
namespace candidate
{

// In the order of the key list in prepare(); the two are matched by position.
const char* const kIndexNames[] = {"BYNAME", "BYORT", "BYPERS"};

std::string table(const std::string& dir)
{
    return dir + "/GEMEINSAM.DBF";
}

std::vector<std::string> indexes(const Driver& d, const std::string& dir)
{
    return filesIn(dir, kIndexNames, d.ext);
}

std::vector<FieldInfo> fields()
{
    // work() and the realistic load address fields by position from 0: NAME is 1, ORT 2, BETRAG 5,
    // NOTIZ 6, and TEXT0 to TEXT9 are 7 to 16. Moving a field means changing those numbers too.
    std::vector<FieldInfo> f = {
        {"PERSNR", 'C', 20, 0},  {"NAME", 'C', 40, 0},   {"ORT", 'C', 30, 0},  {"PLZ", 'C', 5, 0},
        {"GEBDATUM", 'D', 8, 0}, {"BETRAG", 'N', 10, 2}, {"NOTIZ", 'M', 10, 0}};
    for (int i = 0; i < 10; ++i)
        f.push_back({"TEXT" + std::to_string(i), 'C', 60, 0});
    return f;
}

bool prepare(const Driver& d, const std::string& dir)
{
    return makeTable(d, dir, table(dir), fields(), indexes(d, dir),
                     {"UPPER(NAME)", "ORT+PLZ", "PERSNR"});
}

// `appends` records, every 5th with a note, and after every 7th a key change of a random one.
int work(Table& t, int id, int appends, Error& err)
{
    // A fixed seed per writer gives it the same random sequence in every run: id 0 seeds with 1,
    // id 1 with 7920.
    std::mt19937 rng(unsigned(id * 7919 + 1));
    for (int i = 0; i < appends; ++i) {
        char pers[32];
        // Writer 3 at i = 7 gets "P3-100007", so PERSNR is unique as long as the writers' ids
        // differ.
        std::snprintf(pers, sizeof pers, "P%d-%d", id, 100000 + i);
        const std::string name = "Name " + std::to_string(rng() % 100000) + " " + pers;
        const std::string ort = "Ort " + std::to_string(rng() % 500);
        const std::string plz = std::to_string(10000 + rng() % 90000);
        const std::string note =
            std::string(pers) + "|Bemerkung " + std::string(40 + rng() % 200, '.');
        // The random values are drawn before this callback, so a repeated append writes the same
        // record and leaves the random sequence unchanged.
        const auto fill = [&](Error& e) {
            return t.putString(0, pers, e) && t.putString(1, name, e) && t.putString(2, ort, e) &&
                   t.putString(3, plz, e) && t.putDate(4, "19990101", e) &&
                   t.putDouble(5, double(i), e) &&
                   t.putString(7, std::string("Text des Satzes ") + pers, e) &&
                   (i % 5 != 0 || t.putString(6, note, e));
        };
        if (!retry([&] { return t.appendRecord(fill, err); }))
            return 2;
        // Gives up the locks after each append, before any other record is touched, so that
        // waiting writers can go on.
        if (!t.unlockAll(&err))
            return 3;
        // True for i = 6, 13, 20 and so on. Records count from 1, and the choice covers those the
        // other writers have appended so far.
        if (i % 7 == 6) {
            const uint32_t r = 1 + rng() % t.recordCount();
            if (!t.go(r, &err))
                return 4;
            if (!retry([&] { return t.lockRecord(err); }))
                return 5;
            // Changing ORT moves the record's key in the ORT+PLZ index. BETRAG is read under the
            // record lock, so no other writer can change it between the read and the write of its
            // new value.
            if (!t.putString(2, "Neu " + std::to_string(rng() % 500), err) ||
                !t.putDouble(5, t.getDouble(5) + 1, err) || !t.unlockAll(&err))
                return 6;
        }
    }
    return 0;
}

int write(const Driver& d, const std::string& dir, ShareMode mode, int id, int appends)
{
    return openAndWork(table(dir), indexes(d, dir), mode, id,
                       [&](Table& t, Error& err) { return work(t, id, appends, err); });
}

bool verify(const Driver& d, const std::string& dir, int writers, int appends)
{
    // Nothing is deleted and key changes add no records, so 4 writers of 500 appends must leave
    // exactly 2000.
    return verifyTable(table(dir), indexes(d, dir), uint32_t(writers) * uint32_t(appends));
}

} // namespace candidate

// The independent engine's work, as its hmk and hload do it.
namespace peer
{

std::string table(const std::string& dir)
{
    return dir + "/" + kPeerTable + ".dbf";
}

std::vector<std::string> indexes(const Driver& d, const std::string& dir)
{
    // Uses the lower-case extension, to go with the ".dbf" of the table.
    return filesIn(dir, kPeerIndexes, d.lowerExt);
}

bool prepare(const Driver& d, const std::string& dir)
{
    // STR(I,7) pads on the left, so the text order of the keys is the order of the numbers: "
    // 9" comes before "     10".
    return makeTable(
        d, dir, table(dir),
        {{"W", 'C', 3, 0}, {"I", 'N', 7, 0}, {"NAME", 'C', 30, 0}, {"NOTIZ", 'M', 10, 0}},
        indexes(d, dir), {"W+STR(I,7)", "UPPER(NAME)", "STR(I,7)"});
}

// Writer `w` appends records W, I = 0 ... appends - 1 and NAME "Pruefling W-I", with a note of
// I % 700 letters on every 5th; for I % 7 == 3 it renames the record right after its append
// under the record lock, which re-reads the record.
int work(Table& t, int w, int appends, Error& err)
{
    const std::string ws = std::to_string(w);
    for (int i = 0; i < appends; ++i) {
        const std::string is = std::to_string(i);
        // The note's length starts again at every multiple of 700, so i = 0 and i = 700 put an
        // empty note and i = 705 one of 5 letters. peerWorkNoteBytes() adds up the same lengths
        // and must change together with this.
        const auto fill = [&](Error& e) {
            return t.putString(0, ws, e) && t.putDouble(1, i, e) &&
                   t.putString(2, "Pruefling " + ws + "-" + is, e) &&
                   (i % 5 != 0 || t.putString(3, std::string(size_t(i % 700), 'n'), e));
        };
        if (!retry([&] { return t.appendRecord(fill, err); }))
            return 2;
        if (!t.unlockAll(&err))
            return 3;
        // No go() is needed, because the record just appended is still the current one. At i = 3
        // writer 1 turns "Pruefling 1-3" into "Zaenker 1-3", which moves only the UPPER(NAME) key.
        if (i % 7 == 3) {
            if (!retry([&] { return t.lockRecord(err); }))
                return 5;
            if (!t.putString(2, "Zaenker " + ws + "-" + is, err) || !t.unlockAll(&err))
                return 6;
        }
    }
    return 0;
}

// The other engine numbers its writers from 1.
int write(const Driver& d, const std::string& dir, ShareMode mode, int id, int appends)
{
    // Ids from 0 become 1, 2 and so on, both in the records and in the error messages.
    return openAndWork(table(dir), indexes(d, dir), mode, id + 1,
                       [&](Table& t, Error& err) { return work(t, id + 1, appends, err); });
}

bool verify(const Driver& d, const std::string& dir, int writers, int appends)
{
    return verifyTable(table(dir), indexes(d, dir), uint32_t(writers) * uint32_t(appends));
}

} // namespace peer

// The realistic load.
namespace realistic
{

// This list, kKeys and kKeyFields are read with the same subscript, so an entry added to one needs
// its partner in the others.
const char* const kIndexNames[] = {"RNAME", "RORT", "RPERS", "RGEBDAT", "RBETRAG", "RTEXT"};
// The key of each index file, and the field it holds.
const char* const kKeys[] = {"UPPER(NAME)",    "ORT+PLZ",          "PERSNR",
                             "DTOS(GEBDATUM)", "STR(BETRAG,10,2)", "UPPER(TEXT0)"};
// Positions in candidate::fields(). For ORT+PLZ only ORT is changed, which is enough to move the
// key.
const int kKeyFields[] = {1, 2, 0, 4, 5, 7};

std::string table(const std::string& dir)
{
    return dir + "/REALSAVE.DBF";
}

std::vector<std::string> indexes(const Driver& d, const std::string& dir)
{
    return filesIn(dir, kIndexNames, d.ext);
}

} // namespace realistic

} // namespace

// The text describes the work, the option names its writer mode, and the functions make, fill and
// check its table. The text repeats figures from the code above and has to follow any change
// there.
const Work kCandidateWork = {
    "candidate-like work (17 fields, 725-byte records, keys UPPER(NAME), ORT+PLZ and PERSNR, a "
    "note on every 5th, after every 7th a key change of a random record)",
    "--writer", candidate::prepare, candidate::write, candidate::verify};

const Work kPeerWork = {
    "the independent engine's work (its table: W C3, I N7, NAME C30, NOTIZ M, 51-byte records; "
    "keys W+STR(I,7), UPPER(NAME) and STR(I,7); a note on every 5th; every 7th renamed under its "
    "record lock right after its append)",
    "--peer-work-writer", peer::prepare, peer::write, peer::verify};

bool prepareRealistic(const Driver& d, const std::string& dir, int records)
{
    // The candidate-like table, filled on an exclusive open, then its six index files.
    if (!makeTable(d, dir, realistic::table(dir), candidate::fields(), {}, {}))
        return false;
    // The records are appended with no index open; each index is then built over the full table.
    // Writer id 0 is used, so every PERSNR starts with "P0-".
    Table t;
    Error err;
    bool ok = t.open(realistic::table(dir), ShareMode::Exclusive, false, err) &&
              candidate::work(t, 0, records, err) == 0;
    const std::vector<std::string> files = realistic::indexes(d, dir);
    for (size_t k = 0; ok && k < files.size(); ++k) {
        IndexOptions o;
        o.keyExpr = realistic::kKeys[k];
        ok = t.createIndex(files[k], d.index, o, {}, err);
    }
    ok = ok && t.close(&err);
    if (!ok)
        std::fprintf(stderr, "no table %s: %s\n", realistic::table(dir).c_str(),
                     err.message.c_str());
    return ok;
}

// Makes `saves` timed saves to random records and adds the milliseconds of each to `times`,
// keeping what is there. `writers` must not be 0, as it divides the interval. On a failure the
// times of the saves already done remain.
int realisticWriter(const Driver& d, const std::string& dir, int id, int writers, int saves,
                    int everyMs, long long startNs, std::vector<double>& times)
{
    using Clock = std::chrono::steady_clock;
    // startNs counts nanoseconds on the steady clock, so writers given the same value follow one
    // timetable.
    const Clock::time_point start{std::chrono::nanoseconds(startNs)};
    const auto every = std::chrono::milliseconds(everyMs);
    return openAndWork(
        realistic::table(dir), realistic::indexes(d, dir), ShareMode::Shared, id,
        [&](Table& t, Error& err) {
            std::mt19937 rng(unsigned(id * 104729 + 3));
            // Read once, since the saves only change existing records. The table must not be
            // empty, or the remainder below would divide by zero.
            const uint32_t records = t.recordCount();
            for (int s = 0; s < saves; ++s) {
                // Spreads the writers over the interval: with 1000 ms and 4 writers, id 1 saves at
                // 250, 1250, 2250 ms. The times are reckoned from the start, so one late save does
                // not shift the later ones, and a writer behind its time goes on without sleeping.
                std::this_thread::sleep_until(start + s * every + every * id / writers);
                const uint32_t r = 1 + rng() % records;
                // Takes the six keys in turn, each writer starting at a different one: id 2 begins
                // with PERSNR, then GEBDATUM.
                const int key = (s + id) % 6;
                const int field = realistic::kKeyFields[key];
                const auto pick = [&](unsigned n) { return unsigned(rng() % n); };
                char value[40];
                switch (key) {
                case 3:
                    // Years 1950 to 1999 and days up to 28, so the date exists in every month.
                    std::snprintf(value, sizeof value, "19%02u%02u%02u", 50 + pick(50),
                                  1 + pick(12), 1 + pick(28));
                    break;
                case 4:
                    // At most 99999.99, which fits the ten places of BETRAG.
                    std::snprintf(value, sizeof value, "%u.%02u", pick(100000), pick(100));
                    break;
                default:
                    std::snprintf(value, sizeof value, "Neu %u-%d-%d", pick(100000), id, s);
                }
                // The clock starts after the sleep and the making of the value, so a time covers
                // finding the record, waiting for its lock, writing and unlocking.
                const auto t0 = Clock::now();
                if (!t.go(r, &err))
                    return 2;
                if (!retry([&] { return t.lockRecord(err); }))
                    return 3;
                // The put call has to suit the field: 3 is the date, 4 the number, the others are
                // text.
                const bool put = key == 3   ? t.putDate(field, value, err)
                                 : key == 4 ? t.putDouble(field, std::atof(value), err)
                                            : t.putString(field, value, err);
                // Field 8 is TEXT1, which is in no key, so each save changes a plain field along
                // with the indexed one.
                if (!put || !t.putString(8, "Gespeichert " + std::to_string(s), err) ||
                    !t.unlockAll(&err))
                    return 4;
                times.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            }
            return 0;
        });
}

bool verifyRealistic(const Driver& d, const std::string& dir, int records)
{
    Table t;
    Error err;
    // The record count must be the one prepared, because the saves add and delete nothing.
    bool ok = t.open(realistic::table(dir), ShareMode::Exclusive, true, err) &&
              t.recordCount() == uint32_t(records);
    // After a failure the remaining indexes are not opened, so err still holds the first message.
    for (const std::string& f : realistic::indexes(d, dir))
        ok = ok && t.openIndex(f, err);
    ok = ok && t.check(err);
    if (!ok)
        std::fprintf(stderr, "check of %s failed: %s\n", realistic::table(dir).c_str(),
                     err.message.c_str());
    return ok;
}

uint64_t peerWorkNoteBytes(int writers, int appends)
{
    uint64_t each = 0;
    // Steps through the appends that carry a note. For 12 appends these are i = 0, 5 and 10, which
    // makes 15 bytes per writer and 30 for two. Only the letters count, not what the memo file
    // adds around them.
    for (int i = 0; i < appends; i += 5)
        each += uint64_t(i % 700);
    return each * uint64_t(writers);
}

} // namespace bench_shared
