// A page that an open drops from its cache is decoded into again for the next page it reads:
// whatever the page held before (other entries, another level, sizes an insert measured, the
// marks of a change) is gone, and the result equals the page decoded afresh.
#include "platform/xbase/cdx_tree.h"
#include "platform/xbase/index.h"
#include "platform/xbase/ntx_tree.h"
#include "support/temp_env.h"
#include "test_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace xbase;
using namespace xbase::detail;
using testsupport::TempDir;
using xbase_test::MemTable;
using xbase_test::padded;

namespace
{

void expectSamePage(const Page& got, const Page& want)
{
    EXPECT_EQ(got.off, want.off);
    EXPECT_EQ(got.leaf, want.leaf);
    EXPECT_EQ(got.dirty, want.dirty);
    EXPECT_EQ(got.rightChild, want.rightChild);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.sizeValid, want.sizeValid);
    EXPECT_EQ(got.stored, want.stored);
    EXPECT_EQ(got.maxRec, want.maxRec);
    EXPECT_EQ(got.fresh, want.fresh);
    ASSERT_EQ(got.e.size(), want.e.size());
    for (size_t i = 0; i < want.e.size(); ++i) {
        EXPECT_EQ(got.e[i].key, want.e[i].key) << "entry " << i;
        EXPECT_EQ(got.e[i].recno, want.e[i].recno) << "entry " << i;
        EXPECT_EQ(got.e[i].child, want.e[i].child) << "entry " << i;
    }
}

// Marks of a cached, changed and measured page, none of which a page read from the file has.
void spoil(Page& p)
{
    p.dirty = true;
    p.fresh = true;
    p.sizeValid = true;
    p.stored = 12345;
    p.maxRec = 0xABCDEF;
    p.rightChild = 0x4000;
    p.left = p.right = 0x2000;
    for (Entry& e : p.e)
        e.child = 0x1000;
}

struct FormatCase {
    const char* label;
    IndexFormat format;
    const char* ext;
    size_t page;
    size_t firstPage; // after the header (NTX) or the directory and the tag header (CDX)
};

const FormatCase kFormats[] = {{"CDX", IndexFormat::CDX, ".cdx", 512, 2560},
                               {"NTX", IndexFormat::NTX, ".ntx", 1024, 1024}};

class PageDecodeReuse : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(PageDecodeReuse, EveryPageDecodedIntoAUsedOneEqualsItsFreshDecode)
{
    const FormatCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.str() + "/names" + c.ext;
    // Names of every length up to the field's: leaves with many short keys and few long ones,
    // and inner pages above them.
    MemTable t;
    t.fields = {{"NAME", 'C', 30, 0}};
    for (uint32_t i = 0; i < 3000; ++i)
        t.rows.push_back({padded(
            std::string(1 + (i * 7) % 30, char('A' + (i * 13) % 26)) + std::to_string(i), 30)});
    IndexOptions o;
    o.keyExpr = "NAME";
    Error err;
    ASSERT_TRUE(Index::create(path, c.format, o, t.fields, CodePage::Ansi1252, t, nullptr, err))
        << err.message;
    std::string file;
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const NtxHeader ntx =
        c.format == IndexFormat::NTX ? NtxTree::parseHeader(bytes, file.size()) : NtxHeader{};
    const auto decodeInto = [&](uint32_t off, Page& p) {
        if (c.format == IndexFormat::CDX)
            CdxTree::decodePage(bytes + off, off, 30, false, p);
        else
            NtxTree::decodePage(bytes + off, off, ntx, p);
    };
    std::vector<uint32_t> offs;
    for (size_t off = c.firstPage; off + c.page <= file.size(); off += c.page)
        offs.push_back(uint32_t(off));
    ASSERT_GT(offs.size(), 10u);
    // Forwards, backwards and from each page to the one half the file away, so that leaves
    // follow inner pages and full pages follow nearly empty ones and the other way round.
    std::vector<uint32_t> order = offs;
    order.insert(order.end(), offs.rbegin(), offs.rend());
    for (size_t i = 0; i < offs.size(); ++i)
        order.push_back(offs[(i * (offs.size() / 2 + 1)) % offs.size()]);
    Page used;
    int leaves = 0, inner = 0;
    for (const uint32_t off : order) {
        SCOPED_TRACE("page at " + std::to_string(off));
        Page fresh;
        decodeInto(off, fresh);
        (fresh.leaf ? leaves : inner) += 1;
        spoil(used);
        decodeInto(off, used);
        expectSamePage(used, fresh);
    }
    EXPECT_GT(leaves, 0);
    EXPECT_GT(inner, 0);
}

INSTANTIATE_TEST_SUITE_P(Both, PageDecodeReuse, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
