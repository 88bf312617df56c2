// A run that reported success is on the disk, whatever it changed: under the rules a disk
// follows (disk_power_cut.h), over the other engine's table (../shared/xbase-peer, both formats).
// One table of runs that change files without moving an index key or without any index file to
// mark: a shared save that moves no key, a save and a batch into a table without index files, an
// exclusive open that appends and closes, a new table made and its first record saved; each is
// followed by a later shared append of this engine. After every power cut of the family the next
// start puts the count right and rebuilds what a change left marked; then every record a run
// reported done stands with its note, no record within the count is without its deletion flag,
// the whole check passes, and the other engine appends (where the table has its index files) and
// checks the files, after which this engine's check passes again. A file the start cannot open is
// allowed only while no run had reported done.
#include "disk_power_cut.h"
#include "peer_engine.h"
#include "table_test_util.h"

#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cctype>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace xbase;
using namespace table_test;
using namespace peer_engine;
using disk_power_cut::DiskLog;
using disk_power_cut::Row;
using disk_power_cut::State;

namespace
{

// The folder of a case: the other engine's table under the names this engine opens.
struct Folder {
    testsupport::TempDir& dir;
    const Format& format;
    std::string path;
    std::vector<std::string> indexes; // empty: a table without index files

    // This engine's names of the files (upper case) with the other engine's (lower case).
    std::vector<std::pair<QString, QString>> names() const
    {
        std::vector<std::pair<QString, QString>> out = {
            {"LOAD.DBF", "load.dbf"},
            {QString("LOAD") + format.memoExt,
             QString("load") + QString(format.memoExt).toLower()}};
        for (const char* n : kIndexNames)
            out.push_back({QString(n) + format.indexExt, (QString(n) + format.indexExt).toLower()});
        return out;
    }
    // Gives the files the other engine's names (`peer`) or this engine's.
    void rename(bool peer) const
    {
        for (const auto& [up, low] : names())
            if (peer)
                QFile::rename(dir.file(up), dir.file(low));
            else
                QFile::rename(dir.file(low), dir.file(up));
    }
};

bool appendRow(Table& t, int i, const Row& r, Error& err)
{
    return t.appendRecord(
        [&](Error& e) {
            return t.putString("W", "8", e) && t.putDouble("I", i, e) &&
                   t.putString("NAME", r.name, e) && t.putString("NOTIZ", r.note, e);
        },
        err);
}

Row ownRow(int i)
{
    return {ownName(i), ownNote(ownName(i))};
}

const Row kLater{"Spaeter 8-9", "Notiz von Spaeter 8-9\r\nzweite Zeile"};

enum class Start {
    PeerTable,    // the other engine's table with its three index files and two records of ours
    NoIndexFiles, // the same without its index files
    NoTable,      // an empty folder
};

struct Case {
    const char* label;
    Start start;
    std::function<bool(Folder&, Error&)> run; // whether it reported success
    std::vector<Row> expect;                  // what stands once it did
    // Whether the cuts inside the run are judged whole. A run on a table held alone promises its
    // changes once it reported done; a cut inside it may keep records it appended behind the
    // count without their notes (the start's count repair takes them in, the whole check names
    // their notes as lost), so of those cuts only the records the count names are judged: none
    // of them zeroed.
    bool insideJudged = true;
    // Whether what the run appends is counted, at every cut, as a leading run of its records
    // (all of them, none, or those the count repair took in from behind the count, up to the
    // first one a power cut lost), each record with its note.
    bool leadingRun = false;
    // The other engine appends and checks after every n-th cut (a run with many cuts).
    int peerEvery = 1;
};

constexpr int kBefore = 2;
const Row kSavedAlone{"Geaendert 8-0", "Geaenderte Notiz\r\nvon Eigener 8-0"};

std::vector<Row> rowsFrom(int first, int n)
{
    std::vector<Row> out;
    for (int i = first; i < first + n; ++i)
        out.push_back(ownRow(i));
    return out;
}

bool appendRows(Table& t, int first, int n, Error& err)
{
    for (int i = first; i < first + n; ++i)
        if (!appendRow(t, i, ownRow(i), err))
            return false;
    return true;
}

// The other engine's LOAD table made anew by this engine, in the folder's format, without records.
bool createLoad(const Folder& f, Error& err)
{
    const std::vector<FieldInfo> fields = {
        {"W", 'C', 3, 0}, {"I", 'N', 7, 0}, {"NAME", 'C', 30, 0}, {"NOTIZ", 'M', 10, 0}};
    const TableFormat format =
        std::string(f.format.memoExt) == ".FPT" ? TableFormat::FoxPro2 : TableFormat::DBase3Memo;
    return Table::create(f.path, fields, format, CodePage::Ansi1252, err);
}

// Enough records of this engine, each with a note, to span several blocks of the table.
constexpr int kMany = 24;

const Case kCases[] = {
    // A points save: the name written again in other letters keeps every key (UPPER(NAME)).
    {"save_moving_no_key",
     Start::PeerTable,
     [](Folder& f, Error& err) {
         Table t;
         return openSharedWithIndexes(t, f.path, f.indexes, err) && t.go(1, &err) &&
                t.lockRecord(err) && t.putString("NAME", "EIGENER 8-0", err) && t.unlockAll(&err) &&
                t.close(&err);
     },
     {{"EIGENER 8-0", ownNote(ownName(0))}}},
    {"save_without_index_files",
     Start::NoIndexFiles,
     [](Folder& f, Error& err) {
         Table t;
         return openSharedWithIndexes(t, f.path, f.indexes, err) && t.go(1, &err) &&
                t.lockRecord(err) && t.putString("NAME", kSavedAlone.name, err) &&
                t.putString("NOTIZ", kSavedAlone.note, err) && t.unlockAll(&err) && t.close(&err);
     },
     {kSavedAlone}},
    {"batch_without_index_files", Start::NoIndexFiles,
     [](Folder& f, Error& err) {
         Table t;
         return openSharedWithIndexes(t, f.path, f.indexes, err) && t.lockFile(err) &&
                appendRows(t, kBefore, 3, err) && t.unlockAll(&err) && t.close(&err);
     },
     rowsFrom(kBefore, 3)},
    {"batch_of_many_appends", Start::PeerTable,
     [](Folder& f, Error& err) {
         Table t;
         return openSharedWithIndexes(t, f.path, f.indexes, err) && t.lockFile(err) &&
                appendRows(t, kBefore, kMany, err) && t.unlockAll(&err) && t.close(&err);
     },
     rowsFrom(kBefore, kMany), true, true, 8},
    {"exclusive_appends_and_close", Start::PeerTable,
     [](Folder& f, Error& err) {
         Table t;
         return openWithIndexes(t, f.path, ShareMode::Exclusive, f.indexes, err) &&
                appendRows(t, kBefore, kMany, err) && t.close(&err);
     },
     rowsFrom(kBefore, kMany), false, false, 4},
    {"new_table_and_its_first_save", Start::NoTable,
     [](Folder& f, Error& err) {
         Table t;
         return createLoad(f, err) && openSharedWithIndexes(t, f.path, f.indexes, err) &&
                appendRows(t, 0, 1, err) && t.unlockAll(&err) && t.close(&err);
     },
     rowsFrom(0, 1)},
};

using Param = FormatCase<Case>;

// The other engine's check of the table with the index files the folder has; its exit status.
int peerCheckFolder(const Folder& f, std::string& report)
{
    return f.indexes.empty() ? peerCheck(f.dir.str(), f.format.driver, report, {})
                             : peerCheck(f.dir.str(), f.format.driver, report);
}

// The other engine's append of `records` records (where the table has index files; from six on,
// one of them with a note) and its check of the files; "" when both went through.
std::string peerAppendAndCheck(const Folder& f, int records = 3)
{
    std::string report;
    f.rename(true);
    const int appended =
        f.indexes.empty() ? 0 : peerAppend(f.dir.str(), f.format.driver, records, report);
    const std::string appendReport = report;
    const int checked = peerCheckFolder(f, report);
    f.rename(false);
    if (appended != 0)
        return "the other engine's append failed: " + appendReport;
    if (checked != 0)
        return "the other engine's check failed: " + report;
    return {};
}

struct Tally {
    int states = 0, putRight = 0, rebuilt = 0, refused = 0, peerRuns = 0, inside = 0, wrong = 0;
    std::string firstWrong;
};

// What the count names that is no record: a record within the count without its deletion flag
// or with zeroed bytes (no field of the table holds a zero byte). "" when nothing.
std::string countedHoles(const Folder& f)
{
    const QByteArray dbf = fileBytes(QString::fromStdString(f.path));
    if (dbf.size() < 12)
        return "the table's header is short";
    const auto u16 = [&](int at) { return uint8_t(dbf[at]) | uint8_t(dbf[at + 1]) << 8; };
    const uint32_t count = uint8_t(dbf[4]) | uint8_t(dbf[5]) << 8 | uint8_t(dbf[6]) << 16 |
                           uint32_t(uint8_t(dbf[7])) << 24;
    const uint32_t hl = u16(8), rl = u16(10);
    for (uint32_t r = 0; r < count; ++r) {
        const qsizetype at = qsizetype(hl) + qsizetype(r) * rl;
        if (at < dbf.size() && dbf[at] != ' ' && dbf[at] != '*')
            return "record " + std::to_string(r + 1) + " is counted without a deletion flag";
        if (dbf.mid(at, rl).contains('\0'))
            return "record " + std::to_string(r + 1) + " is counted with zeroed bytes";
    }
    return {};
}

// This engine's look at the files: every record within the count with its deletion flag and
// none zeroed, the whole check, the records of `must` with their notes, and of `run` a leading
// run, each with its note. "" when all is right.
std::string ownCheck(const Folder& f, const std::vector<Row>& must, const std::vector<Row>& run)
{
    if (const std::string holes = countedHoles(f); !holes.empty())
        return holes;
    Table t;
    Error err;
    if (!openSharedWithIndexes(t, f.path, f.indexes, err))
        return "the table cannot be opened after the start: " + err.message;
    if (!t.check(err))
        return "the start took the files for sound, the whole check says: " + err.message;
    std::map<std::string, std::string> records;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (!t.go(r, &err))
            return "record " + std::to_string(r) + " cannot be read: " + err.message;
        std::string note;
        if (!t.getMemo(t.fieldIndex("NOTIZ"), note, err))
            note = "\x01";
        records[t.getTrimmed("NAME")] = note;
    }
    for (const Row& w : must) {
        const auto found = records.find(w.name);
        if (found == records.end())
            return "the record " + w.name + " is lost";
        if (found->second != w.note)
            return "the note of " + w.name + " reads \"" + found->second.substr(0, 40) + "\"";
    }
    const Row* missing = nullptr;
    for (const Row& w : run) {
        const auto found = records.find(w.name);
        if (found == records.end()) {
            missing = missing ? missing : &w;
            continue;
        }
        if (missing)
            return "the record " + w.name + " of the run is counted, " + missing->name +
                   " before it is not";
        if (found->second != w.note)
            return "the note of " + w.name + " reads \"" + found->second.substr(0, 40) + "\"";
    }
    return {};
}

// The next start on the folder as a power cut left it, the checks of both engines and the other
// engine's append between them (`peer`; without it this engine's checks alone); `run` as for
// ownCheck. "" when nothing is wrong.
std::string startAndCheck(const Folder& f, const std::vector<Row>& must,
                          const std::vector<Row>& run, bool peer, Tally& tally)
{
    const auto refused = [&](const std::string& why) {
        ++tally.refused;
        return must.empty() ? std::string() : "refused after a run said it was done: " + why;
    };
    if (!QFile::exists(QString::fromStdString(f.path)))
        return refused("the table is not there");
    if (const std::string failed =
            disk_power_cut::startRepairs(f.path, f.indexes, tally.putRight, tally.rebuilt);
        !failed.empty())
        return refused(failed);
    Error err;
    {
        Table t;
        if (!openSharedWithIndexes(t, f.path, f.indexes, err))
            return refused(err.message);
    }
    if (const std::string wrong = ownCheck(f, must, run); !wrong.empty())
        return wrong;
    if (!peer)
        return {};
    ++tally.peerRuns;
    if (const std::string wrong = peerAppendAndCheck(f); !wrong.empty())
        return wrong;
    if (const std::string wrong = ownCheck(f, must, run); !wrong.empty())
        return "after the other engine's append: " + wrong;
    return {};
}

// Lays down the folder a case starts from (`start`): the other engine's table under this
// engine's names with two records of ours, without its index files, or nothing.
void prepareFolder(Folder& folder, Start start)
{
    folder.path = folder.dir.str() + "/LOAD.DBF";
    if (start == Start::NoTable)
        return;
    ASSERT_TRUE(makePeerTable(folder.dir, folder.format, false));
    folder.rename(false);
    for (const char* n : kIndexNames)
        folder.indexes.push_back(folder.dir.str() + "/" + n + folder.format.indexExt);
    Table t;
    Error err;
    ASSERT_TRUE(openSharedWithIndexes(t, folder.path, folder.indexes, err)) << err.message;
    for (int i = 0; i < kBefore; ++i)
        ASSERT_TRUE(appendRow(t, i, ownRow(i), err) && t.unlockAll(&err)) << err.message;
    ASSERT_TRUE(t.close(&err)) << err.message;
    if (start == Start::NoIndexFiles) {
        for (const auto& i : folder.indexes)
            ASSERT_TRUE(QFile::remove(QString::fromStdString(i)));
        folder.indexes.clear();
    }
}

bool peerMissing()
{
    return !QFile::exists(QString::fromStdString(kPeerDir + "/hload"));
}

class SaveSync : public ::testing::TestWithParam<Param>
{
  protected:
    void SetUp() override
    {
        if (peerMissing())
            GTEST_SKIP() << "no independent xBase engine at " << kPeerDir;
        ASSERT_NO_FATAL_FAILURE(prepareFolder(folder, GetParam().c.start));
    }
    void TearDown() override { setFaultHook({}); }

    testsupport::TempDir dir;
    Folder folder{dir, GetParam().format, {}, {}};
};

TEST_P(SaveSync, WhatARunReportedDoneIsOnTheDiskAfterAnyPowerCut)
{
    const Case& c = GetParam().c;
    DiskLog log;
    Error err;
    bool ran = false, later = false;
    log.record(dir.str(), 512, [&] {
        ran = c.run(folder, err);
        log.done();
        if (!ran)
            return;
        Table t;
        later = openSharedWithIndexes(t, folder.path, folder.indexes, err) &&
                appendRow(t, 9, kLater, err) && t.unlockAll(&err) && t.close(&err);
        log.done();
    });
    ASSERT_TRUE(ran) << err.message;
    ASSERT_TRUE(later) << err.message;
    Tally tally;
    std::set<size_t> seen;
    for (const State& cut : log.powerCuts()) {
        if (!seen.insert(log.digest(cut)).second)
            continue;
        log.layDown(cut);
        std::string wrong;
        if (!c.insideJudged && !log.reportedDone(0, cut)) {
            ++tally.inside;
            int putRight = 0, rebuilt = 0;
            if (const std::string failed =
                    disk_power_cut::startRepairs(folder.path, folder.indexes, putRight, rebuilt);
                failed.empty())
                wrong = countedHoles(folder);
        } else {
            std::vector<Row> must;
            if (log.reportedDone(0, cut))
                must = c.expect;
            if (log.reportedDone(1, cut))
                must.push_back(kLater);
            wrong = startAndCheck(folder, must, c.leadingRun ? c.expect : std::vector<Row>{},
                                  tally.states % c.peerEvery == 0, tally);
            ++tally.states;
        }
        if (!wrong.empty() && tally.wrong++ == 0)
            tally.firstWrong = cut.label + ": " + wrong;
    }
    std::printf("[ %s, %s ] power cuts %d (and %d inside a run held alone, judged for holes "
                "alone), count put right %d, rebuilt %d, refused %d, other engine after %d, "
                "wrong %d\n",
                GetParam().format.label, c.label, tally.states, tally.inside, tally.putRight,
                tally.rebuilt, tally.refused, tally.peerRuns, tally.wrong);
    EXPECT_EQ(tally.wrong, 0) << "first: " << tally.firstWrong;
    EXPECT_GT(tally.states, 5);
}

// The same runs with the table's first sync failing: none reports success, and the failure is
// told.
TEST_P(SaveSync, ARunWhoseTableSyncFailsReportsItsFailure)
{
    const Case& c = GetParam().c;
    bool failed = false;
    setFaultHook([&](std::string_view step) {
        return stepKind(step) == "record.sync" && !std::exchange(failed, true);
    });
    Error err;
    const bool ran = c.run(folder, err);
    setFaultHook({});
    ASSERT_TRUE(failed) << "the run never synced its table";
    EXPECT_FALSE(ran) << "a run whose table sync failed reported success";
    EXPECT_FALSE(err.message.empty());
}

INSTANTIATE_TEST_SUITE_P(Runs, SaveSync, ::testing::ValuesIn(eachFormat(kCases)),
                         [](const ::testing::TestParamInfo<Param>& p) {
                             return std::string(p.param.format.driver) + "_" + p.param.c.label;
                         });

// Runs on a table held alone (an exclusive open; a new table made, filled and given its index
// files), judged at every power cut of the family, inside the run too: after the next start (count
// repair, rebuild of what a change left marked) every index file the start takes for sound agrees
// with the table, every record of the run on file has its note or a note the check names as lost
// (never another text, an empty one included), nothing the run reported done is lost, and the other
// engine appends and checks the files. The other engine appends first, a record with a note among
// its records: it places its note where the memo file's header says the free blocks begin, so a
// header that lost the run's blocks would let it write over a note the count names; no note of
// the run's records changes by its append.
struct HeldAloneCase {
    const char* label;
    Start start;
    std::function<bool(Folder&, Error&)> run; // whether it reported success
    std::vector<Row> appended;                // the records it appends, in order
    std::vector<Row> changed;                 // the records it changes, as they stand after it
};

constexpr int kHeldAloneRows = 6;
// The other engine's append after the start: its sixth record has a note of five letters.
constexpr int kPeerRecordsWithANote = 6;

// The new LOAD table of a folder without one, in the folder's format, held alone in `t`.
bool createLoadTable(const Folder& f, Table& t, Error& err)
{
    return createLoad(f, err) && t.open(f.path, ShareMode::Exclusive, false, err);
}

// The other engine's three index files of the LOAD table (its names, keys and tags) built from
// the table `t` holds alone; the folder names them from here on.
bool buildLoadIndexes(Folder& f, Table& t, Error& err)
{
    const char* keys[] = {"W+STR(I,7)", "UPPER(NAME)", "STR(I,7)"};
    const IndexFormat format =
        std::string(f.format.indexExt) == ".CDX" ? IndexFormat::CDX : IndexFormat::NTX;
    std::vector<IndexBuild> builds;
    f.indexes.clear();
    for (size_t k = 0; k < std::size(kIndexNames); ++k) {
        f.indexes.push_back(f.dir.str() + "/" + kIndexNames[k] + f.format.indexExt);
        IndexOptions o;
        o.keyExpr = keys[k];
        builds.push_back({f.indexes.back(), format, o});
    }
    std::vector<Error> errors;
    if (t.createIndexes(builds, {}, errors))
        return true;
    for (const Error& e : errors)
        if (e)
            err = e;
    return false;
}

const HeldAloneCase kHeldAlone[] = {
    {"exclusive_appends_replaces_and_close",
     Start::PeerTable,
     [](Folder& f, Error& err) {
         Table t;
         return openWithIndexes(t, f.path, ShareMode::Exclusive, f.indexes, err) &&
                appendRows(t, kBefore, kHeldAloneRows, err) && t.go(1, &err) &&
                t.putString("NAME", "Geaendert 8-0", err) && t.go(2, &err) &&
                t.putDouble("I", 77, err) && t.close(&err);
     },
     rowsFrom(kBefore, kHeldAloneRows),
     {{"Geaendert 8-0", ownNote(ownName(0))}}},
    // Appends under the file lock of a table held alone, as an import into it makes them.
    {"exclusive_appends_under_the_file_lock",
     Start::PeerTable,
     [](Folder& f, Error& err) {
         Table t;
         return openWithIndexes(t, f.path, ShareMode::Exclusive, f.indexes, err) &&
                t.lockFile(err) && appendRows(t, kBefore, kHeldAloneRows, err) &&
                t.unlockAll(&err) && t.close(&err);
     },
     rowsFrom(kBefore, kHeldAloneRows),
     {}},
    // A new table filled and then given its index files, as a copy or a reorganisation makes
    // one, and one given its index files while empty and then filled.
    {"new_table_filled_then_indexed",
     Start::NoTable,
     [](Folder& f, Error& err) {
         Table t;
         return createLoadTable(f, t, err) && appendRows(t, 0, kHeldAloneRows, err) &&
                buildLoadIndexes(f, t, err) && t.close(&err);
     },
     rowsFrom(0, kHeldAloneRows),
     {}},
    {"new_table_indexed_then_filled",
     Start::NoTable,
     [](Folder& f, Error& err) {
         Table t;
         return createLoadTable(f, t, err) && buildLoadIndexes(f, t, err) &&
                appendRows(t, 0, kHeldAloneRows, err) && t.close(&err);
     },
     rowsFrom(0, kHeldAloneRows),
     {}},
};

struct HeldAloneTally {
    int refused = 0, notesNamed = 0, putRight = 0, rebuilt = 0;
};

// Every record of the table by name: its note, or "\x01" when the read names it as lost.
std::map<std::string, std::string> notesByName(Table& t, Error& err)
{
    std::map<std::string, std::string> out;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (!t.go(r, &err))
            return {};
        std::string note;
        Error e;
        if (!t.getMemo(t.fieldIndex("NOTIZ"), note, e))
            note = "\x01";
        out[t.getTrimmed("NAME")] = note;
    }
    return out;
}

// Which index file of an open table disagrees with it ("" when none).
std::string disagreeing(Table& t, const Folder& f)
{
    const std::vector<bool> each = t.checkEach();
    for (size_t k = 0; k < each.size(); ++k)
        if (each[k])
            return f.indexes.at(k);
    return {};
}

// The next start on a state of a run held alone and what follows it (see above). `must`: what
// the run reported done; `run`: the records it appends. "" when nothing is wrong.
std::string startHeldAlone(const Folder& f, const std::vector<Row>& must,
                           const std::vector<Row>& run, HeldAloneTally& tally)
{
    const auto refused = [&](const std::string& why) {
        ++tally.refused;
        return must.empty() ? std::string() : "refused after a run said it was done: " + why;
    };
    if (!QFile::exists(QString::fromStdString(f.path)))
        return refused("the table is not there");
    if (const std::string failed =
            disk_power_cut::startRepairs(f.path, f.indexes, tally.putRight, tally.rebuilt);
        !failed.empty())
        return refused(failed);
    Error err;
    {
        Table t;
        if (!openSharedWithIndexes(t, f.path, f.indexes, err))
            return refused(err.message);
        if (const std::string holes = countedHoles(f); !holes.empty())
            return holes;
        if (const std::string i = disagreeing(t, f); !i.empty())
            return "the start took " + i + " for sound; it disagrees with the table";
        const auto notes = notesByName(t, err);
        bool named = false;
        for (const Row& w : run) {
            const auto found = notes.find(w.name);
            if (found == notes.end())
                continue;
            named = named || found->second == "\x01";
            if (found->second != w.note && found->second != "\x01")
                return "the note of " + w.name + " reads \"" + found->second.substr(0, 40) +
                       "\" and nothing names it as lost";
        }
        tally.notesNamed += named ? 1 : 0;
        for (const Row& w : must) {
            const auto found = notes.find(w.name);
            if (found == notes.end() || found->second != w.note)
                return "the record " + w.name + " the run reported done is lost or changed";
        }
        if (!must.empty() && !t.check(err))
            return "after a run reported done, the whole check says: " + err.message;
        if (!t.close(&err))
            return "the table cannot be closed after the start: " + err.message;
        if (const std::string wrong = peerAppendAndCheck(f, kPeerRecordsWithANote); !wrong.empty())
            return "the other engine's first append: " + wrong;
        Table u;
        if (!openSharedWithIndexes(u, f.path, f.indexes, err))
            return "after the other engine's append the table cannot be opened: " + err.message;
        const auto after = notesByName(u, err);
        for (const Row& w : run) {
            const auto was = notes.find(w.name);
            const auto now = after.find(w.name);
            if (was != notes.end() && (now == after.end() || now->second != was->second))
                return "the other engine's append wrote over the note of " + w.name +
                       ": it reads \"" +
                       (now == after.end() ? std::string("(gone)") : now->second.substr(0, 40)) +
                       "\"";
        }
        if (!appendRow(u, 9, kLater, err) || !u.unlockAll(&err) || !u.close(&err))
            return "the save after the start failed: " + err.message;
    }
    if (const std::string wrong = peerAppendAndCheck(f); !wrong.empty())
        return wrong;
    Table t;
    if (!openSharedWithIndexes(t, f.path, f.indexes, err))
        return "after the other engine's append the table cannot be opened: " + err.message;
    if (const std::string i = disagreeing(t, f); !i.empty())
        return "after the other engine's append " + i + " disagrees with the table";
    return {};
}

using HeldAloneParam = FormatCase<HeldAloneCase>;

class HeldAlonePowerCut : public ::testing::TestWithParam<HeldAloneParam>
{
  protected:
    void SetUp() override
    {
        if (peerMissing())
            GTEST_SKIP() << "no independent xBase engine at " << kPeerDir;
        ASSERT_NO_FATAL_FAILURE(prepareFolder(folder, GetParam().c.start));
    }
    void TearDown() override { setFaultHook({}); }

    testsupport::TempDir dir;
    Folder folder{dir, GetParam().format, {}, {}};
};

TEST_P(HeldAlonePowerCut, NoStateIsSilentlyWrongAndNothingReportedDoneIsLost)
{
    const HeldAloneCase& c = GetParam().c;
    DiskLog log;
    Error err;
    bool ran = false;
    log.record(dir.str(), 512, [&] {
        ran = c.run(folder, err);
        log.done();
    });
    ASSERT_TRUE(ran) << err.message;
    std::vector<Row> done = c.appended;
    done.insert(done.end(), c.changed.begin(), c.changed.end());
    HeldAloneTally tally;
    const disk_power_cut::Sweep swept = disk_power_cut::sweepCuts(
        log,
        [&](const State& cut) {
            return startHeldAlone(folder, log.reportedDone(0, cut) ? done : std::vector<Row>{},
                                  c.appended, tally);
        },
        {&tally.refused, &tally.notesNamed, &tally.putRight, &tally.rebuilt});
    std::printf("[ %s, %s ] power cuts %d (and %d the same), count put right %d, rebuilt %d, "
                "refused %d, a lost note named %d, wrong %d\n",
                GetParam().format.label, c.label, swept.states, swept.same, tally.putRight,
                tally.rebuilt, tally.refused, tally.notesNamed, swept.wrong);
    EXPECT_EQ(swept.wrong, 0) << "first: " << swept.first;
    EXPECT_GT(swept.states, 20);
}

// The same runs with the first sync of the notes failing: the run reports its failure, and the
// next start finds no record whose note another program's append writes over.
TEST_P(HeldAlonePowerCut, ARunWhoseNoteSyncFailsReportsItsFailure)
{
    const HeldAloneCase& c = GetParam().c;
    bool failed = false;
    setFaultHook([&](std::string_view step) {
        return stepKind(step) == "memo.sync" && !std::exchange(failed, true);
    });
    Error err;
    const bool ran = c.run(folder, err);
    setFaultHook({});
    ASSERT_TRUE(failed) << "the run never synced its notes";
    EXPECT_FALSE(ran) << "a run whose note sync failed reported success";
    EXPECT_FALSE(err.message.empty());
    HeldAloneTally tally;
    EXPECT_EQ(startHeldAlone(folder, {}, c.appended, tally), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, HeldAlonePowerCut, ::testing::ValuesIn(eachFormat(kHeldAlone)),
                         [](const ::testing::TestParamInfo<HeldAloneParam>& p) {
                             return std::string(p.param.format.driver) + "_" + p.param.c.label;
                         });

} // namespace
