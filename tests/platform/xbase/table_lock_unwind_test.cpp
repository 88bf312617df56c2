// Every lock a table takes is given back when an exception passes the step that holds it: an
// exception thrown in the middle of a save, an append, a batch, a rebuild, a pack, a zap or a
// whole-file import leaves no index update lock, append lock, record lock, file lock or raised
// open mark behind, so that another open of the table takes them at once and finds the indexes
// in agreement with the records.
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>

using namespace xbase;
using namespace table_test;

namespace
{

struct Injected {
};

struct UnwindCase {
    const char* name;
    const char* step;  // the fault point that throws (its first pass)
    ShareMode mode;    // of the open that fails
    bool keepsRecords; // the records as they were (false: a pack or zap may have run its course)
    std::function<bool(Table&, const std::string& path, Error&)> run;
    bool withIndexes = true; // the open that fails attaches the index files
};

bool saveFirst(Table& t, const std::string&, Error& e)
{
    return t.go(1, &e) && t.lockRecord(e) && t.putString("NAME", "Geaendert, Erster", e) &&
           t.unlockAll(&e);
}

bool appendOne(Table& t, const std::string&, Error& e)
{
    return t.appendBlank(e) && t.putString("NAME", "Neu, Angehaengt", e) && t.unlockAll(&e);
}

bool batchOfThree(Table& t, const std::string&, Error& e)
{
    if (!t.lockFile(e))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!t.appendBlank(e) || !t.putString("NAME", "Stapel " + std::to_string(i), e))
            return false;
    return t.unlockAll(&e);
}

bool importCopy(Table& t, const std::string& path, Error& e)
{
    Table src;
    return src.open(path + ".SRC", ShareMode::Shared, true, e) && t.appendFrom(src, e);
}

const UnwindCase kCases[] = {
    {"save, record write", "record.write", ShareMode::Shared, true, saveFirst},
    {"save, index pages", "index.write", ShareMode::Shared, true, saveFirst},
    {"save, journal", "index.journal", ShareMode::Shared, true, saveFirst},
    {"append, record write", "append.record", ShareMode::Shared, true, appendOne},
    {"append, header", "append.header", ShareMode::Shared, true, appendOne},
    {"batch, records", "batch.records", ShareMode::Shared, true, batchOfThree},
    {"batch, header", "batch.header", ShareMode::Shared, true, batchOfThree},
    // A batch holds the table's records back without any index file to lock.
    {"batch without an index, records", "batch.records", ShareMode::Shared, true, batchOfThree,
     false},
    {"batch without an index, header", "batch.header", ShareMode::Shared, true, batchOfThree,
     false},
    {"rebuild of a shared open", "index.write", ShareMode::Shared, false,
     [](Table& t, const std::string&, Error& e) { return t.reindex(e); }},
    {"rebuild", "index.write", ShareMode::Exclusive, false,
     [](Table& t, const std::string&, Error& e) { return t.reindex(e); }},
    {"pack", "pack.index", ShareMode::Exclusive, false,
     [](Table& t, const std::string&, Error& e) {
         return t.go(2, &e) && t.lockRecord(e) && t.deleteRecord(e) && t.flush(e) && t.pack(e);
     }},
    {"zap", "index.write", ShareMode::Exclusive, false,
     [](Table& t, const std::string&, Error& e) { return t.zap(e); }},
    // The records with notes wait for the flush that brings their notes to the disk first.
    {"whole-file import", "batch.records", ShareMode::Exclusive, true, importCopy},
};

class TableLockUnwind : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void TearDown() override
    {
        setFaultHook({});
        Table::setLockTimeout(0);
    }

    // Makes the sample table `name` in `dir` with its indexes and, beside it, the source of the
    // import (path + ".SRC", a copy without indexes), and opens `a` on the table in `mode` with
    // every index.
    void openSample(const testsupport::TempDir& dir, const char* name, ShareMode mode, Table& a,
                    std::string& path, std::vector<std::string>& indexes, bool withIndexes = true)
    {
        makeIndexedSample(dir, GetParam(), name, 1, path, indexes);
        Error err;
        {
            Table src;
            ASSERT_TRUE(Table::create(path + ".SRC", sampleFields(), GetParam().table,
                                      CodePage::Ansi1252, err))
                << err.message;
            ASSERT_TRUE(src.open(path + ".SRC", ShareMode::Exclusive, false, err));
            std::string why;
            ASSERT_TRUE(writeSample(src, why)) << why;
        }
        ASSERT_TRUE(a.open(path, mode, false, err)) << err.message;
        for (const auto& i : indexes)
            ASSERT_TRUE(!withIndexes || a.openIndex(i, err)) << err.message;
    }

    // True when another open holds the update lock of index file `file`.
    static bool updateLockHeld(const std::string& file)
    {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const bool held = fd >= 0 && ofdLockedByOther(fd, Index::updateLock(file), LockKind::Write);
        if (fd >= 0)
            ::close(fd);
        return held;
    }
};

TEST_P(TableLockUnwind, AnExceptionGivesBackEveryLock)
{
    for (const UnwindCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        std::string path;
        std::vector<std::string> indexes;
        Table a;
        ASSERT_NO_FATAL_FAILURE(
            openSample(dir, "UNWIND.DBF", c.mode, a, path, indexes, c.withIndexes));
        Error err;
        const uint32_t before = a.recordCount();
        bool thrown = false;
        setFaultHook([&](std::string_view step) {
            if (step == c.step && !thrown) {
                thrown = true;
                throw Injected{};
            }
            return false;
        });
        EXPECT_THROW(c.run(a, path, err), Injected);
        setFaultHook({});
        ASSERT_TRUE(thrown);

        // Whoever comes next gets every lock at once (the failed open still stands).
        Table::setLockTimeout(50);
        for (const auto& i : indexes)
            EXPECT_FALSE(updateLockHeld(i)) << i;
        if (c.mode == ShareMode::Shared) {
            Table b;
            ASSERT_TRUE(b.open(path, ShareMode::Shared, false, err)) << err.message;
            // A rebuild cut off leaves its indexes to the next start's rebuild.
            for (const auto& i : indexes)
                ASSERT_TRUE(!c.keepsRecords || b.openIndex(i, err)) << err.message;
            EXPECT_TRUE(saveFirst(b, path, err)) << err.message;
            EXPECT_TRUE(appendOne(b, path, err)) << err.message;
            EXPECT_TRUE(b.lockFile(err)) << err.message;
            EXPECT_TRUE(b.unlockAll(&err)) << err.message;
            EXPECT_TRUE(a.go(1, &err) && a.lockRecord(err)) << err.message;
            EXPECT_TRUE(a.unlockAll(&err)) << err.message;
            if (c.keepsRecords) {
                EXPECT_EQ(b.recordCount(), before + 1);
            }
        }
        Table::setLockTimeout(0);
        EXPECT_TRUE(a.close());
        if (c.keepsRecords) {
            // What a rebuild after the failure (if any) leaves agrees with the records.
            rebuildInterrupted(path, indexes);
            expectIndexesAgree(path, indexes);
        }
    }
}

// A rewrite of the index files that relies on holding the table alone holds their update locks
// too, as a writer does: an engine that does not look at the open mark still waits for them.
TEST_P(TableLockUnwind, RewritesHoldTheIndexUpdateLocks)
{
    for (const UnwindCase& c : kCases) {
        if (c.keepsRecords && c.mode == ShareMode::Shared)
            continue; // the writers, which take the locks themselves
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        std::string path;
        std::vector<std::string> indexes;
        Table a;
        ASSERT_NO_FATAL_FAILURE(openSample(dir, "REWRITE.DBF", c.mode, a, path, indexes));
        Error err;
        int seen = 0, held = 0;
        setFaultHook([&](std::string_view step) {
            if (step == c.step) {
                ++seen;
                held += std::all_of(indexes.begin(), indexes.end(), updateLockHeld) ? 1 : 0;
            }
            return false;
        });
        EXPECT_TRUE(c.run(a, path, err)) << err.message;
        setFaultHook({});
        EXPECT_GT(seen, 0);
        EXPECT_EQ(held, seen);
        for (const auto& i : indexes)
            EXPECT_FALSE(updateLockHeld(i)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableLockUnwind, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
