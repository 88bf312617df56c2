// What a shared change leaves behind when its writer dies or the server loses power, and what the
// next writer makes of it: a change killed at any of its writes is put right from its journal (or
// left for the start's rebuild) and never keeps a writer out; a power cut that keeps any subset of
// the writes of two changes in a row makes the recovery put back only ranges that hold one of the
// two images its journal knows, and refuse everything else, never leaving a silently wrong index.
#include "power_cut.h"
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace xbase;
using namespace table_test;

namespace
{

struct SaveCase {
    const char* label;
    int records; // in the table before the save (of the sample's four rows, repeated)
    int appends; // appended by the save
    bool batch;  // under the table's file lock
};

const SaveCase kSaves[] = {
    {"one append to an empty table", 0, 1, false},
    {"one append to 32 records", 32, 1, false},
    {"a batch of 16 appends to an empty table", 0, 16, true},
    {"a batch of 16 appends to 32 records", 32, 16, true},
};

class KilledSave : public ::testing::TestWithParam<DriverCase>
{
  protected:
    testsupport::TempDir dir;
};

// A writer killed at any write of its save (whatever the root and the free list of the index are
// by then) keeps no other writer out: the next one opens the table and saves, with or without a
// rebuild at the start, and every index agrees with the table afterwards.
TEST_P(KilledSave, NoKillPointKeepsTheNextWriterOut)
{
    for (const SaveCase& c : kSaves) {
        SCOPED_TRACE(c.label);
        for (const auto& f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.file(f));
        std::string path;
        std::vector<std::string> indexes;
        makeIndexedSample(dir, GetParam(), "KILL.DBF", c.records / 4, path, indexes);
        const Files fixture = filesOf(dir);
        const auto save = [&] {
            Table t;
            Error e;
            if (!openSharedWithIndexes(t, path, indexes, e) || (c.batch && !t.lockFile(e)))
                return false;
            for (int i = 0; i < c.appends; ++i) {
                const std::string name = "Neu " + std::to_string(100 + i);
                if (!t.appendRecord([&](Error& x) { return t.putString("NAME", name, x); }, e) ||
                    (!c.batch && !t.unlockAll(&e)))
                    return false;
            }
            return t.unlockAll(&e) && t.close(&e);
        };
        int killPoints = 0, rebuilds = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("killed at step " + std::to_string(n));
            ASSERT_LT(n, 400) << "the save never got through";
            setFiles(dir, fixture);
            const int rc = saveKilledAt(n, save);
            if (rc == 0)
                break;
            ASSERT_EQ(rc, -1) << "the save failed instead of being killed";
            ++killPoints;
            rebuilds += rebuildInterrupted(path, indexes);
            Table t;
            Error err;
            ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
            EXPECT_TRUE(
                t.appendRecord([&](Error& x) { return t.putString("NAME", "Danach", x); }, err) &&
                t.unlockAll(&err))
                << "the next writer is refused: " << err.message;
            EXPECT_TRUE(t.check(err)) << err.message;
        }
        std::printf("[ %s ] %s: kill points %d, indexes rebuilt at the start %d\n",
                    GetParam().label, c.label, killPoints, rebuilds);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, KilledSave, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Memory that runs out in the middle of an index change of a shared table fails that save: the
// index is not taken for damaged, the next save goes through and the indexes agree.
TEST_P(KilledSave, MemoryRunningOutFailsTheSaveAndDamagesNothing)
{
    std::string path;
    std::vector<std::string> indexes;
    makeIndexedSample(dir, GetParam(), "MEM.DBF", 2, path, indexes);
    Table t;
    Error err;
    ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
    bool failed = false;
    setFaultHook([&](std::string_view step) {
        return step == "memory.index" && !std::exchange(failed, true);
    });
    EXPECT_FALSE(renameRecord(t, 1, "Neu, Erste", err)) << "the save went through without memory";
    setFaultHook({});
    ASSERT_TRUE(failed);
    EXPECT_NE(err.code, ErrorCode::CorruptIndex) << err.message;
    EXPECT_TRUE(renameRecord(t, 1, "Neu, Erste", err)) << err.message;
    EXPECT_TRUE(renameRecord(t, 2, "Neu, Zweite", err)) << err.message;
    EXPECT_TRUE(t.check(err)) << err.message;
    ASSERT_TRUE(t.close(&err)) << err.message;
    expectIndexesAgree(path, indexes);
}

class PowerCut : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void SetUp() override { makeIndexedSample(dir, GetParam(), "CUT.DBF", 1, path, indexes); }

    // Runs two renames in a row (of records 1 and 2, whose keys lie on one page) and cuts what
    // reached the disk into units, in the order they were written.
    void record()
    {
        Table t;
        Error err;
        ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
        log.record(dir, GetParam().index == IndexFormat::NTX ? 1024 : 512, [&] {
            ASSERT_TRUE(renameRecord(t, 1, "Zander, Erste", err)) << err.message;
            log.change = 1;
            ASSERT_TRUE(renameRecord(t, 2, "Zander, Zweite", err)) << err.message;
        });
        ASSERT_TRUE(t.close(&err)) << err.message;
    }

    Files cut(const std::function<bool(size_t)>& keep) const { return log.cut(keep); }

    bool silentWrongNowhere(const Files& state, const std::string& label)
    {
        return silentlyWrongNowhere(dir, path, indexes, state, label);
    }

    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
    WriteLog log;
};

// The first change reached the disk whole but for the clearing of its mark (or with it); of the
// change after it the record and the pages reached the disk, and any subset of its journal and
// header writes. The first change's journal is never put back over the second change's pages.
TEST_P(PowerCut, AnOlderJournalIsNeverPutBackOverALaterChangesPages)
{
    record();
    std::vector<size_t> free; // the second change's journal and header writes
    size_t lastHeaderOfFirst = log.units.size();
    for (size_t u = 0; u < log.units.size(); ++u) {
        if (log.units[u].change == 1 && (log.units[u].journal || log.units[u].header))
            free.push_back(u);
        if (log.units[u].change == 0 && log.units[u].header)
            lastHeaderOfFirst = u;
    }
    ASSERT_LT(lastHeaderOfFirst, log.units.size());
    ASSERT_LE(free.size(), 10u);
    int states = 0, refused = 0;
    for (const bool firstCleared : {false, true})
        for (uint32_t mask = 0; mask < (1u << free.size()); ++mask) {
            const Files state = cut([&](size_t u) {
                if (log.units[u].change == 0)
                    return firstCleared || u != lastHeaderOfFirst;
                for (size_t k = 0; k < free.size(); ++k)
                    if (free[k] == u)
                        return (mask >> k & 1) != 0;
                return true; // the second change's record and pages
            });
            refused += silentWrongNowhere(state, "first change's mark " +
                                                     std::string(firstCleared ? "cleared" : "set") +
                                                     ", subset " + std::to_string(mask))
                           ? 1
                           : 0;
            ++states;
        }
    std::printf("[ %s ] power-cut states %d, left for the rebuild %d\n", GetParam().label, states,
                refused);
    EXPECT_GT(refused, 0);
}

// Of one change, its journal and its mark reached the disk, and any subset of its other writes
// (its record, its pages, its header): each range holds one of the two images the journal knows,
// so it is put right without a rebuild. A page that holds neither (torn) is refused.
TEST_P(PowerCut, AChangesOwnJournalPutsRightAnySubsetOfItsWrites)
{
    record();
    size_t journal = log.units.size(), stamp = log.units.size();
    std::vector<size_t> free;
    for (size_t u = 0; u < log.units.size() && log.units[u].change == 0; ++u) {
        if (log.units[u].journal && journal == log.units.size())
            journal = u;
        else if (journal < u && log.units[u].header && stamp == log.units.size())
            stamp = u;
        else if (journal < u)
            free.push_back(u);
    }
    ASSERT_LT(stamp, log.units.size());
    ASSERT_LE(free.size(), 10u);
    int putRight = 0, marked = 0;
    for (uint32_t mask = 0; mask < (1u << free.size()); ++mask) {
        const Files state = cut([&](size_t u) {
            if (log.units[u].change == 1)
                return false;
            if (u <= stamp)
                return true;
            for (size_t k = 0; k < free.size(); ++k)
                if (free[k] == u)
                    return (mask >> k & 1) != 0;
            return false;
        });
        // The mark must still be set for the journal to count: a subset that cleared it (the
        // change's last write) with pages missing is one the syncs of the change keep from
        // happening (shared_save_order_test's power cuts).
        const QByteArray& ix = state.at(QFileInfo(QString::fromStdString(indexes[0])).fileName());
        if (ix.size() <= 279 || ix[279] == 0)
            continue;
        ++marked;
        putRight += silentWrongNowhere(state, "subset " + std::to_string(mask)) ? 0 : 1;
    }
    EXPECT_GT(marked, 0);
    EXPECT_EQ(putRight, marked) << "a subset of the change's own writes was left for a rebuild";

    // A page of the change torn: as before but for its first changed byte, which is as after.
    size_t page = log.units.size();
    for (const size_t u : free)
        if (!log.units[u].header && !log.units[u].journal && !log.units[u].record &&
            log.units[u].file == QFileInfo(QString::fromStdString(indexes[0])).fileName() &&
            log.units[u].at + log.units[u].now.size() <= log.start.at(log.units[u].file).size())
            page = u;
    ASSERT_LT(page, log.units.size());
    Files torn = cut([&](size_t u) { return log.units[u].change == 0 && u <= stamp; });
    QByteArray& b = torn[log.units[page].file];
    const QByteArray& after = log.units[page].now;
    qsizetype d = 0;
    while (d < after.size() && b[log.units[page].at + d] == after[d])
        ++d;
    ASSERT_LT(d, after.size());
    b[log.units[page].at + d] = after[d];
    ASSERT_NE(b.mid(log.units[page].at, after.size()), after) << "the page differs in one byte";
    EXPECT_TRUE(silentWrongNowhere(torn, "a torn page")) << "a torn page was taken as the change's";
}

INSTANTIATE_TEST_SUITE_P(Drivers, PowerCut, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
