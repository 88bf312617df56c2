// Damaged index files: each kind of damage gives ErrorCode::CorruptIndex with a German message,
// on open or on the first access that meets it; nothing crashes or loops.
#include "platform/xbase/index.h"
#include "support/temp_env.h"
#include "test_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

using namespace xbase;
using testsupport::TempDir;
using xbase_test::MemTable;
using xbase_test::padded;

namespace {

MemTable table(uint32_t n)
{
    MemTable t;
    t.fields = {{"NAME", 'C', 30, 0}};
    for (uint32_t i = 0; i < n; ++i)
        t.rows.push_back({padded("Name " + std::to_string(i * 7919 % 10007), 30)});
    return t;
}

std::vector<unsigned char> readAll(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const std::string& p, const std::vector<unsigned char>& b)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void put32be(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
uint32_t get32(const std::vector<unsigned char>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Opens, walks, seeks and changes the index; returns the first error met.
Error exercise(const std::string& path, const MemTable& t)
{
    Error err;
    auto idx = Index::open(path, t.fields, CodePage::Ansi1252, err);
    if (!idx)
        return err;
    uint64_t steps = 0;
    for (uint32_t r = idx->first(err); r && !err && steps < 1000000; r = idx->next(err))
        ++steps;
    if (!err)
        idx->seek("Name 5", true, err);
    if (!err)
        idx->check(err);
    if (!err)
        idx->insert(std::string(30, 'Z'), 99999, err);
    if (!err)
        idx->flush(err);
    return err;
}

struct Damage {
    const char* label;
    IndexFormat format;
    std::function<void(std::vector<unsigned char>&)> apply;
};

TEST(IndexDamage, EveryKindOfDamageIsReported)
{
    TempDir dir;
    const MemTable t = table(3000);
    // NTX: header 1024 bytes, pages of 1024. CDX: directory at 0, tag header at 1536, pages from 2560.
    const std::vector<Damage> cases = {
        {"ntx root outside the file", IndexFormat::NTX, [](auto& b) { put32(b, 4, 0x7FFFFC00); }},
        {"ntx root not on a page", IndexFormat::NTX, [](auto& b) { put32(b, 4, 1030); }},
        {"ntx key size impossible", IndexFormat::NTX, [](auto& b) { b[14] = 0; b[15] = 0x10; }},
        {"ntx max items impossible", IndexFormat::NTX, [](auto& b) { b[18] = 0xFF; b[19] = 0x7F; }},
        {"ntx key count too high", IndexFormat::NTX, [](auto& b) { const uint32_t r = get32(b, 4); b[r] = 0xFF; b[r + 1] = 0x7F; }},
        {"ntx item offset outside page", IndexFormat::NTX, [](auto& b) { const uint32_t r = get32(b, 4); b[r + 2] = 0xF0; b[r + 3] = 0x03; }},
        {"ntx child points at its parent", IndexFormat::NTX,
         [](auto& b) {
             const uint32_t r = get32(b, 4);
             const unsigned o = b[r + 2] | b[r + 3] << 8;
             put32(b, r + o, r);
         }},
        {"ntx child points at the header", IndexFormat::NTX,
         [](auto& b) {
             const uint32_t r = get32(b, 4);
             const unsigned o = b[r + 2] | b[r + 3] << 8;
             put32(b, r + o, 0);
             const unsigned o1 = b[r + 4] | b[r + 5] << 8;
             put32(b, r + o1, 0);
         }},
        {"ntx truncated", IndexFormat::NTX, [](auto& b) { b.resize(b.size() / 2); }},
        {"ntx empty file", IndexFormat::NTX, [](auto& b) { b.clear(); }},
        {"cdx tag root outside the file", IndexFormat::CDX, [](auto& b) { put32(b, 1536, 0x7FFFFE00); }},
        {"cdx directory root outside", IndexFormat::CDX, [](auto& b) { put32(b, 0, 0x10000000); }},
        {"cdx key length impossible", IndexFormat::CDX, [](auto& b) { b[1536 + 12] = 0xFF; b[1536 + 13] = 0x7F; }},
        {"cdx leaf count impossible", IndexFormat::CDX,
         [](auto& b) {
             for (size_t p = 2560; p + 512 <= b.size(); p += 512)
                 if (b[p] & 2) { b[p + 2] = 0xFF; b[p + 3] = 0x7F; break; }
         }},
        {"cdx leaf packing impossible", IndexFormat::CDX,
         [](auto& b) {
             for (size_t p = 2560; p + 512 <= b.size(); p += 512)
                 if (b[p] & 2) { b[p + 23] = 40; break; }
         }},
        {"cdx leaf shared count too long", IndexFormat::CDX,
         [](auto& b) {
             for (size_t p = 2560; p + 512 <= b.size(); p += 512)
                 if (b[p] & 2) { b[p + 18] = 0xFF; b[p + 21] = 8; b[p + 20] = 8; b[p + 22] = 1; b[p + 24] = 1; b[p + 25] = 0xFF; break; }
         }},
        {"cdx inner child points at itself", IndexFormat::CDX,
         [](auto& b) {
             const uint32_t root = get32(b, 1536);
             put32be(b, root + 12 + 30 + 4, root);
         }},
        {"cdx inner pages share one child", IndexFormat::CDX,
         [](auto& b) {
             const uint32_t root = get32(b, 1536);
             const unsigned n = b[root + 2] | b[root + 3] << 8;
             const size_t first = root + 12 + 30 + 4;
             for (unsigned i = 1; i < n; ++i)
                 for (int k = 0; k < 4; ++k)
                     b[root + 12 + i * 38 + 34 + size_t(k)] = b[first + size_t(k)];
         }},
        {"cdx page kind unknown", IndexFormat::CDX, [](auto& b) { const uint32_t root = get32(b, 1536); b[root] = 0x77; }},
        {"cdx truncated", IndexFormat::CDX, [](auto& b) { b.resize(2600); }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.label);
        const std::string path = dir.str() + "/d" + (d.format == IndexFormat::CDX ? ".cdx" : ".ntx");
        Error err;
        IndexOptions o;
        o.keyExpr = "NAME";
        ASSERT_TRUE(Index::create(path, d.format, o, t.fields, CodePage::Ansi1252, const_cast<MemTable&>(t), nullptr, err));
        auto bytes = readAll(path);
        d.apply(bytes);
        writeAll(path, bytes);
        const Error e = exercise(path, t);
        EXPECT_EQ(e.code, ErrorCode::CorruptIndex) << e.message;
        EXPECT_NE(e.message.find("beschädigt"), std::string::npos) << e.message;
    }
}

} // namespace
