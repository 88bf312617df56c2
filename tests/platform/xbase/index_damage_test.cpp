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
#include <set>

using namespace xbase;
using testsupport::TempDir;
using xbase_test::MemTable;
using xbase_test::padded;

namespace
{

// Builds intact index files from generated rows, overwrites chosen bytes and checks how the index
// code answers. One test expects an error from opening, walking, seeking, checking or inserting.
// The second damages just the list of free pages, where inserts must still work and the check must
// complain. The third damages the tree itself, where inserts must fail and leave the file
// unchanged. The damage is applied to the whole file in memory, so the byte offsets used here must
// match the layout that the index writer produces.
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
    // The default-constructed second iterator marks the end of the stream, so a file that cannot
    // be opened gives an empty vector, not an error.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const std::string& p, const std::vector<unsigned char>& b)
{
    // Truncation matters for the cases that shorten the file: without it the old tail would stay
    // behind the new bytes.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

void put32(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Big-endian counterpart of put32, needed because inner CDX pages store their child offsets with
// the high byte first, while the root offsets in the headers are little-endian.
void put32be(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}
uint32_t get32(const std::vector<unsigned char>& b, size_t at)
{
    // Each byte is widened before shifting, so a top byte of 0x80 or more does not shift into the
    // sign bit of an int.
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
           uint32_t(b[at + 3]) << 24;
}

// Opens, walks, seeks and changes the index; returns the first error met.
Error exercise(const std::string& path, const MemTable& t)
{
    // Each later step runs only while this is unset, so the first error is returned and not
    // overwritten by a following call.
    Error err;
    auto idx = Index::open(path, t.fields, CodePage::Ansi1252, err);
    if (!idx)
        return err;
    uint64_t steps = 0;
    // The step limit turns an endless walk over a cycle into a finite one. It sets no error
    // itself, so an unreported cycle goes on to the seek and the check.
    for (uint32_t r = idx->first(err); r && !err && steps < 1000000; r = idx->next(err))
        ++steps;
    if (!err)
        idx->seek("Name 5", true, err);
    if (!err)
        idx->check(err);
    // The record number lies far above the 3000 rows of the table, so this pair cannot already be
    // in the index.
    if (!err)
        idx->insert(std::string(30, 'Z'), 99999, err);
    if (!err)
        (void)idx->flush(err); // a failure is in `err`
    return err;
}

struct Damage {
    const char* label;
    IndexFormat format;
    // Gets the complete file and may resize it as well as change bytes, which the truncation cases
    // use.
    std::function<void(std::vector<unsigned char>&)> apply;
};

// Builds an index by NAME over `t` in `dir`, damages its bytes with `apply` and returns its
// path; `bytes` gets the damaged file.
std::string damagedIndex(const std::string& dir, IndexFormat f, const MemTable& t,
                         const std::function<void(std::vector<unsigned char>&)>& apply,
                         std::vector<unsigned char>& bytes)
{
    // The name depends on the format alone, so later cases in the same directory write over the
    // file of earlier ones.
    const std::string path = dir + "/d" + (f == IndexFormat::CDX ? ".cdx" : ".ntx");
    Error err;
    IndexOptions o;
    o.keyExpr = "NAME";
    // A non-fatal check, because ASSERT_TRUE cannot be used in a function that returns a value.
    EXPECT_TRUE(Index::create(path, f, o, t.fields, CodePage::Ansi1252, const_cast<MemTable&>(t),
                              nullptr, err))
        << err.message;
    bytes = readAll(path);
    apply(bytes);
    writeAll(path, bytes);
    return path;
}

TEST(IndexDamage, EveryKindOfDamageIsReported)
{
    TempDir dir;
    // 3000 keys of 30 bytes need about 90000 bytes in an NTX, so its root is an inner page with
    // children for the cases below to damage.
    const MemTable t = table(3000);
    // NTX: header 1024 bytes, pages of 1024. CDX: directory at 0, tag header at 1536, pages from
    // 2560.
    const std::vector<Damage> cases = {
        {"ntx root outside the file", IndexFormat::NTX, [](auto& b) { put32(b, 4, 0x7FFFFC00); }},
        {"ntx root not on a page", IndexFormat::NTX, [](auto& b) { put32(b, 4, 1030); }},
        {"ntx key size impossible", IndexFormat::NTX,
         [](auto& b) {
             // Bytes 14 and 15 together give 0x1000, a key size of 4096 in a page of 1024 bytes.
             b[14] = 0;
             b[15] = 0x10;
         }},
        {"ntx max items impossible", IndexFormat::NTX,
         [](auto& b) {
             b[18] = 0xFF;
             b[19] = 0x7F;
         }},
        {"ntx key count too high", IndexFormat::NTX,
         [](auto& b) {
             const uint32_t r = get32(b, 4);
             b[r] = 0xFF;
             b[r + 1] = 0x7F;
         }},
        {"ntx item offset outside page", IndexFormat::NTX,
         [](auto& b) {
             const uint32_t r = get32(b, 4);
             // The first item offset becomes 0x03F0, which is 1008. That is still inside the page,
             // but a 30-byte key starting behind it would run past byte 1024.
             b[r + 2] = 0xF0;
             b[r + 3] = 0x03;
         }},
        {"ntx child points at its parent", IndexFormat::NTX,
         [](auto& b) {
             const uint32_t r = get32(b, 4);
             // The offsets of the items follow the key count as 16-bit values, so slot 0 is at r +
             // 2. Each item begins with its child's page offset, which here becomes the root and
             // closes a cycle.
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
        {"cdx tag root outside the file", IndexFormat::CDX,
         [](auto& b) { put32(b, 1536, 0x7FFFFE00); }},
        {"cdx directory root outside", IndexFormat::CDX, [](auto& b) { put32(b, 0, 0x10000000); }},
        {"cdx key length impossible", IndexFormat::CDX,
         [](auto& b) {
             b[1536 + 12] = 0xFF;
             b[1536 + 13] = 0x7F;
         }},
        {"cdx leaf count impossible", IndexFormat::CDX,
         [](auto& b) {
             // Page offsets are not fixed, so this scans from the first page in steps of 512 and
             // damages the first one whose leaf bit (2) is set.
             for (size_t p = 2560; p + 512 <= b.size(); p += 512)
                 if (b[p] & 2) {
                     b[p + 2] = 0xFF;
                     b[p + 3] = 0x7F;
                     break;
                 }
         }},
        {"cdx leaf packing impossible", IndexFormat::CDX,
         [](auto& b) {
             for (size_t p = 2560; p + 512 <= b.size(); p += 512)
                 if (b[p] & 2) {
                     b[p + 23] = 40;
                     break;
                 }
         }},
        {"cdx leaf shared count too long", IndexFormat::CDX,
         [](auto& b) {
             for (size_t p = 2560; p + 512 <= b.size(); p += 512)
                 if (b[p] & 2) {
                     // The fields are widened so that the first entry, starting at byte 24, can
                     // claim 255 shared key bytes, although the key has only 30 and no entry
                     // stands before it.
                     b[p + 18] = 0xFF;
                     b[p + 21] = 8;
                     b[p + 20] = 8;
                     b[p + 22] = 1;
                     b[p + 24] = 1;
                     b[p + 25] = 0xFF;
                     break;
                 }
         }},
        {"cdx inner child points at itself", IndexFormat::CDX,
         [](auto& b) {
             const uint32_t root = get32(b, 1536);
             // An inner page has 12 bytes of header, then entries of a 30-byte key, a 4-byte
             // record number and a 4-byte child offset. The first child is therefore at root + 46.
             put32be(b, root + 12 + 30 + 4, root);
         }},
        {"cdx inner pages share one child", IndexFormat::CDX,
         [](auto& b) {
             const uint32_t root = get32(b, 1536);
             const unsigned n = b[root + 2] | b[root + 3] << 8;
             const size_t first = root + 12 + 30 + 4;
             // Entries are 38 bytes long, so entry 1 has its child at root + 84. All children
             // become the first one: each offset is a real page and there is no cycle, but the
             // same leaf is reached repeatedly.
             for (unsigned i = 1; i < n; ++i)
                 for (int k = 0; k < 4; ++k)
                     b[root + 12 + i * 38 + 34 + size_t(k)] = b[first + size_t(k)];
         }},
        {"cdx page kind unknown", IndexFormat::CDX,
         [](auto& b) {
             const uint32_t root = get32(b, 1536);
             // The leaf bit is set in 0x77 too, so a reader testing that bit alone would take this
             // page for a leaf.
             b[root] = 0x77;
         }},
        {"cdx truncated", IndexFormat::CDX, [](auto& b) { b.resize(2600); }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.label);
        std::vector<unsigned char> bytes;
        const std::string path = damagedIndex(dir.str(), d.format, t, d.apply, bytes);
        const Error e = exercise(path, t);
        EXPECT_EQ(e.code, ErrorCode::CorruptIndex) << e.message;
        EXPECT_NE(e.message.find("beschädigt"), std::string::npos) << e.message;
    }
}

} // namespace

namespace
{

void put16(std::vector<unsigned char>& b, size_t at, uint32_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

// Appends a page that looks free (CDX: link, then zeros; NTX: no keys, the first item holding
// the link) and returns its offset.
uint32_t appendFreePage(std::vector<unsigned char>& b, IndexFormat f, uint32_t next)
{
    const size_t size = f == IndexFormat::CDX ? 512 : 1024;
    // The old end of the file becomes the offset of the new page.
    const uint32_t off = uint32_t(b.size());
    b.resize(b.size() + size, 0);
    if (f == IndexFormat::CDX) {
        put32(b, off, next);
    } else {
        put16(b, off + 2, 100);
        put32(b, off + 100, next);
    }
    return off;
}

// The first CDX leaf and the CDX root of the single tag of a file written here.
uint32_t cdxRoot(const std::vector<unsigned char>& b)
{
    return get32(b, 1536);
}
constexpr uint32_t kCdxFirstPage = 2560;
uint32_t ntxRoot(const std::vector<unsigned char>& b)
{
    return get32(b, 4);
}
constexpr uint32_t kNtxFirstPage = 1024;

struct FreeListDamage {
    const char* label;
    IndexFormat format;
    // 300 records spread over several pages. With 12 the root is the only leaf, and the inserts of
    // the test force it to split while the free list names that same page.
    uint32_t records;
    std::function<void(std::vector<unsigned char>&)> apply;
};

void setFreeList(std::vector<unsigned char>& b, IndexFormat f, uint32_t head)
{
    put32(b, f == IndexFormat::CDX ? 4 : 8, head);
}

} // namespace

// A free-page list that leads into pages in use (or into pages that are not free) is not
// followed: new pages come from the end of the file, every key stays reachable, and the
// structure check names the damaged list.
TEST(IndexDamage, DamagedFreePageListIsNotFollowed)
{
    TempDir dir;
    using F = IndexFormat;
    const std::vector<FreeListDamage> cases = {
        {"cdx list starts at a leaf in use", F::CDX, 300,
         [](auto& b) { setFreeList(b, F::CDX, kCdxFirstPage); }},
        {"cdx list starts at the root", F::CDX, 300,
         [](auto& b) { setFreeList(b, F::CDX, cdxRoot(b)); }},
        {"cdx list starts at the tag header", F::CDX, 300,
         [](auto& b) { setFreeList(b, F::CDX, 1536); }},
        {"cdx list starts at the only leaf, which splits", F::CDX, 12,
         [](auto& b) { setFreeList(b, F::CDX, cdxRoot(b)); }},
        {"cdx free page links to a leaf in use", F::CDX, 300,
         [](auto& b) { setFreeList(b, F::CDX, appendFreePage(b, F::CDX, kCdxFirstPage)); }},
        {"cdx free pages link to each other", F::CDX, 300,
         [](auto& b) {
             const uint32_t a = appendFreePage(b, F::CDX, 0);
             const uint32_t c = appendFreePage(b, F::CDX, a);
             // The first page could not link to the second before that existed, so its link is set
             // now, giving a to c to a.
             put32(b, a, c);
             setFreeList(b, F::CDX, a);
         }},
        {"ntx list starts at a leaf in use", F::NTX, 300,
         [](auto& b) { setFreeList(b, F::NTX, kNtxFirstPage); }},
        {"ntx list starts at the root", F::NTX, 300,
         [](auto& b) { setFreeList(b, F::NTX, ntxRoot(b)); }},
        {"ntx list starts at the only leaf, which splits", F::NTX, 12,
         [](auto& b) { setFreeList(b, F::NTX, ntxRoot(b)); }},
        {"ntx free page links to a leaf in use", F::NTX, 300,
         [](auto& b) { setFreeList(b, F::NTX, appendFreePage(b, F::NTX, kNtxFirstPage)); }},
        {"ntx free pages link to each other", F::NTX, 300,
         [](auto& b) {
             const uint32_t a = appendFreePage(b, F::NTX, 0);
             const uint32_t c = appendFreePage(b, F::NTX, a);
             // In an NTX page the link is in the first item, which appendFreePage puts at byte
             // 100.
             put32(b, a + 100, c);
             setFreeList(b, F::NTX, a);
         }},
    };
    for (const FreeListDamage& d : cases) {
        SCOPED_TRACE(d.label);
        const MemTable t = table(d.records);
        std::vector<unsigned char> bytes;
        const std::string path = damagedIndex(dir.str(), d.format, t, d.apply, bytes);
        Error err;

        // A multiset, so that a key met twice in the walk makes the comparison fail just as a lost
        // one does.
        std::multiset<std::string> expected;
        for (uint32_t r = 1; r <= d.records; ++r)
            expected.insert(t.rows[r - 1][0].str);
        {
            auto idx = Index::open(path, t.fields, CodePage::Ansi1252, err);
            ASSERT_TRUE(idx) << err.message;
            for (uint32_t i = 0; i < 99; ++i) {
                // 101 is prime, so the 99 keys are distinct but arrive out of order: Neu 0, Neu
                // 37, Neu 74, Neu 10. All sort after the Name keys.
                const std::string key = padded("Neu " + std::to_string(i * 37 % 101), 30).str;
                ASSERT_TRUE(idx->insert(key, d.records + 1 + i, err)) << err.message;
                expected.insert(key);
            }
            ASSERT_TRUE(idx->flush(err)) << err.message;
        }
        // The index was closed by the block above, so this walk reads what reached the file.
        auto idx = Index::open(path, t.fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(idx) << err.message;
        std::multiset<std::string> walked;
        std::string prev;
        for (uint32_t r = idx->first(err); r && !err; r = idx->next(err)) {
            EXPECT_LE(prev, idx->currentKey());
            prev = idx->currentKey();
            walked.insert(prev);
        }
        EXPECT_FALSE(err) << err.message;
        EXPECT_EQ(walked, expected);
        // The inserts must not hide the damage: the tree is whole, yet the check still fails
        // because of the list.
        EXPECT_FALSE(idx->check(err));
        EXPECT_EQ(err.code, ErrorCode::CorruptIndex);
        EXPECT_NE(err.message.find("freien Seiten"), std::string::npos) << err.message;
    }
}

// A tree whose walk reports damage takes no new keys: each insert fails and the file stays as
// it was, also before anything walked it.
TEST(IndexDamage, InsertIntoDamagedTreeFails)
{
    TempDir dir;
    const MemTable t = table(3000);
    const std::vector<Damage> cases = {
        {"ntx child points at the root", IndexFormat::NTX,
         [](auto& b) {
             const uint32_t r = ntxRoot(b);
             const unsigned n = b[r] | b[r + 1] << 8;
             // Slot n, one past the last key, belongs to the item that holds only the rightmost
             // child. The first child of that page is then pointed back at the root.
             const unsigned o = b[r + 2 + 2 * n] | b[r + 3 + 2 * n] << 8;
             const uint32_t child = get32(b, r + o);
             const unsigned co = b[child + 2] | b[child + 3] << 8;
             put32(b, child + co, r);
         }},
        {"cdx first child of the root is the root", IndexFormat::CDX,
         [](auto& b) { put32be(b, cdxRoot(b) + 12 + 30 + 4, cdxRoot(b)); }},
    };
    for (const Damage& d : cases) {
        SCOPED_TRACE(d.label);
        std::vector<unsigned char> bytes;
        const std::string path = damagedIndex(dir.str(), d.format, t, d.apply, bytes);
        {
            Error err;
            auto idx = Index::open(path, t.fields, CodePage::Ansi1252, err);
            ASSERT_TRUE(idx) << err.message;
            int accepted = 0;
            for (uint32_t i = 0; i < 99; ++i) {
                // The first 50 inserts run before any walk and the rest after one, so refusal may
                // not depend on a walk having found the damage. This walk has no step limit and
                // relies on the cycle being reported.
                if (i == 50) {
                    Error walk;
                    for (uint32_t r = idx->first(walk); r && !walk; r = idx->next(walk)) {
                    }
                    EXPECT_EQ(walk.code, ErrorCode::CorruptIndex);
                }
                // A fresh error for each insert, so an earlier failure cannot pass for this one's.
                Error e;
                if (idx->insert(padded("Neu " + std::to_string(i), 30).str, 5000 + i, e))
                    ++accepted;
                else
                    EXPECT_EQ(e.code, ErrorCode::CorruptIndex) << e.message;
            }
            EXPECT_EQ(accepted, 0);
        }
        // Compared after the index is closed, so anything written on closing would show up too.
        EXPECT_EQ(readAll(path), bytes);
    }
}
