// Writers of this engine and of an independent xBase engine (its DBFCDX and DBFNTX drivers in
// their default settings, ../shared/xbase-peer) append to one shared table with a memo and three
// index files at the same time, record by record or in batches under the table's file lock.
// Afterwards both engines' checks find every record once, every key in every index in order and
// every note as its writer wrote it; no writer was refused and none hung.
#include "peer_engine.h"
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace xbase;
using namespace table_test;
using namespace peer_engine;

namespace
{

constexpr int kWritersEach = 4;   // of each engine
constexpr int kHangSeconds = 600; // a round that takes longer hangs

// The run's size: a few hundred records per writer and two rounds here; the full run
// (bench/xbase/mixed_writers.sh) sets more.
int setting(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

// The note a writer gives record I (the peer's rule: every 5th record).
std::string noteFor(int i, char letter)
{
    return i % 5 == 0 ? std::string(size_t(i % 700), letter) : std::string();
}

struct Mode {
    const char* label;
    int batch; // records appended under one file lock (0: record by record)
};

class MixedWriters : public ::testing::TestWithParam<std::tuple<Format, Mode>>
{
  protected:
    testsupport::TempDir dir;
};

// One of this engine's writers: appends `count` records with W = `w`, I = 0 .. count-1 and the
// peer's names and notes (its notes in the letter `letter`), then changes every 7th record's
// name under a record lock; 0 when every save went through.
int ourWriter(const std::string& path, const std::vector<std::string>& indexes, int w, int count,
              int batch)
{
    Table t;
    Error e;
    if (!t.open(path, ShareMode::Shared, false, e))
        return 10;
    for (const auto& i : indexes)
        if (!t.openIndex(i, e))
            return 11;
    const auto again = [](auto f) {
        for (int tries = 0; tries < 60000; ++tries) {
            if (f())
                return true;
            ::usleep(500);
        }
        return false;
    };
    const std::string ws = std::to_string(w);
    for (int i = 0; i < count; ++i) {
        if (batch > 0 && i % batch == 0 && !again([&] { return t.lockFile(e); }))
            return 12;
        const auto fill = [&](Error& x) {
            return t.putString("W", ws, x) && t.putDouble("I", double(i), x) &&
                   t.putString("NAME", "Pruefling " + ws + "-" + std::to_string(i), x) &&
                   t.putString("NOTIZ", noteFor(i, 'o'), x);
        };
        if (!again([&] { return t.appendRecord(fill, e); }))
            return 13;
        const std::string changed = "Zaenker " + ws + "-" + std::to_string(i);
        if (batch > 0) {
            // Under the file lock the record is changed within the batch.
            if (i % 7 == 3 && !t.putString("NAME", changed, e))
                return 15;
            if ((i % batch == batch - 1 || i == count - 1) && !t.unlockAll(&e))
                return 14;
            continue;
        }
        if (!t.unlockAll(&e))
            return 14;
        if (i % 7 == 3) {
            const uint32_t r = t.recno();
            if (!t.go(r, &e) || !again([&] { return t.lockRecord(e); }) ||
                !t.putString("NAME", changed, e) || !t.unlockAll(&e))
                return 15;
        }
    }
    return t.close(&e) ? 0 : 16;
}

TEST_P(MixedWriters, BothEnginesFindEveryRecordKeyAndNoteAsWritten)
{
    const auto& [format, mode] = GetParam();
    if (!QFile::exists(QString::fromStdString(kPeerDir + "/hload")))
        GTEST_SKIP() << "no independent xBase engine at " << kPeerDir
                     << ": the mixed writers are not run";
    const int records = setting("EDK_MIXED_RECORDS", 300);
    const int rounds = setting("EDK_MIXED_ROUNDS", 1);
    const std::string folder = dir.str();
    std::vector<std::string> indexes;
    for (const char* n : kIndexNames)
        indexes.push_back(folder + "/" + n + format.indexExt);
    const std::string path = folder + "/LOAD.DBF";

    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(makePeerTable(dir, format)) << "the other engine made no table";

        Crew crew;
        std::vector<pid_t> peers, ours;
        for (int w = 1; w <= kWritersEach; ++w) {
            const pid_t p =
                startPeer(kPeerDir + "/hload",
                          {folder, format.driver, std::to_string(w), std::to_string(records)},
                          folder + "/hload" + std::to_string(w) + ".out");
            ASSERT_GT(p, 0);
            crew.add(p);
            peers.push_back(p);
            const int ourW = kWritersEach + w;
            std::fflush(nullptr);
            const pid_t o = fork();
            if (o == 0)
                _exit(ourWriter(path, indexes, ourW, records, mode.batch));
            ASSERT_GT(o, 0);
            crew.add(o);
            ours.push_back(o);
        }
        const bool finished =
            crew.waitAll(std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds));
        EXPECT_TRUE(finished) << "a writer hung";
        // While a batch of this engine holds the table's file lock, the other engine's record
        // locks are refused (a file lock excludes them, as its own does) and its writer does not
        // ask again: it reports each such rename as failed and leaves the record's name. Those
        // are counted apart; appends are never refused.
        int refused = 0, peerFails = 0;
        for (size_t k = 0; k < peers.size(); ++k) {
            const std::string out = readText(folder + "/hload" + std::to_string(k + 1) + ".out");
            int w = 0, fails = -1;
            const size_t at = out.find("writer ");
            if (at != std::string::npos)
                std::sscanf(out.c_str() + at, "writer %d fails %d", &w, &fails);
            EXPECT_EQ(crew.status(peers[k]), 0) << "the other engine's writer: " << out;
            EXPECT_GE(fails, 0) << "the other engine's writer: " << out;
            if (mode.batch == 0) {
                EXPECT_EQ(fails, 0) << "the other engine's writer: " << out;
            }
            peerFails += std::max(fails, 0);
            refused += crew.status(peers[k]) != 0;
        }
        for (size_t k = 0; k < ours.size(); ++k) {
            EXPECT_EQ(crew.status(ours[k]), 0) << "this engine's writer " << k + 1;
            refused += crew.status(ours[k]) != 0;
        }

        // The other engine's check: every note read, every index walked.
        std::vector<std::string> checkArgs = {folder, "load", format.driver, "lw", "ln", "li"};
        const pid_t c = startPeer(kPeerDir + "/check", checkArgs, folder + "/check.out");
        ASSERT_GT(c, 0);
        crew.add(c);
        EXPECT_TRUE(
            crew.waitAll(std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds)));
        const std::string checked = readText(folder + "/check.out");
        long peerRecords = -1, peerIndexes = -1, memoBytes = -1, peerFaults = -1;
        const size_t at = checked.find("records ");
        if (at != std::string::npos)
            std::sscanf(checked.c_str() + at, "records %ld indexes %ld memo bytes %ld faults %ld",
                        &peerRecords, &peerIndexes, &memoBytes, &peerFaults);
        EXPECT_EQ(peerFaults, 0) << checked;
        EXPECT_EQ(crew.status(c), 0) << checked;

        // This engine's check, and every record and note against what its writer wrote.
        Table t;
        Error err;
        ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err)) << err.message;
        for (const auto& i : indexes)
            ASSERT_TRUE(t.openIndex(i, err)) << err.message;
        std::vector<KeyFault> found;
        const bool sound = t.check(err, &found);
        EXPECT_TRUE(sound) << err.message;
        const size_t ourFaults = sound ? 0 : std::max<size_t>(found.size(), 1);
        std::map<std::pair<int, int>, int> seen;
        int wrongNotes = 0, wrongNames = 0, renamesRefused = 0;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            ASSERT_TRUE(t.go(r, &err)) << err.message;
            const int w = std::atoi(t.getTrimmed("W").c_str());
            const int i = int(t.getDouble("I"));
            ++seen[{w, i}];
            const std::string note = t.getString("NOTIZ");
            if (note != noteFor(i, w > kWritersEach ? 'o' : 'n')) {
                ++wrongNotes;
                ADD_FAILURE() << "record " << r << " (writer " << w << ", " << i << "): note of "
                              << note.size() << " characters";
            }
            const std::string name = (i % 7 == 3 ? "Zaenker " : "Pruefling ") + std::to_string(w) +
                                     "-" + std::to_string(i);
            const bool refusedRename =
                w <= kWritersEach && i % 7 == 3 &&
                t.getTrimmed("NAME") == "Pruefling " + std::to_string(w) + "-" + std::to_string(i);
            renamesRefused += refusedRename;
            if (t.getTrimmed("NAME") != name && !refusedRename) {
                ++wrongNames;
                ADD_FAILURE() << "record " << r << ": " << t.getTrimmed("NAME");
            }
        }
        int lost = 0, doubled = 0;
        for (int w = 1; w <= 2 * kWritersEach; ++w)
            for (int i = 0; i < records; ++i) {
                const auto it = seen.find({w, i});
                lost += it == seen.end();
                doubled += it != seen.end() && it->second > 1;
            }
        EXPECT_EQ(renamesRefused, peerFails) << "a rename reported done is not on file";
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(doubled, 0);
        EXPECT_EQ(seen.size(), size_t(2 * kWritersEach * records)) << "records of nobody";
        std::printf("[ %s, %s ] round %d: records %u of %d, lost %d, doubled %d, refused or hung "
                    "writers %d, index faults: other engine %ld, this engine %zu; notes wrong "
                    "%d, names wrong %d; the other engine's record locks refused during a "
                    "batch: %d\n",
                    format.label, mode.label, round, t.recordCount(), 2 * kWritersEach * records,
                    lost, doubled, refused + (finished ? 0 : 1), peerFaults, ourFaults, wrongNotes,
                    wrongNames, peerFails);
    }
}

// A table of the other engine's (hmk) with its three indexes, opened by both engines.
class PeerTable : public ::testing::TestWithParam<Format>
{
  protected:
    void SetUp() override
    {
        if (!QFile::exists(QString::fromStdString(kPeerDir + "/hload")))
            GTEST_SKIP() << "no independent xBase engine at " << kPeerDir
                         << ": the mixed writers are not run";
        ASSERT_TRUE(makePeerTable(dir, GetParam()));
        folder = dir.str();
        path = folder + "/LOAD.DBF";
        for (const char* n : kIndexNames)
            indexes.push_back(folder + "/" + n + GetParam().indexExt);
    }
    testsupport::TempDir dir;
    std::string folder, path;
    std::vector<std::string> indexes;
};

class AfterACrash : public PeerTable
{
};

// A writer of this engine dies after its record and the mark of its index change, before its
// index pages; the other engine then appends to the same table (it knows no mark, and this
// engine's dead writer holds no lock). The dead writer's journal no longer belongs to the files:
// it is not followed (that would put back pages the other engine has changed since). A
// workstation that was open before the kill and one that opens the table afterwards each go on:
// the first rebuilds the marked files from the records under its locks, and without any start's
// rebuild both engines' checks find every record with its keys, also after the other engine
// appended again.
TEST_P(AfterACrash, AWorkstationRebuildsWhatADeadWriterLeftAndGoesOn)
{
    const Format& format = GetParam();
    constexpr int kBefore = 20, kPeerRecords = 60;

    const auto openShared = [&](Table& t, Error& err) {
        return openSharedWithIndexes(t, path, indexes, err);
    };
    const auto appendOne = [&](Table& t, const std::string& w, int i, Error& err) {
        return t.appendRecord(
                   [&](Error& x) {
                       return t.putString("W", w, x) && t.putDouble("I", double(i), x) &&
                              t.putString("NAME", "Pruefling " + w + "-" + std::to_string(i), x);
                   },
                   err) &&
               t.unlockAll(&err);
    };
    Table survivor;
    Error err;
    ASSERT_TRUE(openShared(survivor, err)) << err.message;

    Crew crew;
    const auto within = [] {
        return std::chrono::steady_clock::now() + std::chrono::seconds(kHangSeconds);
    };
    std::fflush(nullptr);
    const pid_t writer = fork();
    if (writer == 0) {
        Table t;
        Error e;
        if (!openShared(t, e))
            _exit(1);
        for (int i = 0; i <= kBefore; ++i) {
            bool recordWritten = false;
            if (i == kBefore)
                setFaultHook([&](std::string_view step) {
                    if (recordWritten && step == "index.write")
                        ::raise(SIGKILL);
                    recordWritten =
                        recordWritten || step == "record.write" || step == "append.record";
                    return false;
                });
            if (!appendOne(t, "9", i, e))
                _exit(3);
        }
        _exit(4);
    }
    ASSERT_GT(writer, 0);
    crew.add(writer);
    ASSERT_TRUE(crew.waitAll(within()));
    ASSERT_EQ(crew.status(writer), 256) << "the writer was not killed in its save";

    std::string report;
    EXPECT_EQ(peerAppend(folder, format.driver, kPeerRecords, report), 0) << report;
    for (const auto& i : indexes)
        EXPECT_TRUE(Index::changeInterrupted(i))
            << i << ": the dead writer's journal would be followed";

    // The workstation open before the kill saves: it puts the files right and goes on.
    EXPECT_TRUE(appendOne(survivor, "8", 0, err)) << err.message;
    for (const auto& i : indexes)
        EXPECT_FALSE(Index::changeInterrupted(i)) << i << " still carries the dead writer's mark";
    EXPECT_EQ(peerCheck(folder, format.driver, report), 0) << report;
    // A workstation that opens the table now saves too, and so does the other engine.
    {
        Table t;
        ASSERT_TRUE(openShared(t, err)) << err.message;
        EXPECT_TRUE(appendOne(t, "8", 1, err)) << err.message;
    }
    EXPECT_EQ(peerAppend(folder, format.driver, kPeerRecords, report), 0) << report;
    EXPECT_TRUE(appendOne(survivor, "8", 2, err)) << err.message;
    ASSERT_TRUE(survivor.close(&err)) << err.message;

    EXPECT_EQ(peerCheck(folder, format.driver, report), 0) << report;
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err)) << err.message;
    for (const auto& i : indexes)
        ASSERT_TRUE(t.openIndex(i, err)) << err.message;
    EXPECT_EQ(t.recordCount(), uint32_t(kBefore + 1 + 2 * kPeerRecords + 3));
    EXPECT_TRUE(t.check(err)) << err.message;
}

// The other engine's writer held between its record and its keys (strace delays its lock of
// the first index file after it appended and wrote its record under its record lock) while a
// writer of this engine dies in the middle of its change and a workstation of this engine puts
// right what it left: the rebuild waits for that writer's record lock (or leaves the files marked
// for a later lock), so that its keys are not added to files that hold them already, also where
// a record lock of this engine taken by a workstation opened before that program (which the
// system names first) stands above that program's lock. Both engines' checks find one key per
// record once it is done; a rebuild under the writer left the NTX files a key twice.
TEST_P(AfterACrash, TheOtherEnginesWriterBetweenItsRecordAndItsKeysGetsNoKeyTwice)
{
    const Format& format = GetParam();
    const struct {
        const char* label;
        bool oursAbove; // a workstation opened before that program appends and keeps its lock
    } kCases[] = {
        {"no record lock of ours", false},
        {"one of our record locks taken earlier above the other program's lock", true},
    };
    const auto openShared = [&](Table& t, Error& err) {
        return openSharedWithIndexes(t, path, indexes, err);
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(makePeerTable(dir, format));
        const int call = keyLockCall(folder, format.driver);
        if (call == 0)
            GTEST_SKIP() << "strace cannot hold the other engine's writer";
        Table ours;
        Error err;
        ASSERT_TRUE(openShared(ours, err)) << err.message;

        Crew crew;
        const std::string out = folder + "/hload.out";
        // The writer has appended its record: it is in its delay until its keys.
        const pid_t w = startHeldPeerWriter(crew, folder, format.driver, call, out);
        ASSERT_GT(w, 0) << "the other engine's writer did not append";
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        if (c.oursAbove) {
            // Appended behind that program's record, its lock kept until the end.
            ASSERT_TRUE(
                ours.appendRecord([&](Error& x) { return ours.putString("NAME", "Oben", x); }, err))
                << err.message;
        }
        leaveADeadWritersMark(path, indexes);
        {
            Table next;
            ASSERT_TRUE(openShared(next, err) && next.setOrder(1, &err)) << err.message;
            next.seek("TOT", false, &err); // the rebuild waits for the writer or is left for later
        }
        ASSERT_TRUE(crew.waitAll(until + std::chrono::seconds(20)));
        EXPECT_EQ(crew.status(w), 0) << readText(out);
        ASSERT_TRUE(ours.unlockAll(&err) && ours.close(&err)) << err.message;

        // The next save of this engine puts right what is still marked.
        Table t;
        ASSERT_TRUE(openShared(t, err)) << err.message;
        EXPECT_TRUE(
            t.appendRecord([&](Error& x) { return t.putString("NAME", "Weiter", x); }, err) &&
            t.unlockAll(&err))
            << err.message;
        for (const auto& i : indexes)
            EXPECT_FALSE(Index::changeInterrupted(i)) << i;
        EXPECT_TRUE(t.check(err)) << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
        std::string report;
        EXPECT_EQ(peerCheck(folder, format.driver, report), 0) << report;
    }
}

// A batch of this engine under the table's file lock, killed at any of its steps, then one
// append of the other engine (which counts the records by the file's size): no record enters the
// table that the batch did not write whole, and after the start's check (which rebuilds what no
// journal can put right) both engines' checks pass and every record carries its writer's name.
TEST_P(AfterACrash, ABatchKilledAtAnyStepLeavesNoBlankRecordToTheOtherEngine)
{
    const Format& format = GetParam();
    const auto within = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(60); };
    constexpr int kBatch = 8;
    int killPoints = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        ASSERT_LT(n, 300) << "the batch never got through";
        ASSERT_TRUE(makePeerTable(dir, format));
        Crew crew;
        std::fflush(nullptr);
        const pid_t writer = fork();
        if (writer == 0) {
            Table t;
            Error e;
            if (!t.open(path, ShareMode::Shared, false, e))
                _exit(1);
            for (const auto& i : indexes)
                if (!t.openIndex(i, e))
                    _exit(2);
            int steps = 0;
            setFaultHook([&](std::string_view step) {
                if (step != "index.insert" && step != "index.remove" && ++steps == n)
                    ::raise(SIGKILL);
                return false;
            });
            if (!t.lockFile(e))
                _exit(3);
            for (int i = 0; i < kBatch; ++i) {
                const auto fill = [&](Error& x) {
                    return t.putString("W", "9", x) && t.putDouble("I", double(i), x) &&
                           t.putString("NAME", "Pruefling 9-" + std::to_string(i), x);
                };
                if (!(i % 2 == 0 ? t.appendRecord(fill, e) : t.appendBlank(e) && fill(e)))
                    _exit(4);
            }
            _exit(t.unlockAll(&e) && t.close(&e) ? 0 : 5);
        }
        ASSERT_GT(writer, 0);
        crew.add(writer);
        ASSERT_TRUE(crew.waitAll(within()));
        const bool done = crew.status(writer) == 0;
        ASSERT_TRUE(done || crew.status(writer) == 256) << "the batch failed instead of dying";
        killPoints += done ? 0 : 1;
        const pid_t peer = startPeer(kPeerDir + "/hload", {folder, format.driver, "1", "1"},
                                     folder + "/hload.out");
        ASSERT_GT(peer, 0);
        crew.add(peer);
        ASSERT_TRUE(crew.waitAll(within())) << "the other engine's writer hung";
        EXPECT_EQ(crew.status(peer), 0) << readText(folder + "/hload.out");
        rebuildInterrupted(path, indexes);
        {
            Table t;
            Error err;
            ASSERT_TRUE(t.open(path, ShareMode::Shared, false, err)) << err.message;
            for (const auto& i : indexes)
                ASSERT_TRUE(t.openIndex(i, err)) << err.message;
            EXPECT_TRUE(t.check(err)) << err.message;
            for (uint32_t r = 1; r <= t.recordCount(); ++r) {
                ASSERT_TRUE(t.go(r, &err)) << err.message;
                EXPECT_FALSE(t.getTrimmed("NAME").empty())
                    << "record " << r << " entered the table blank";
            }
            EXPECT_TRUE(t.recordCount() == 1 || t.recordCount() == kBatch + 1)
                << t.recordCount() << " records: part of the batch entered the table";
        }
        std::string report;
        EXPECT_EQ(peerCheck(folder, format.driver, report), 0) << report;
        if (done)
            break;
    }
    std::printf("[ %s ] batch kill points: %d\n", format.driver, killPoints);
}

// An append of this engine whose write fails (each from the last index file's journal on: its
// mark, its pages, the record, the syncs, the clearing of the marks), its roll-back killed at
// steps spread over it, then one append of the other engine, which knows no mark: whatever the
// dead writer left is put right from its journal or, once the other engine changed the files,
// refused and rebuilt by the start, never silently wrong; afterwards this engine's check passes
// (and the other engine's, once per failing write) and the table holds the other engine's
// record and this one's as it was or as saved.
TEST_P(AfterACrash, ARollBackKilledAtAnyStepLeavesTheOtherEngineNothingSilentlyWrong)
{
    const Format& format = GetParam();
    const auto within = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(60); };
    const Files fixture = filesOf(dir);
    const auto saveOn = [&](Table& t) {
        Error e;
        if (!t.open(path, ShareMode::Shared, false, e))
            return false;
        for (const auto& i : indexes)
            if (!t.openIndex(i, e))
                return false;
        return t.appendRecord(
                   [&](Error& x) {
                       return t.putString("W", "9", x) && t.putDouble("I", 0, x) &&
                              t.putString("NAME", "Pruefling 9-0", x);
                   },
                   e) &&
               t.unlockAll(&e);
    };
    // In the child the table is left open as the save leaves it: a close would save again.
    const auto save = [&] { return saveOn(*new Table); };
    // The write steps of the save as it goes through, by kind.
    std::vector<std::string> steps;
    setFaultHook([&](std::string_view step) {
        if (isWriteStep(step))
            steps.emplace_back(step);
        return false;
    });
    {
        Table t;
        ASSERT_TRUE(saveOn(t));
    }
    setFaultHook({});
    int lastJournal = 0;
    for (size_t k = 0; k < steps.size(); ++k)
        lastJournal = steps[k] == "index.journal" ? int(k + 1) : lastJournal;
    ASSERT_GT(lastJournal, 0);
    int cases = 0, rebuilt = 0;
    for (int n = lastJournal; n <= int(steps.size()); ++n) {
        // Kill points spread over the roll-back: each of its first eight steps, then every
        // doubling (shared_save_order_test kills at every step, without the other engine).
        for (int k = 1;; k = k < 8 ? k + 1 : 2 * k) {
            SCOPED_TRACE("write " + std::to_string(n) + " (" + steps[size_t(n - 1)] +
                         ") failed, killed at step " + std::to_string(k) + " after it");
            ASSERT_LT(k, 100) << "the roll-back never ended";
            setFiles(dir, fixture);
            const int rc = saveWithFaults({n, false, k}, save);
            ASSERT_TRUE(rc >= -1 && rc <= 1) << "the save ended with " << rc;
            ++cases;
            Crew crew;
            const pid_t peer = startPeer(kPeerDir + "/hload", {folder, format.driver, "1", "1"},
                                         folder + "/hload.out");
            ASSERT_GT(peer, 0);
            crew.add(peer);
            ASSERT_TRUE(crew.waitAll(within())) << "the other engine's writer hung";
            EXPECT_EQ(crew.status(peer), 0) << readText(folder + "/hload.out");
            rebuilt += rebuildInterrupted(path, indexes) > 0;
            {
                Table t;
                Error err;
                ASSERT_TRUE(t.open(path, ShareMode::Shared, false, err)) << err.message;
                for (const auto& i : indexes)
                    ASSERT_TRUE(t.openIndex(i, err)) << err.message;
                EXPECT_TRUE(t.check(err)) << "silently wrong: " << err.message;
                const uint32_t n2 = t.recordCount();
                EXPECT_TRUE(n2 == 1 || n2 == 2) << n2 << " records";
                for (uint32_t r = 1; r <= n2; ++r) {
                    ASSERT_TRUE(t.go(r, &err)) << err.message;
                    const std::string name = t.getTrimmed("NAME");
                    EXPECT_TRUE(name == "Pruefling 9-0" || name == "Pruefling 1-0")
                        << "record " << r << ": " << name;
                }
                if (rc == 0) {
                    EXPECT_EQ(n2, 2u) << "a save reported done lost its record";
                }
            }
            if (rc == -1)
                continue;
            // Once per failing write, where the roll-back ran through: the other engine's check.
            std::string report;
            EXPECT_EQ(peerCheck(folder, format.driver, report), 0) << report;
            break;
        }
    }
    std::printf("[ %s ] failing writes x kill points in the roll-back, then the other engine: %d "
                "cases, rebuilt at the start %d\n",
                format.driver, cases, rebuilt);
}

class OpenMarks : public PeerTable
{
};

// An exclusive open of either engine keeps every open of the other out: while the other engine
// appends, this engine's exclusive open and its rebuild of a shared table's indexes (which needs
// the table alone) are refused; while this engine holds the table exclusively, the other cannot
// open it and appends nothing.
TEST_P(OpenMarks, AnExclusiveOpenOfEitherEngineKeepsTheOtherOut)
{
    const Format& format = GetParam();
    const auto sizeOf = [&] { return fileBytes(QString::fromStdString(path)).size(); };
    const auto within = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(60); };
    {
        Crew crew;
        const qsizetype empty = sizeOf();
        const pid_t peer = startPeer(kPeerDir + "/hload", {folder, format.driver, "1", "100000"},
                                     folder + "/hload.out");
        ASSERT_GT(peer, 0);
        crew.add(peer);
        const auto deadline = within();
        while (sizeOf() == empty && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GT(sizeOf(), empty) << "the other engine never appended";
        Table alone;
        Error err;
        EXPECT_FALSE(alone.open(path, ShareMode::Exclusive, false, err))
            << "an exclusive open was granted while the other engine appends";
        EXPECT_EQ(err.code, ErrorCode::AccessDenied) << err.message;
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Shared, false, err)) << err.message;
        for (const auto& i : indexes)
            ASSERT_TRUE(t.openIndex(i, err)) << err.message;
        EXPECT_FALSE(t.reindex(err)) << "the indexes were rebuilt under the other engine";
        EXPECT_EQ(err.code, ErrorCode::AccessDenied) << err.message;
        EXPECT_FALSE(crew.waitAll(std::chrono::steady_clock::now()))
            << "the other engine ended before the checks: " << readText(folder + "/hload.out");
    }
    ASSERT_TRUE(makePeerTable(dir, format));
    Table t;
    Error err;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    Crew crew;
    const pid_t peer =
        startPeer(kPeerDir + "/hload", {folder, format.driver, "1", "5"}, folder + "/hload.out");
    ASSERT_GT(peer, 0);
    crew.add(peer);
    ASSERT_TRUE(crew.waitAll(within()));
    EXPECT_NE(crew.status(peer), 0) << "the other engine opened a table held exclusively";
    ASSERT_TRUE(t.close(&err)) << err.message;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err)) << err.message;
    EXPECT_EQ(t.recordCount(), 0u) << "the other engine appended to a table held exclusively";
}

const Mode kModes[] = {{"record by record", 0}, {"batches of 10 under the file lock", 10}};

INSTANTIATE_TEST_SUITE_P(Engines, MixedWriters,
                         ::testing::Combine(::testing::ValuesIn(kPeerFormats),
                                            ::testing::ValuesIn(kModes)),
                         [](const auto& info) {
                             const Format& f = std::get<0>(info.param);
                             const Mode& m = std::get<1>(info.param);
                             return std::string(f.driver) + (m.batch ? "Batches" : "Single");
                         });
INSTANTIATE_TEST_SUITE_P(Engines, OpenMarks, ::testing::ValuesIn(kPeerFormats),
                         [](const auto& info) { return std::string(info.param.driver); });
INSTANTIATE_TEST_SUITE_P(Engines, AfterACrash, ::testing::ValuesIn(kPeerFormats),
                         [](const auto& info) { return std::string(info.param.driver); });

} // namespace
