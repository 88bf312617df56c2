// An index that no longer agrees with its table (the key field rewritten while the index was
// not attached), or whose tree leads to one page twice (an inner entry that points back at an
// earlier child, as a write cut off half way can leave it), is reported as damage by every walk
// through it, in both formats and both share modes; no walk comes round again. An index that
// lacks its last record's key is told as behind its table before the walk begins.
#include "table_test_util.h"

#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>

using namespace xbase;
using namespace table_test;

namespace
{

struct WalkCase {
    DriverCase driver;
    ShareMode mode;
    int dir; // 1: goTop and forward, -1: goBottom and backward
};

std::string label(const ::testing::TestParamInfo<WalkCase>& p)
{
    return std::string(p.param.driver.label) +
           (p.param.mode == ShareMode::Shared ? "_Shared" : "_Exclusive") +
           (p.param.dir > 0 ? "_Forward" : "_Backward");
}

std::string name(int n)
{
    char b[8];
    std::snprintf(b, sizeof b, "K%03d", n);
    return b;
}

class StaleIndexWalk : public ::testing::TestWithParam<WalkCase>
{
};

TEST_P(StaleIndexWalk, EndsWithDamageReport)
{
    const WalkCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.file(QStringLiteral("STALE.DBF")).toStdString();
    const std::string idx = dir.file(QStringLiteral("STALE") + c.driver.ext).toStdString();
    Error err;
    ASSERT_TRUE(Table::create(path, {{"NAME", 'C', 10, 0}}, c.driver.table, CodePage::Oem850, err))
        << err.message;
    {
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        for (int i = 1; i <= 40; ++i)
            ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", name(i), err)) << err.message;
        IndexOptions o;
        o.keyExpr = "NAME";
        ASSERT_TRUE(t.createIndex(idx, c.driver.index, o, {}, err)) << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
    {
        // The key field rewritten without the index: the order is now reversed in the records.
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        for (uint32_t r = 1; r <= 40; ++r)
            ASSERT_TRUE(t.go(r, &err) && t.putString("NAME", name(41 - int(r)), err))
                << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
    Table t;
    ASSERT_TRUE(t.open(path, c.mode, false, err)) << err.message;
    ASSERT_TRUE(t.openIndex(idx, err)) << err.message;
    ASSERT_TRUE(t.setOrder(1, &err)) << err.message;
    err.clear();
    bool ok = c.dir > 0 ? t.goTop(&err) : t.goBottom(&err);
    int steps = 0;
    while (ok && !(c.dir > 0 ? t.eof() : t.bof()) && steps < 400) {
        ok = t.skip(c.dir, &err);
        ++steps;
    }
    EXPECT_LT(steps, 400) << "the walk came round again";
    EXPECT_FALSE(ok);
    // The last record's key is not in the index: told at the walk's first move as a file
    // behind its table (table_index_lag.cpp), or as damage where the walk meets an entry.
    const auto damage = [](ErrorCode c) {
        return c == ErrorCode::CorruptIndex || c == ErrorCode::IndexBehind;
    };
    EXPECT_TRUE(damage(err.code)) << err.message;
    EXPECT_NE(err.message.find(idx), std::string::npos) << err.message;
    EXPECT_TRUE(t.eof());

    // A seek that lands on such an entry reports the damage as well; a rebuilt index walks
    // every record once, in the order of the records' keys.
    err.clear();
    EXPECT_FALSE(t.seek("K010", false, &err));
    EXPECT_TRUE(damage(err.code)) << err.message;
    if (c.mode == ShareMode::Exclusive) {
        ASSERT_TRUE(t.reindex(err)) << err.message;
        std::vector<uint32_t> seen;
        for (ok = t.goTop(&err); ok && !t.eof() && seen.size() < 100; ok = t.skip(1, &err))
            seen.push_back(t.recno());
        ASSERT_TRUE(ok) << err.message;
        ASSERT_EQ(seen.size(), 40u);
        EXPECT_EQ(seen.front(), 40u);
        EXPECT_EQ(seen.back(), 1u);
    }
}

uint32_t get32(const std::vector<unsigned char>& b, size_t at, bool bigEndian)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(b[at + size_t(i)]) << (bigEndian ? 24 - 8 * i : 8 * i);
    return v;
}

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v, bool bigEndian)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (bigEndian ? 24 - 8 * i : 8 * i));
}

// Lets the root's last child pointer point at its first child. CDX: tag header at 1536 (root
// first), inner entries of key, record and child (big-endian) after a 12-byte page head. NTX:
// root at header offset 4, item offsets after the key count, each item child first.
void pointLastChildAtFirst(const std::string& path, IndexFormat f, int keyLen)
{
    std::vector<unsigned char> b;
    {
        std::ifstream in(path, std::ios::binary);
        b.assign(std::istreambuf_iterator<char>(in), {});
    }
    if (f == IndexFormat::CDX) {
        const uint32_t root = get32(b, 1536, false);
        const unsigned n = b[root + 2] | b[root + 3] << 8;
        ASSERT_GE(n, 2u);
        const size_t entry = size_t(keyLen) + 8;
        const size_t firstChild = root + 12 + size_t(keyLen) + 4;
        put32(b, firstChild + (n - 1) * entry, get32(b, firstChild, true), true);
    } else {
        const uint32_t root = get32(b, 4, false);
        const unsigned n = b[root] | b[root + 1] << 8;
        ASSERT_GE(n, 1u);
        const auto item = [&](unsigned i) {
            return root + (b[root + 2 + 2 * i] | b[root + 3 + 2 * i] << 8);
        };
        put32(b, item(n), get32(b, item(0), false), false);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

class LoopingIndexWalk : public ::testing::TestWithParam<WalkCase>
{
};

TEST_P(LoopingIndexWalk, EndsWithDamageReportBeforeAnyRecordComesTwice)
{
    const WalkCase& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.file(QStringLiteral("LOOP.DBF")).toStdString();
    const std::string idx = dir.file(QStringLiteral("LOOP") + c.driver.ext).toStdString();
    constexpr int kRecords = 400;
    Error err;
    ASSERT_TRUE(Table::create(path, {{"NAME", 'C', 10, 0}}, c.driver.table, CodePage::Oem850, err))
        << err.message;
    {
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        for (int i = 1; i <= kRecords; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "K%04d", i);
            ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", name, err)) << err.message;
        }
        IndexOptions o;
        o.keyExpr = "NAME";
        ASSERT_TRUE(t.createIndex(idx, c.driver.index, o, {}, err)) << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
    pointLastChildAtFirst(idx, c.driver.index, 10);

    Table t;
    ASSERT_TRUE(t.open(path, c.mode, false, err)) << err.message;
    ASSERT_TRUE(t.openIndex(idx, err)) << err.message;
    ASSERT_TRUE(t.setOrder(1, &err)) << err.message;
    std::set<uint32_t> seen;
    int steps = 0, twice = 0;
    bool ok = c.dir > 0 ? t.goTop(&err) : t.goBottom(&err);
    while (ok && !(c.dir > 0 ? t.eof() : t.bof()) && steps++ < 4 * kRecords) {
        twice += seen.insert(t.recno()).second ? 0 : 1;
        ok = t.skip(c.dir, &err);
    }
    EXPECT_EQ(twice, 0) << "records that came again";
    EXPECT_FALSE(ok);
    EXPECT_EQ(err.code, ErrorCode::CorruptIndex) << err.message;
    EXPECT_NE(err.message.find(idx), std::string::npos) << err.message;
    EXPECT_NE(err.message.find("beschädigt"), std::string::npos) << err.message;

    // The table's check names the file as well, and a rebuilt index walks every record once.
    err.clear();
    EXPECT_FALSE(t.check(err));
    EXPECT_EQ(err.code, ErrorCode::CorruptIndex) << err.message;
    if (c.mode == ShareMode::Exclusive) {
        ASSERT_TRUE(t.reindex(err)) << err.message;
        seen.clear();
        for (ok = t.goTop(&err); ok && !t.eof() && seen.size() <= size_t(kRecords);
             ok = t.skip(1, &err))
            seen.insert(t.recno());
        ASSERT_TRUE(ok) << err.message;
        EXPECT_EQ(seen.size(), size_t(kRecords));
    }
}

// Equal keys stored out of record order (as a file written elsewhere may hold them): a shared
// walk, which finds its entry anew before each step, visits every record once and ends.
TEST(EqualKeysOutOfRecordOrder, SharedWalkVisitsEachRecordOnce)
{
    testsupport::TempDir dir;
    const std::string path = dir.file(QStringLiteral("SAME.DBF")).toStdString();
    const std::string idx = dir.file(QStringLiteral("SAME.NTX")).toStdString();
    Error err;
    ASSERT_TRUE(
        Table::create(path, {{"NAME", 'C', 10, 0}}, TableFormat::DBase3, CodePage::Oem850, err))
        << err.message;
    {
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", "SAME", err)) << err.message;
        IndexOptions o;
        o.keyExpr = "NAME";
        ASSERT_TRUE(t.createIndex(idx, IndexFormat::NTX, o, {}, err)) << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
    {
        // The root (the only page) holds (SAME,1), (SAME,2), (SAME,3): records 1 and 2 swap.
        std::vector<unsigned char> b;
        {
            std::ifstream in(idx, std::ios::binary);
            b.assign(std::istreambuf_iterator<char>(in), {});
        }
        const uint32_t root = get32(b, 4, false);
        const auto item = [&](unsigned i) {
            return root + (b[root + 2 + 2 * i] | b[root + 3 + 2 * i] << 8);
        };
        put32(b, item(0) + 4, 2, false);
        put32(b, item(1) + 4, 1, false);
        std::ofstream out(idx, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, false, err)) << err.message;
    ASSERT_TRUE(t.openIndex(idx, err) && t.setOrder(1, &err)) << err.message;
    std::vector<uint32_t> seen;
    bool ok = t.goTop(&err);
    for (; ok && !t.eof() && seen.size() < 20; ok = t.skip(1, &err))
        seen.push_back(t.recno());
    EXPECT_TRUE(ok) << err.message;
    EXPECT_EQ(seen, (std::vector<uint32_t>{2, 1, 3}));
}

std::vector<WalkCase> cases()
{
    std::vector<WalkCase> out;
    for (const DriverCase& d : kDriverCases)
        for (ShareMode m : {ShareMode::Shared, ShareMode::Exclusive})
            for (int dir : {1, -1})
                out.push_back({d, m, dir});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Formats, StaleIndexWalk, ::testing::ValuesIn(cases()), label);
INSTANTIATE_TEST_SUITE_P(Formats, LoopingIndexWalk, ::testing::ValuesIn(cases()), label);

} // namespace
