// An index that no longer agrees with its table (the key field rewritten while the index was
// not attached) is reported as damage by every walk through it, in both formats and both
// share modes; no walk comes round again.
#include "table_test_util.h"

#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstdio>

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
    EXPECT_EQ(err.code, ErrorCode::CorruptIndex) << err.message;
    EXPECT_NE(err.message.find(idx), std::string::npos) << err.message;
    EXPECT_TRUE(t.eof());

    // A seek that lands on such an entry reports the damage as well; a rebuilt index walks
    // every record once, in the order of the records' keys.
    err.clear();
    EXPECT_FALSE(t.seek("K010", false, &err));
    EXPECT_EQ(err.code, ErrorCode::CorruptIndex) << err.message;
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

} // namespace
