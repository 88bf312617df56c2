// Every writing run of the engine under the rules a disk follows (disk_power_cut.h), with a later
// save after it: whatever a power cut anywhere in the run or the save leaves, the next start's
// checks and recovery leave every index refused and rebuilt or agreeing with the table, every
// note readable, and every record that a run reported done in the table; a save on that state
// keeps it so.
#include "disk_power_cut.h"
#include "table_test_util.h"

#include "platform/xbase/dbf_tail.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace xbase;
using namespace table_test;
using disk_power_cut::DiskLog;
using disk_power_cut::Row;
using disk_power_cut::State;
using disk_power_cut::Sweep;
using disk_power_cut::sweepCuts;

namespace
{

std::string noteOf(const std::string& what, int lines)
{
    std::string n;
    for (int k = 0; k < lines; ++k)
        n += what + " Zeile " + std::to_string(k) + ": Prüfung Größe Übung\r\n";
    return n;
}

// The sample's records that no run here changes or removes (the first is changed by the saves,
// the third is marked as deleted, the fourth is cut off by the count in one run).
const Row kUntouched{"Ängström, Björn", ""};

// What a run left to check: the records that must stand once part `done` of it was reported
// done (done < 0: always).
struct Expect {
    int done;
    Row row;
};

struct Setup {
    testsupport::TempDir& dir;
    std::string path;
    std::vector<std::string> indexes;
    const DriverCase& driver;
};

bool appendWithNote(Table& t, const Row& r, Error& err)
{
    return t.appendRecord(
        [&](Error& e) { return t.putString("NAME", r.name, e) && t.putString("NOTIZ", r.note, e); },
        err);
}

// A writing run: what it does before it is recorded, the run itself (it calls log.done() where
// it reports a part done), and what must stand afterwards.
struct RunCase {
    const char* label;
    std::function<void(Setup&)> prepare;
    std::function<bool(Setup&, DiskLog&, Error&)> run;
    std::vector<Expect> expect;
    const char* failing = nullptr; // the kind of step that fails once in the run (fault.h)
};

const Row kSaved{"Neu, Erste", noteOf("Gesichert", 12)};
const Row kBatch[] = {{"Stapel, Eins", noteOf("Stapel eins", 5)},
                      {"Stapel, Zwei", noteOf("Stapel zwei", 9)},
                      {"Stapel, Drei", noteOf("Stapel drei", 3)}};
// The save after each run: a record without a note, so that what it finds wrong is the run's.
const Row kLater{"Spaeter, Gespeichert", ""};
const Row kAfter{"Danach, Neu", noteOf("Danach", 6)};
const Row kCutOff{"Plain ASCII", "kurz"};
const Row kRenamed{"Neu, Erste", "Erste Notiz\r\nmit Umlauten äöü ÄÖÜ ß"};

bool saveFirst(Setup& s, Error& err)
{
    Table t;
    return openSharedWithIndexes(t, s.path, s.indexes, err) && t.go(1, &err) && t.lockRecord(err) &&
           t.putString("NAME", kSaved.name, err) && t.putString("NOTIZ", kSaved.note, err) &&
           t.unlockAll(&err) && t.close(&err);
}

// A save of the first record's name alone.
bool renameFirst(Setup& s, DiskLog& log, Error& err)
{
    Table t;
    const bool ok = openSharedWithIndexes(t, s.path, s.indexes, err) &&
                    renameRecord(t, 1, kRenamed.name, err) && t.close(&err);
    log.done();
    return ok;
}

// A save of the fourth record's name, killed at the first step `kill` answers true for: its
// marks and journals stay for the next writer to put right.
void killSaveOfFourth(Setup& s, const std::function<bool(std::string_view)>& kill)
{
    ASSERT_EQ(runKilledWhen(kill,
                            [&] {
                                Table t;
                                Error err;
                                return openSharedWithIndexes(t, s.path, s.indexes, err) &&
                                       renameRecord(t, 4, "Abgebrochen, Vierte", err);
                            }),
              -1);
    bool journaled = false;
    for (const auto& i : s.indexes)
        journaled = QFileInfo(QString::fromStdString(i) + ".JNL").size() > 0 || journaled;
    ASSERT_TRUE(journaled) << "the kill left no change to put right";
}

const RunCase kRuns[] = {
    {"a save without a note", {}, renameFirst, {{0, kRenamed}}},
    {"a save with a note",
     {},
     [](Setup& s, DiskLog& log, Error& err) {
         const bool ok = saveFirst(s, err);
         log.done();
         return ok;
     },
     {{0, kSaved}}},
    {"a batch of appends with notes",
     {},
     [](Setup& s, DiskLog& log, Error& err) {
         Table t;
         bool ok = openSharedWithIndexes(t, s.path, s.indexes, err) && t.lockFile(err);
         for (const Row& r : kBatch)
             ok = ok && appendWithNote(t, r, err);
         ok = ok && t.unlockAll(&err) && t.close(&err);
         log.done();
         return ok;
     },
     {{0, kBatch[0]}, {0, kBatch[1]}, {0, kBatch[2]}}},
    {"a recovery after a killed save, then a save",
     [](Setup& s) {
         // Killed at its third index write: the mark is set and some of its pages written.
         int writes = 0;
         killSaveOfFourth(
             s, [&](std::string_view step) { return step == "index.write" && ++writes == 3; });
     },
     renameFirst,
     {{0, kRenamed}}},
    {"a recovery after a save killed before its record, then a save",
     [](Setup& s) {
         // Killed with every page of its change written: the recovery writes each of them
         // back, under the dead writer's mark.
         killSaveOfFourth(s, [](std::string_view step) { return step == "record.write"; });
     },
     renameFirst,
     {{0, kRenamed}}},
    {"a batch whose table sync fails, reported failed",
     {},
     [](Setup& s, DiskLog& log, Error& err) {
         Table t;
         bool ok = openSharedWithIndexes(t, s.path, s.indexes, err) && t.lockFile(err);
         for (const Row& r : kBatch)
             ok = ok && appendWithNote(t, {r.name, ""}, err);
         ok = ok && t.unlockAll(&err);
         (void)t.close();
         if (ok)
             err.message = "the batch went through although its sync failed";
         log.done();
         return !ok;
     },
     {},
     "record.sync"},
    {"a re-index",
     {},
     [](Setup& s, DiskLog& log, Error& err) {
         Table t;
         const bool ok = openWithIndexes(t, s.path, ShareMode::Exclusive, s.indexes, err) &&
                         t.reindex(err) && t.close(&err);
         log.done();
         return ok;
     },
     {}},
    {"a pack",
     {},
     [](Setup& s, DiskLog& log, Error& err) {
         Table t;
         const bool ok = openWithIndexes(t, s.path, ShareMode::Exclusive, s.indexes, err) &&
                         t.pack(err) && t.close(&err);
         log.done();
         return ok;
     },
     {}},
    {"the count repair and the rebuild after it",
     [](Setup& s) {
         // The header counts the first three of the four records.
         QByteArray b = fileBytes(QString::fromStdString(s.path));
         b[4] = 3;
         setFileBytes(QString::fromStdString(s.path), b);
     },
     [](Setup& s, DiskLog& log, Error& err) {
         const TailRepair r = putCountRight(s.path);
         Table t;
         const bool ok = r.kind == TailRepair::Kind::Kept &&
                         openWithIndexes(t, s.path, ShareMode::Exclusive, s.indexes, err) &&
                         t.reindex(err) && t.close(&err);
         if (r.kind != TailRepair::Kind::Kept)
             err.message = "the count was not put right: " + r.message;
         log.done();
         return ok;
     },
     {{0, kCutOff}}},
    {"the count repair of a last record whose bytes were lost, and the rebuild after it",
     [](Setup& s) {
         // A power cut kept the header's count of five records and the file's new length, and
         // lost the bytes of the fifth: where it begins stands the old end mark, then zeros.
         QByteArray b = fileBytes(QString::fromStdString(s.path));
         const int record = uint8_t(b[10]) | uint8_t(b[11]) << 8;
         b[4] = 5;
         if (b.endsWith('\x1A'))
             b.chop(1);
         b.append('\x1A');
         b.append(QByteArray(record - 1, '\0'));
         setFileBytes(QString::fromStdString(s.path), b);
     },
     [](Setup& s, DiskLog& log, Error& err) {
         const TailRepair r = putCountRight(s.path);
         Table t;
         const bool ok = r.kind == TailRepair::Kind::Counted && r.onFile == 4 &&
                         openWithIndexes(t, s.path, ShareMode::Exclusive, s.indexes, err) &&
                         t.reindex(err) && t.close(&err);
         if (r.kind != TailRepair::Kind::Counted || r.onFile != 4)
             err.message = "the count was not set to the records on file: " + r.message;
         log.done();
         return ok;
     },
     {{0, kCutOff}}},
};

// Every record of the table by name, with its note ("\x01" for a note that cannot be read).
std::map<std::string, std::string> recordsOf(Table& t)
{
    std::map<std::string, std::string> out;
    const int memo = t.fieldIndex("NOTIZ");
    const uint32_t n = t.recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!t.go(r))
            continue;
        std::string note;
        Error err;
        if (!t.getMemo(memo, note, err))
            note = "\x01";
        out[t.getTrimmed("NAME")] = note;
    }
    return out;
}

struct Tally {
    int states = 0, same = 0, putRight = 0, rebuilt = 0, refused = 0, wrong = 0;
    std::string firstWrong;
};

// Whether the indexes could be rebuilt: an exclusive open of the table with its index files and a
// rebuild of them.
bool rebuild(const Setup& s, Error& err)
{
    Table t;
    return openWithIndexes(t, s.path, ShareMode::Exclusive, s.indexes, err) && t.reindex(err) &&
           t.close(&err);
}

// What a program that counts the records by the file's size finds wrong with the table: records
// the header does not count ("" when nothing).
std::string sizeReaderFindings(const std::string& path)
{
    const QByteArray b = fileBytes(QString::fromStdString(path));
    if (b.size() < 12)
        return "the table is cut to " + std::to_string(b.size()) + " bytes";
    const auto u = [&](int at, int n) {
        uint64_t v = 0;
        for (int k = n - 1; k >= 0; --k)
            v = v << 8 | uint8_t(b[at + k]);
        return v;
    };
    const uint64_t hl = u(8, 2), rl = u(10, 2), count = u(4, 4);
    const uint64_t bySize = (uint64_t(b.size()) - hl) / rl;
    if (bySize != count)
        return "the header counts " + std::to_string(count) + " records, the file's size " +
               std::to_string(bySize);
    return {};
}

// How the next start comes to the folder: through the start's count repair, or through "Index
// neu" (the indexes rebuilt on an exclusive open, no count repair before it; a rebuild refused
// for records behind the count is followed by the count repair and the rebuild).
enum class Start { CountRepair, IndexNeu };

// The next start on the folder as it is: the count put right (the indexes rebuilt after it),
// the indexes a change left unfinished rebuilt, then a shared open with every index, the whole
// check and the records that must stand (`must`; of them the first `kept` stand whatever the
// run reported); then a save, the whole check again and what a reader that counts the records
// by the file's size finds. An open that is refused with a reason names what it cannot take: not
// silent, unless a run reported done lies behind it. Returns what was wrong ("" when nothing).
std::string startAndSave(const Setup& s, const std::vector<Row>& must, size_t kept, Tally& tally,
                         Start start = Start::CountRepair)
{
    const auto refused = [&](const std::string& why) {
        ++tally.refused;
        return must.size() == kept ? std::string() : "refused after a run said it was done: " + why;
    };
    Error err;
    // "Index neu" that went through is the whole start; one refused for records behind the
    // count leaves them to the start's count repair.
    bool repair = true;
    if (start == Start::IndexNeu) {
        repair = !rebuild(s, err);
        if (repair && err.message.find("Hinter dem letzten gezählten Satz") == std::string::npos)
            return refused("Index neu: " + err.message);
    }
    if (repair)
        if (const std::string failed =
                disk_power_cut::startRepairs(s.path, s.indexes, tally.putRight, tally.rebuilt);
            !failed.empty())
            return refused(failed);
    for (int round = 0; round < 2; ++round) {
        Table t;
        if (!openSharedWithIndexes(t, s.path, s.indexes, err))
            return refused(err.message);
        std::vector<KeyFault> faults;
        if (!t.check(err, &faults))
            return "the start took the files for sound, the whole check says: " + err.message;
        const auto records = recordsOf(t);
        for (const Row& w : must) {
            const auto f = records.find(w.name);
            if (f == records.end())
                return "the record " + w.name + " is lost";
            if (f->second != w.note)
                return "the note of " + w.name + " reads \"" + f->second.substr(0, 40) + "\"";
        }
        if (round == 1) {
            if (!records.count(kAfter.name) || records.at(kAfter.name) != kAfter.note)
                return "the save after the start is lost";
            break;
        }
        if (const std::string f = sizeReaderFindings(s.path); !f.empty())
            return "before the save after the start, " + f;
        if (!appendWithNote(t, kAfter, err) || !t.unlockAll(&err) || !t.close(&err))
            return "the save after the start failed: " + err.message;
        if (const std::string f = sizeReaderFindings(s.path); !f.empty())
            return "after the save after the start, " + f;
    }
    return {};
}

// One run with the later save, every power cut of the family laid down and started on.
void sweep(const DriverCase& driver, const RunCase& c, Tally& tally,
           Start start = Start::CountRepair)
{
    testsupport::TempDir dir;
    Setup s{dir, {}, {}, driver};
    ASSERT_NO_FATAL_FAILURE(makeIndexedSample(dir, driver, "CUT.DBF", 1, s.path, s.indexes));
    if (c.prepare) {
        ASSERT_NO_FATAL_FAILURE(c.prepare(s));
    }
    DiskLog log;
    Error err;
    bool ran = false, saved = false, failed = false;
    log.record(
        dir.str(), 512,
        [&] {
            ran = c.run(s, log, err);
            if (!ran)
                return;
            Table t;
            saved = openSharedWithIndexes(t, s.path, s.indexes, err) &&
                    appendWithNote(t, kLater, err) && t.unlockAll(&err) && t.close(&err);
            log.done();
        },
        [&](std::string_view step) {
            return c.failing && stepKind(step) == c.failing && !std::exchange(failed, true);
        });
    ASSERT_TRUE(ran) << err.message;
    ASSERT_TRUE(saved) << err.message;
    const size_t laterSave = 1;
    const auto judge = [&](const State& cut) {
        std::vector<Row> must{kUntouched};
        for (const Expect& e : c.expect)
            if (e.done < 0 || log.reportedDone(size_t(e.done), cut))
                must.push_back(e.row);
        if (log.reportedDone(laterSave, cut))
            must.push_back(kLater);
        return startAndSave(s, must, 1, tally, start);
    };
    const Sweep swept = sweepCuts(log, judge, {&tally.putRight, &tally.rebuilt, &tally.refused});
    tally.states = swept.states;
    tally.same = swept.same;
    tally.wrong = swept.wrong;
    tally.firstWrong = swept.first;
}

class DiskPowerCut : public ::testing::TestWithParam<std::tuple<RunCase, DriverCase>>
{
  protected:
    void TearDown() override { setFaultHook({}); }
};

TEST_P(DiskPowerCut, ARunWithASaveAfterItLeavesNothingSilentlyWrong)
{
    const auto& [c, driver] = GetParam();
    Tally tally;
    sweep(driver, c, tally);
    std::printf("[ %s, %s ] power cuts %d (and %d the same), count put right %d, rebuilt %d, "
                "refused %d, wrong %d\n",
                driver.label, c.label, tally.states, tally.same, tally.putRight, tally.rebuilt,
                tally.refused, tally.wrong);
    EXPECT_EQ(tally.wrong, 0) << "first: " << tally.firstWrong;
    EXPECT_GT(tally.states, 20);
}

INSTANTIATE_TEST_SUITE_P(RunsAndDrivers, DiskPowerCut,
                         ::testing::Combine(::testing::ValuesIn(kRuns),
                                            ::testing::ValuesIn(kDriverCases)),
                         [](const auto& info) {
                             return testsupport::caseName(
                                 std::string(std::get<0>(info.param).label) + "_" +
                                 std::get<1>(info.param).label);
                         });

// A batch of appends whose journals a power cut may lose, then "Index neu" (no count repair
// before it) and a save: no index file is built around the batch's records behind the count, and
// no save writes over them.
class DiskPowerCutIndexNeu : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void TearDown() override { setFaultHook({}); }
};

TEST_P(DiskPowerCutIndexNeu, ABatchThenIndexNeuAndASaveLeaveNothingSilentlyWrong)
{
    const RunCase& batch = kRuns[2];
    ASSERT_EQ(std::string(batch.label), "a batch of appends with notes");
    Tally tally;
    sweep(GetParam(), batch, tally, Start::IndexNeu);
    std::printf("[ %s, %s, Index neu ] power cuts %d (and %d the same), count put right %d, "
                "rebuilt %d, refused %d, wrong %d\n",
                GetParam().label, batch.label, tally.states, tally.same, tally.putRight,
                tally.rebuilt, tally.refused, tally.wrong);
    EXPECT_EQ(tally.wrong, 0) << "first: " << tally.firstWrong;
    EXPECT_GT(tally.states, 20);
}

INSTANTIATE_TEST_SUITE_P(Drivers, DiskPowerCutIndexNeu, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
