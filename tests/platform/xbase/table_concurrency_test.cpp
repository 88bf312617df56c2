// Several processes append to and change one shared table with index files attached. Afterwards
// no record may be lost or doubled, every index must hold every record exactly once in order,
// and every memo must belong to its record. Eight writers append within a bound of system calls
// per append and never pause while they wait for a lock.
#include "table_test_util.h"

#include "platform/xbase/io_count.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace xbase;
using namespace table_test;

namespace
{

constexpr int kWorkers = 4;
constexpr int kAppendsEach = 150;

template <class F> bool retry(F f)
{
    for (int attempt = 0; attempt < 2000; ++attempt) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt % 5));
    }
    return false;
}

// One worker process: appends its records and changes random records of everybody.
int work(const std::string& path, const std::vector<std::string>& indexes, int id, Error& err);

// Runs the work and reports a failure on stderr (the test shows it with the exit code).
int worker(const std::string& path, const std::vector<std::string>& indexes, int id)
{
    Error err;
    const int rc = work(path, indexes, id, err);
    if (rc != 0)
        std::fprintf(stderr, "worker %d failed with %d: %s\n", id, rc, err.message.c_str());
    return rc;
}

int work(const std::string& path, const std::vector<std::string>& indexes, int id, Error& err)
{
    Table t;
    if (!t.open(path, ShareMode::Shared, false, err))
        return 10;
    // Odd workers attach the files in the other order: the locks must not depend on it.
    for (size_t k = 0; k < indexes.size(); ++k)
        if (!t.openIndex(indexes[id % 2 ? indexes.size() - 1 - k : k], err))
            return 11;
    t.setOrder(1);
    std::mt19937 rng(unsigned(id * 7919));
    for (int i = 0; i < kAppendsEach; ++i) {
        const std::string name = "P" + std::to_string(id) + "-" + std::to_string(1000 + i);
        if (!retry([&] { return t.appendBlank(err); }))
            return 12;
        if (!t.putString("NAME", name, err) || !t.putString("ORT", "W" + std::to_string(id), err) ||
            !t.putString("NOTIZ", name + "|angelegt", err) || !t.unlockAll(&err))
            return 13;
        if (i % 3 == 0) {
            const uint32_t r = 1 + rng() % t.recordCount();
            if (!t.go(r, &err))
                return 14;
            if (!retry([&] { return t.lockRecord(err); }))
                return 15;
            const std::string owner = t.getTrimmed("NAME");
            if (owner.empty()) {
                EXPECT_TRUE(t.unlockAll());
                continue; // a record another worker has appended but not yet filled
            }
            // A key change in the second order and a longer memo that must move.
            if (!t.putString("ORT", "X" + std::to_string(id) + std::to_string(rng() % 10), err) ||
                !t.putString("NOTIZ", owner + "|" + std::string(100 + rng() % 900, char('a' + id)),
                             err) ||
                !t.putDouble("BETRAG", t.getDouble("BETRAG") + 1, err) || !t.unlockAll(&err))
                return 16;
        }
    }
    return t.close(&err) ? 0 : 17;
}

// A reader process walks the first order again and again while the workers write: the keys it
// sees must never go backwards and no walk may end in an error.
int reader(const std::string& path, const std::vector<std::string>& indexes)
{
    Table t;
    Error err;
    if (!t.open(path, ShareMode::Shared, true, err) || !t.openIndex(indexes[0], err) ||
        !t.setOrder(1, &err))
        return 20;
    for (int round = 0; round < 30; ++round) {
        std::string last;
        if (!t.goTop(&err))
            return 21;
        while (!t.eof()) {
            const std::string key = t.rawField(t.fieldIndex("NAME"));
            if (key < last) {
                std::fprintf(stderr, "reader: %s after %s\n", key.c_str(), last.c_str());
                return 22;
            }
            last = key;
            if (!t.skip(1, &err)) {
                std::fprintf(stderr, "reader: %s\n", err.message.c_str());
                return 23;
            }
        }
    }
    return 0;
}

class TableConcurrency : public ::testing::TestWithParam<DriverCase>
{
};

TEST_P(TableConcurrency, ParallelAppendsAndReplacesKeepTableIndexesAndMemosConsistent)
{
    const auto& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.file("SHARED.DBF").toStdString();
    const std::vector<std::string> indexes = {dir.file(QString("BYNAME") + c.ext).toStdString(),
                                              dir.file(QString("BYORT") + c.ext).toStdString()};
    Error err;
    ASSERT_TRUE(Table::create(path, sampleFields(), c.table, CodePage::Ansi1252, err))
        << err.message;
    {
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
        IndexOptions byName, byOrt;
        byName.keyExpr = "NAME";
        byOrt.keyExpr = "ORT";
        ASSERT_TRUE(t.createIndex(indexes[0], c.index, byName, {}, err)) << err.message;
        ASSERT_TRUE(t.createIndex(indexes[1], c.index, byOrt, {}, err)) << err.message;
    }
    std::vector<pid_t> kids;
    for (int id = 0; id < kWorkers; ++id) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int rc = worker(path, indexes, id);
            std::fflush(stderr);
            _exit(rc);
        }
        kids.push_back(pid);
    }
    const pid_t readerPid = fork();
    ASSERT_GE(readerPid, 0);
    if (readerPid == 0) {
        const int rc = reader(path, indexes);
        std::fflush(stderr);
        _exit(rc);
    }
    kids.push_back(readerPid);
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "worker failed";
    }

    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    ASSERT_EQ(t.recordCount(), uint32_t(kWorkers * kAppendsEach));
    std::set<std::string> names;
    std::vector<std::pair<std::string, uint32_t>> byName, byOrt;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        ASSERT_TRUE(t.go(r, &err));
        const std::string name = t.getTrimmed("NAME");
        EXPECT_TRUE(names.insert(name).second) << "doubled: " << name;
        std::string memo;
        ASSERT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), memo, err)) << err.message;
        EXPECT_EQ(memo.substr(0, name.size() + 1), name + "|") << "memo of record " << r;
        byName.emplace_back(t.rawField(t.fieldIndex("NAME")), r);
        byOrt.emplace_back(t.rawField(t.fieldIndex("ORT")), r);
    }
    for (int id = 0; id < kWorkers; ++id)
        for (int i = 0; i < kAppendsEach; ++i)
            EXPECT_TRUE(names.count("P" + std::to_string(id) + "-" + std::to_string(1000 + i)));
    std::sort(byName.begin(), byName.end());
    std::sort(byOrt.begin(), byOrt.end());

    for (const auto& i : indexes)
        ASSERT_TRUE(t.openIndex(i, err)) << err.message;
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(indexes[size_t(n - 1)]);
        Index* ix = t.index(n);
        EXPECT_TRUE(ix->check(err)) << err.message;
        EXPECT_EQ(ix->keyCount(err), t.recordCount());
        ASSERT_TRUE(t.setOrder(n, &err));
        const auto& want = n == 1 ? byName : byOrt;
        std::vector<std::string> keys;
        std::vector<uint32_t> recnos;
        for (t.goTop(&err); !t.eof(); t.skip(1, &err)) {
            keys.push_back(t.rawField(t.fieldIndex(n == 1 ? "NAME" : "ORT")));
            recnos.push_back(t.recno());
        }
        ASSERT_EQ(keys.size(), want.size());
        for (size_t k = 0; k < keys.size(); ++k)
            EXPECT_EQ(keys[k], want[k].first) << k;
        std::sort(recnos.begin(), recnos.end());
        EXPECT_EQ(std::adjacent_find(recnos.begin(), recnos.end()), recnos.end())
            << "a record twice in the order";
    }
}

// Eight processes append to one table with a memo and three index files, each record with its
// fields, and every 7th append changes a key of a random record. Each counts the engine's system
// calls (through its counting layer) and hands them over: on average an append stays within a
// generous bound (the benchmark bench_xbase_shared prints the exact figure against its goal;
// waits that poll the lock pass the bound), no writer pauses while it waits for a lock, and
// afterwards every index agrees with the table.
TEST_P(TableConcurrency, EightWritersAppendWithinTheCallBudgetWithoutPausing)
{
    constexpr int kWriters = 8;
    constexpr int kEach = 60;
    constexpr double kCallsPerAppend = 120;
    const auto& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.file("SHARED.DBF").toStdString();
    std::vector<std::string> indexes;
    Error err;
    ASSERT_TRUE(Table::create(path, sampleFields(), c.table, CodePage::Ansi1252, err))
        << err.message;
    {
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
        for (const char* key : {"NAME", "ORT", "BETRAG"}) {
            IndexOptions o;
            o.keyExpr = key;
            indexes.push_back(dir.file(QString("BY") + key + c.ext).toStdString());
            ASSERT_TRUE(t.createIndex(indexes.back(), c.index, o, {}, err)) << err.message;
        }
    }
    int calls[2];
    ASSERT_EQ(pipe(calls), 0);
    std::vector<pid_t> kids;
    for (int id = 0; id < kWriters; ++id) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(calls[0]);
            const IoCalls before = ioCalls();
            Table t;
            Error e;
            int rc = t.open(path, ShareMode::Shared, false, e) ? 0 : 1;
            for (const auto& i : indexes)
                rc = rc == 0 && t.openIndex(i, e) ? 0 : rc == 0 ? 2 : rc;
            std::mt19937 rng(unsigned(id * 7919 + 1));
            for (int i = 0; rc == 0 && i < kEach; ++i) {
                const std::string name = "P" + std::to_string(id) + "-" + std::to_string(1000 + i);
                if (!t.appendBlank(e) || !t.putString("NAME", name, e) ||
                    !t.putString("ORT", "Ort " + std::to_string(rng() % 50), e) ||
                    !t.putDouble("BETRAG", double(rng() % 1000), e) ||
                    !t.putString("NOTIZ", name + "|" + std::string(40 + rng() % 200, '.'), e) ||
                    !t.unlockAll(&e))
                    rc = 3;
                else if (i % 7 == 6 &&
                         (!t.go(1 + rng() % t.recordCount(), &e) || !t.lockRecord(e) ||
                          !t.putString("ORT", "Neu " + std::to_string(rng() % 50), e) ||
                          !t.unlockAll(&e)))
                    rc = t.isRecordLocked(t.recno()) ? 4 : 0; // a record another one holds
            }
            if (rc == 0 && !t.close(&e))
                rc = 5;
            if (rc != 0)
                std::fprintf(stderr, "writer %d: %d %s\n", id, rc, e.message.c_str());
            const IoCalls used = ioCalls() - before;
            const bool sent = ::write(calls[1], &used, sizeof used) == ssize_t(sizeof used);
            std::fflush(stderr);
            _exit(rc != 0 ? rc : sent ? 0 : 6);
        }
        kids.push_back(pid);
    }
    ::close(calls[1]);
    IoCalls sum, one;
    int reports = 0;
    while (::read(calls[0], &one, sizeof one) == ssize_t(sizeof one)) {
        sum += one;
        ++reports;
    }
    ::close(calls[0]);
    for (pid_t pid : kids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "writer failed";
    }
    ASSERT_EQ(reports, kWriters);
    const double perAppend = double(sum.total()) / (kWriters * kEach);
    std::printf("[ %s ] %.1f calls/append (%.1f reads, %.1f writes, %.1f locks, %.1f stats, "
                "%.1f other), %llu pauses\n",
                c.label, perAppend, double(sum.reads) / (kWriters * kEach),
                double(sum.writes) / (kWriters * kEach), double(sum.locks) / (kWriters * kEach),
                double(sum.stats) / (kWriters * kEach), double(sum.other) / (kWriters * kEach),
                static_cast<unsigned long long>(sum.sleeps));
    EXPECT_LE(perAppend, kCallsPerAppend);
    EXPECT_EQ(sum.sleeps, 0u) << "a writer paused while it waited for a lock";

    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, false, err)) << err.message;
    for (const auto& i : indexes)
        ASSERT_TRUE(t.openIndex(i, err)) << err.message;
    EXPECT_EQ(t.recordCount(), uint32_t(kWriters * kEach));
    EXPECT_TRUE(t.check(err)) << err.message;
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableConcurrency, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
