// Two opens of one index file stand for two workstations taking turns under the update lock. A
// change reads only what it needs: the header and the pages on its own path after the other one
// wrote, nothing beyond the header when nobody else wrote; damage on that path is still refused.
#include "platform/xbase/index.h"
#include "proc_io.h"
#include "support/temp_env.h"
#include "test_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace xbase;
using testsupport::TempDir;
using xbase_test::MemTable;
using xbase_test::padded;

namespace
{

// Read calls this process has made so far.
long readCalls()
{
    return long(xbase_test::procIoCounter("syscr"));
}

// Read calls made by f().
template <class F> long readsOf(F f)
{
    const long before = readCalls();
    f();
    return readCalls() - before - 1;
}

MemTable names(uint32_t n)
{
    MemTable t;
    t.fields = {{"NAME", 'C', 30, 0}};
    for (uint32_t i = 0; i < n; ++i)
        t.rows.push_back({padded("Name " + std::to_string((i * 7919u) % 100003u), 30)});
    return t;
}

std::string key(int i)
{
    return padded("Neu " + std::to_string(i), 30).str;
}

struct FormatCase {
    const char* label;
    IndexFormat format;
    const char* ext;
};

const FormatCase kFormats[] = {{"CDX", IndexFormat::CDX, ".cdx"},
                               {"NTX", IndexFormat::NTX, ".ntx"}};

// An index by NAME over 6000 records, built in a fresh folder and opened as `a`; the first
// change of `a` has checked the whole tree.
class IndexSharedReads : public ::testing::TestWithParam<FormatCase>
{
  protected:
    void SetUp() override
    {
        path = dir.str() + "/shared" + GetParam().ext;
        MemTable t = names(6000);
        IndexOptions o;
        o.keyExpr = "NAME";
        ASSERT_TRUE(Index::create(path, GetParam().format, o, t.fields, CodePage::Ansi1252, t,
                                  nullptr, err))
            << err.message;
        a = Index::open(path, t.fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(a) << err.message;
        ASSERT_TRUE(a->insert(key(1), 6001, err) && a->flush(err)) << err.message;
    }

    TempDir dir;
    std::string path;
    Error err;
    std::unique_ptr<Index> a;
};

TEST_P(IndexSharedReads, ChangesReadOnlyTheirPathAndKeepPagesNobodyElseWrote)
{
    if (readCalls() < 0)
        GTEST_SKIP() << "no /proc/self/io";
    {
        auto b = Index::open(path, names(0).fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(b) << err.message;
        b->invalidateCache();
        ASSERT_TRUE(b->insert(key(2), 6002, err) && b->flush(err)) << err.message;

        // After the other one wrote: the header and one path, not the whole file.
        a->invalidateCache();
        const long afterOther = readsOf(
            [&] { ASSERT_TRUE(a->insert(key(3), 6003, err) && a->flush(err)) << err.message; });
        EXPECT_GE(afterOther, 1);
        EXPECT_LE(afterOther, 6);

        // Nobody wrote since: taking the turn reads the header only, the change nothing.
        const long header = readsOf([&] { a->invalidateCache(); });
        EXPECT_LE(header, 2);
        const long unchanged = readsOf([&] {
            ASSERT_TRUE(a->insert(key(4), 6004, err) && a->flush(err)) << err.message;
            ASSERT_TRUE(a->remove(key(3), 6003, err) && a->flush(err)) << err.message;
        });
        EXPECT_EQ(unchanged, 0);

        // And the other one sees all of it.
        b->invalidateCache();
        EXPECT_EQ(b->keyCount(err), 6003u);
        EXPECT_TRUE(b->check(err)) << err.message;
    }
}

// A page on the path of a change that another workstation left damaged stops the change,
// though this open checked the whole tree before.
TEST_P(IndexSharedReads, DamageWrittenBetweenTurnsStopsTheChangeOnItsPath)
{
    const FormatCase& c = GetParam();
    {
        // Another writer empties the leaf that holds the greatest key and raises the version.
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        const uint32_t last = a->last(err);
        ASSERT_NE(last, 0u);
        const std::string greatest = a->currentKey();
        const size_t page = c.format == IndexFormat::CDX ? 512 : 1024;
        size_t leaf = std::string::npos;
        // Pages follow the header (NTX) or the directory and the tag header (CDX).
        const size_t first = c.format == IndexFormat::CDX ? 2560 : 1024;
        for (size_t off = first; off + page <= bytes.size() && leaf == std::string::npos;
             off += page) {
            const std::string_view p(bytes.data() + off, page);
            if (c.format == IndexFormat::NTX) {
                if (p.find(greatest) != std::string_view::npos)
                    leaf = off; // the greatest key lives in the rightmost leaf only
            } else if ((uint8_t(p[0]) & 2) != 0 && uint8_t(p[4]) != 0xFF && uint8_t(p[8]) == 0xFF &&
                       uint8_t(p[9]) == 0xFF) {
                leaf = off; // the rightmost leaf
            }
        }
        ASSERT_NE(leaf, std::string::npos);
        bytes[leaf] = 0;
        bytes[leaf + 1] = 0;
        if (c.format == IndexFormat::CDX) {
            bytes[leaf] = 2; // a leaf without keys
            bytes[leaf + 2] = bytes[leaf + 3] = 0;
            bytes[1536 + 11] = char(uint8_t(bytes[1536 + 11]) + 1); // version, big-endian
        } else {
            bytes[2] = char(uint8_t(bytes[2]) + 1); // version
        }
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), std::streamsize(bytes.size()));
        }
        a->invalidateCache();
        Error e;
        EXPECT_FALSE(a->insert(padded("zzzz", 30).str, 6002, e));
        EXPECT_EQ(e.code, ErrorCode::CorruptIndex) << e.message;
    }
}

// The pages an open drops after another writer's change are decoded into again: whatever they
// held before (more keys, another level, the sizes an insert measured) is gone, and the changes
// made through them land where a fresh open finds them.
TEST_P(IndexSharedReads, PagesReadAgainAfterAnotherWritersChangeHoldOnlyWhatTheFileSays)
{
    auto b = Index::open(path, names(0).fields, CodePage::Ansi1252, err);
    ASSERT_TRUE(b) << err.message;
    std::multiset<std::pair<std::string, uint32_t>> expected;
    {
        const MemTable t = names(6000);
        for (uint32_t r = 0; r < 6000; ++r)
            expected.emplace(t.rows[r][0].str, r + 1);
        expected.emplace(key(1), 6001);
    }
    const auto add = [&](Index& ix, const std::string& k, uint32_t r) {
        ASSERT_TRUE(ix.insert(k, r, err)) << err.message;
        expected.emplace(k, r);
    };
    const auto drop = [&](Index& ix, const std::string& k, uint32_t r) {
        ASSERT_TRUE(ix.remove(k, r, err)) << err.message;
        expected.erase(expected.find({k, r}));
    };
    uint32_t recno = 7000;
    for (int turn = 0; turn < 6; ++turn) {
        // `a` walks and changes keys all over the order, so that many of its pages are cached
        // and measured; then `b` empties some of those pages and fills others, and `a` changes
        // keys again on pages it reads anew.
        for (Index* ix : {a.get(), b.get()}) {
            ix->invalidateCache();
            for (uint32_t r = ix->first(err); r != 0; r = ix->next(err)) {
            }
            ASSERT_FALSE(err) << err.message;
            for (int i = 0; i < 150; ++i) {
                const std::string k =
                    padded("Name " + std::to_string((i * 7919 + turn * 104729) % 100003), 30).str;
                add(*ix, k, ++recno);
            }
            std::vector<std::pair<std::string, uint32_t>> gone;
            int n = 0;
            for (const auto& e : expected)
                if (++n % (ix == a.get() ? 11 : 3) == 0)
                    gone.push_back(e);
            for (const auto& [k, r] : gone)
                drop(*ix, k, r);
            ASSERT_TRUE(ix->flush(err)) << err.message;
        }
    }
    auto fresh = Index::open(path, names(0).fields, CodePage::Ansi1252, err);
    ASSERT_TRUE(fresh) << err.message;
    EXPECT_TRUE(fresh->check(err)) << err.message;
    std::vector<std::pair<std::string, uint32_t>> walked;
    for (uint32_t r = fresh->first(err); r != 0; r = fresh->next(err))
        walked.emplace_back(fresh->currentKey(), r);
    ASSERT_FALSE(err) << err.message;
    const std::vector<std::pair<std::string, uint32_t>> inOrder(expected.begin(), expected.end());
    EXPECT_EQ(walked, inOrder);
}

INSTANTIATE_TEST_SUITE_P(Both, IndexSharedReads, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
