// What the journal of a shared change costs: per change each index file whose keys change gets
// its former pages in one write of its journal; the journals are emptied once, when the table is
// closed. The system calls (xbase::ioCalls) of the journal and of the whole save are printed per
// driver.
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>

using namespace xbase;
using namespace table_test;

namespace
{

// The system calls made between a journal step of the engine and its next step (or the end of
// the save), summed per kind of step; and how often each step ran.
struct JournalCalls {
    int journalWrites = 0; // "index.journal": the journal of one index file is written
    int journalClears = 0; // "index.journal.clear": it is emptied (at close)
    IoCalls inWrites, inClears, all;
};

void add(IoCalls& to, const IoCalls& d)
{
    to.reads += d.reads;
    to.writes += d.writes;
    to.locks += d.locks;
    to.stats += d.stats;
    to.other += d.other;
    to.syncs += d.syncs;
}

JournalCalls countOf(const std::function<bool()>& save)
{
    JournalCalls c;
    IoCalls mark = ioCalls();
    IoCalls* open = nullptr; // the sum the calls since `mark` belong to
    const auto settle = [&] {
        const IoCalls now = ioCalls();
        if (open)
            add(*open, now - mark);
        mark = now;
        open = nullptr;
    };
    setFaultHook([&](std::string_view step) {
        settle();
        if (step == "index.journal") {
            ++c.journalWrites;
            open = &c.inWrites;
        } else if (step == "index.journal.clear") {
            ++c.journalClears;
            open = &c.inClears;
        }
        return false;
    });
    const IoCalls start = ioCalls();
    const bool ok = save();
    settle();
    setFaultHook({});
    c.all = ioCalls() - start;
    EXPECT_TRUE(ok);
    return c;
}

class IndexJournalCost : public ::testing::TestWithParam<DriverCase>
{
  protected:
    // A sample table with three index files, opened shared with all of them (as a workstation
    // keeps them open).
    void openSharedSample(const QString& name, int copies, Table& t)
    {
        makeIndexedSample(dir, GetParam(), name, copies, path, indexes);
        addAmountIndex(dir, GetParam(), path, indexes);
        Error err;
        ASSERT_TRUE(t.open(path, ShareMode::Shared, false, err)) << err.message;
        for (const auto& i : indexes)
            ASSERT_TRUE(t.openIndex(i, err)) << err.message;
    }

    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
};

// A new record, its fields and memo, a new record appended with its fields, a key change of a
// stored record and a save that changes no key, on a shared table with three index files kept open
// (as a workstation keeps them): each change writes the journal of each index file once, one system
// call, and leaves it (after the first change, which opens the journals); closing the table empties
// each journal once.
TEST_P(IndexJournalCost, EachChangeWritesTheFormerPagesOfEachIndexInOneWrite)
{
    Table t;
    ASSERT_NO_FATAL_FAILURE(openSharedSample("COST.DBF", 20, t));
    Error err;
    const int files = int(indexes.size());

    int n = 0;
    const auto blank = [&] { return t.appendBlank(err) && t.unlockAll(&err); };
    const auto fields = [&] {
        ++n;
        return t.lockRecord(err) && t.putString("NAME", "Neu " + std::to_string(n), err) &&
               t.putString("ORT", "Ort " + std::to_string(n % 3), err) &&
               t.putDouble("BETRAG", n * 1.5, err) &&
               t.putString("NOTIZ", "Notiz " + std::to_string(n), err) && t.unlockAll(&err);
    };
    const auto rename = [&] {
        ++n;
        return t.go(uint32_t(1 + n % 50), &err) && t.lockRecord(err) &&
               t.putString("NAME", "Umbenannt " + std::to_string(n), err) &&
               t.putDouble("BETRAG", -n, err) && t.unlockAll(&err);
    };
    // A save of a field no index holds changes no index file and locks none.
    const auto plain = [&] {
        ++n;
        return t.go(uint32_t(1 + n % 50), &err) && t.lockRecord(err) &&
               t.putDouble("ANZAHL", n, err) && t.unlockAll(&err);
    };
    // A new record with its fields set before it is appended: its keys reach each index file
    // with it, in one change.
    const auto filled = [&] {
        ++n;
        return t.appendRecord(
                   [&](Error& e) {
                       return t.putString("NAME", "Gefüllt " + std::to_string(n), e) &&
                              t.putString("ORT", "Ort " + std::to_string(n % 3), e) &&
                              t.putDouble("BETRAG", n * 2.5, e) &&
                              t.putString("NOTIZ", "Notiz " + std::to_string(n), e);
                   },
                   err) &&
               t.unlockAll(&err);
    };
    // The journals are opened by the first change and kept open.
    ASSERT_TRUE(blank() && fields()) << err.message;

    // Each save below is one change of the index files whose keys it changes (the key change
    // leaves ORT as it is).
    const struct {
        const char* label;
        const std::function<bool()>& save;
        int changed;
    } cases[] = {{"a new record (blank)", blank, files},
                 {"its fields", fields, files},
                 {"a new record with its fields", filled, files},
                 {"a key change of a stored record", rename, files - 1},
                 {"a field no index holds", plain, 0}};
    constexpr int kChanges = 20;
    JournalCalls sums[std::size(cases)];
    for (int k = 0; k < kChanges; ++k)
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].label);
            const JournalCalls one = countOf(cases[i].save);
            ASSERT_FALSE(err) << err.message;
            const int changed = cases[i].changed;
            EXPECT_EQ(one.journalWrites, changed) << "one journal write per changed file";
            EXPECT_EQ(one.journalClears, 0) << "a journal is not emptied per change";
            EXPECT_EQ(one.inWrites.total(), uint64_t(changed)) << "the journal's write alone";
            if (changed == 0) {
                EXPECT_EQ(one.all.locks, 2u) << "the record's lock and its release alone";
            }
            add(sums[i].inWrites, one.inWrites);
            add(sums[i].inClears, one.inClears);
            add(sums[i].all, one.all);
        }
    const JournalCalls closing = countOf([&] { return t.close(&err); });
    EXPECT_EQ(closing.journalClears, files) << "the close empties each journal once";
    EXPECT_EQ(closing.inClears.other, uint64_t(files)) << "one truncate per journal";
    for (const auto& i : indexes)
        EXPECT_EQ(std::filesystem::file_size(Index::journalPath(i)), 0u) << i;
    const auto per = [&](uint64_t v) { return double(v) / kChanges; };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const JournalCalls& c = sums[i];
        std::printf("[ %s ] %s, %d index files changed: journal %.1f writes per change"
                    " (of %.1f system calls: %.1f reads, %.1f writes, %.1f locks, %.1f stats,"
                    " %.1f other)\n",
                    GetParam().label, cases[i].label, cases[i].changed, per(c.inWrites.writes),
                    per(c.all.total()), per(c.all.reads), per(c.all.writes), per(c.all.locks),
                    per(c.all.stats), per(c.all.other));
    }
}

// As the programs run (the disk's syncs on): a save brings its change to the disk with two
// fdatasync per index file whose keys it changes (the mark before the pages, the pages before the
// record), one of the memo file when it wrote a note (before the record), and one of the table
// (the record before the marks go, and before the save reports success): also a save that changes
// no key, and one into a table without index files. The first change of an index file also syncs
// its folder once, for the journal it makes beside the file; later saves sync no folder.
TEST_P(IndexJournalCost, ASaveSyncsTwicePerChangedIndexFileAndOnceItsRecords)
{
    const bool syncs = diskSyncs();
    const auto restore = HeldLock([syncs] { setDiskSyncs(syncs); });
    setDiskSyncs(true);
    Table t;
    ASSERT_NO_FATAL_FAILURE(openSharedSample("SYNC.DBF", 2, t));
    // The same table's records without its index files.
    Table alone;
    Error err;
    ASSERT_TRUE(alone.open(path, ShareMode::Shared, false, err)) << err.message;
    const struct {
        const char* label;
        std::function<bool()> save;
        uint64_t changed;
        uint64_t journalsMade; // by this save: each one's name is synced into its folder once
        uint64_t notes;        // the memo file's sync, when the save wrote a note
        // The table's sync before the count, when the records it names anew cross a sector of
        // the disk.
        uint64_t recordsFirst = 0;
    } cases[] = {
        {"an append with its fields",
         [&] {
             return t.appendRecord(
                        [&](Error& e) {
                            return t.putString("NAME", "Neu", e) && t.putString("ORT", "Ort", e) &&
                                   t.putDouble("BETRAG", 7.5, e);
                        },
                        err) &&
                    t.unlockAll(&err);
         },
         3, 3, 0},
        {"a change of two keys",
         [&] {
             return t.go(2, &err) && t.lockRecord(err) && t.putString("NAME", "Anders", err) &&
                    t.putDouble("BETRAG", -3, err) && t.unlockAll(&err);
         },
         2, 0, 0},
        {"a change of no key",
         [&] {
             return t.go(3, &err) && t.lockRecord(err) && t.putDouble("ANZAHL", 5, err) &&
                    t.unlockAll(&err);
         },
         0, 0, 0},
        {"a change of no key with a note",
         [&] {
             return t.go(3, &err) && t.lockRecord(err) &&
                    t.putString("NOTIZ", "Neue Notiz ohne Schlüssel", err) && t.unlockAll(&err);
         },
         0, 0, 1},
        {"a save into the table without its index files",
         [&] {
             return alone.go(4, &err) && alone.lockRecord(err) &&
                    alone.putDouble("ANZAHL", 6, err) && alone.unlockAll(&err);
         },
         0, 0, 0},
        {"a batch of two appends into the table without its index files",
         [&] {
             return alone.lockFile(err) && alone.appendBlank(err) &&
                    alone.putDouble("ANZAHL", 1, err) && alone.appendBlank(err) &&
                    alone.putDouble("ANZAHL", 2, err) && alone.unlockAll(&err);
         },
         0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const IoCalls before = ioCalls();
        ASSERT_TRUE(c.save()) << err.message;
        EXPECT_EQ((ioCalls() - before).syncs,
                  2 * c.changed + 1 + c.notes + c.journalsMade + c.recordsFirst);
    }
    ASSERT_TRUE(alone.close(&err)) << err.message;
    ASSERT_TRUE(t.close(&err)) << err.message;
}

// A table held alone (an exclusive open): its first change marks each index file and brings the
// mark to the disk; its close brings the notes, the records and every changed index file to the
// disk before the marks go and before it reports success. A close that changed nothing syncs
// nothing.
TEST_P(IndexJournalCost, AnExclusiveOpenSyncsItsChangesAtItsClose)
{
    const bool syncs = diskSyncs();
    const auto restore = HeldLock([syncs] { setDiskSyncs(syncs); });
    setDiskSyncs(true);
    makeIndexedSample(dir, GetParam(), "ALONE.DBF", 1, path, indexes);
    const auto run = [&](const std::function<bool(Table&, Error&)>& change) {
        Table t;
        Error err;
        EXPECT_TRUE(openWithIndexes(t, path, ShareMode::Exclusive, indexes, err)) << err.message;
        const IoCalls before = ioCalls();
        EXPECT_TRUE(change(t, err) && t.close(&err)) << err.message;
        return (ioCalls() - before).syncs;
    };
    const uint64_t files = indexes.size();
    EXPECT_EQ(run([](Table& t, Error& err) {
                  for (int i = 0; i < 5; ++i)
                      if (!t.appendBlank(err) ||
                          !t.putString("NAME", "Allein " + std::to_string(i), err) ||
                          !t.putString("NOTIZ", "Notiz " + std::to_string(i), err))
                          return false;
                  return true;
              }),
              files + 1 + 1 + files)
        << "the marks, the memo file, the table, the index files";
    EXPECT_EQ(run([](Table& t, Error& err) { return t.go(1, &err); }), 0u);
}

// The processor time of one workstation's appends, the only writer on a shared table whose
// index files it keeps open: the bytes it remembers for its journals grow with every page it
// reads while nobody else writes, and the work of each change must not grow with them. The last
// appends of several thousand cost about what the first ones did.
TEST_P(IndexJournalCost, ALoneWritersChangesCostTheSameAsTheIndexGrows)
{
    Table t;
    ASSERT_NO_FATAL_FAILURE(openSharedSample("GROWTH.DBF", 1, t));
    Error err;
    const auto cpuSeconds = [] {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    };
    constexpr int kAppends = 8000, kBlock = 300;
    double first = 0, last = 0;
    for (int n = 0; n < kAppends; ++n) {
        const double t0 = cpuSeconds();
        const bool ok =
            t.appendRecord(
                [&](Error& e) {
                    const unsigned k = unsigned(n) * 2654435761u;
                    return t.putString("NAME", "Name " + std::to_string(k % 1000003), e) &&
                           t.putString("ORT", "Ort " + std::to_string(k % 997), e) &&
                           t.putDouble("BETRAG", double(k % 100000), e);
                },
                err) &&
            t.unlockAll(&err);
        ASSERT_TRUE(ok) << err.message;
        const double spent = cpuSeconds() - t0;
        if (n >= 100 && n < 100 + kBlock)
            first += spent;
        else if (n >= kAppends - kBlock)
            last += spent;
    }
    std::printf("[ %s ] %d appends by one writer: appends 101-%d %.1f ms, the last %d %.1f ms\n",
                GetParam().label, kAppends, 100 + kBlock, first * 1e3, kBlock, last * 1e3);
    EXPECT_LT(last, 2.5 * first);
    ASSERT_TRUE(t.close(&err)) << err.message;
}

INSTANTIATE_TEST_SUITE_P(Drivers, IndexJournalCost, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
