// The compressed leaf format of a compound index: the shared and trailing counts of each key
// (measured eight bytes at a time where they can be), and leaves written by a build that read
// back as the keys that went in, with exactly the bytes those counts leave to store.
#include "platform/xbase/bytes.h"
#include "platform/xbase/cdx_layout.h"
#include "platform/xbase/cdx_tree.h"
#include "platform/xbase/index.h"
#include "support/temp_env.h"
#include "test_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace xbase::detail;
using testsupport::TempDir;

namespace
{

std::string blanks(size_t n, char c = ' ')
{
    return std::string(n, c);
}

struct CountCase {
    const char* label;
    std::string prev;
    std::string key;
    char trail;
    size_t limit;
    size_t shared;   // dupOf(prev, key, limit)
    size_t trailing; // trailOf(key, trail)
};

TEST(CdxLeafCodec, SharedAndTrailingCountsAtEveryWordBoundary)
{
    const std::string a30 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    const std::vector<CountCase> cases = {
        {"nothing shared", "XYZ", "ABC", ' ', 3, 0, 0},
        {"differs in byte 7", "ABCDEFGX", "ABCDEFGY", ' ', 8, 7, 0},
        {"differs in byte 8", "ABCDEFGH1", "ABCDEFGH2", ' ', 9, 8, 0},
        {"differs in byte 9", "ABCDEFGHI1", "ABCDEFGHI2", ' ', 10, 9, 0},
        {"differs in byte 17", a30.substr(0, 17) + "x", a30.substr(0, 17) + "y", ' ', 18, 17, 0},
        {"differs in byte 3 of 16", "ABC" + a30.substr(0, 13), "ABCx" + a30.substr(0, 12), ' ', 16,
         3, 0},
        {"differs in byte 12 of 20", a30.substr(0, 20), a30.substr(0, 12) + "x" + a30.substr(13, 7),
         ' ', 20, 12, 0},
        {"equal keys, limit the key", a30, a30, ' ', 30, 30, 0},
        {"equal up to the limit", a30, a30, ' ', 11, 11, 0},
        {"limit before the difference", "ABCDEFGHIJ1", "ABCDEFGHIJ2", ' ', 4, 4, 0},
        {"shorter previous key", "ABCDEFGHI", a30, ' ', 30, 9, 0},
        {"differs in byte 5 of 7", "ABCDE12", "ABCDE34", ' ', 7, 5, 0},
        {"equal 6 of 6", "123456", "123456", ' ', 6, 6, 0},
        {"differs in byte 2 of 4", "AB12", "AB34", ' ', 4, 2, 0},
        {"blanks 3 of 6", "", "ABC" + blanks(3), ' ', 6, 0, 3},
        {"blanks 5 of 5", "", blanks(5), ' ', 5, 0, 5},
        {"blanks 2 of 3", "", "A" + blanks(2), ' ', 3, 0, 2},
        {"blanks 1", "", "ABCDEFG ", ' ', 8, 0, 1},
        {"blanks 7", "", "A" + blanks(7), ' ', 8, 0, 7},
        {"blanks 8", "", "A" + blanks(8), ' ', 9, 0, 8},
        {"blanks 9", "", "AB" + blanks(9), ' ', 11, 0, 9},
        {"blanks 16", "", "A" + blanks(16), ' ', 17, 0, 16},
        {"blanks 17 of 30", "", a30.substr(0, 13) + blanks(17), ' ', 30, 0, 17},
        {"all blanks", "", blanks(30), ' ', 30, 0, 30},
        {"blank inside, not trailing", "", "A" + blanks(8) + "B", ' ', 10, 0, 0},
        {"NUL bytes of a binary key", "", std::string("\x81\x02", 2) + blanks(6, '\0'), '\0', 8, 0,
         6},
        {"blanks do not trail a binary key", "", "AB" + blanks(9), '\0', 11, 0, 0},
        {"all NUL bytes", "", blanks(8, '\0'), '\0', 8, 0, 8},
        {"high bytes shared", "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\x01",
         "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\x02", ' ', 10, 9, 0},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(cdx::dupOf(c.prev, c.key, c.limit), c.shared);
        EXPECT_EQ(cdx::trailOf(c.key, c.trail), c.trailing);
    }
}

// The packed part of an entry takes exactly its bytes, least significant first, and reads back.
TEST(CdxLeafCodec, PackedEntriesTakeTheirBytesLeastSignificantFirst)
{
    for (unsigned n = 1; n <= 8; ++n) {
        SCOPED_TRACE("bytes " + std::to_string(n));
        const uint64_t v = 0x8877665544332211ull & (n == 8 ? ~0ull : (1ull << (8 * n)) - 1);
        unsigned char b[10];
        std::fill(std::begin(b), std::end(b), 0xEE);
        cdx::putPacked(b + 1, v, n);
        EXPECT_EQ(b[0], 0xEE);
        for (unsigned k = 0; k < n; ++k)
            EXPECT_EQ(b[1 + k], 0x11 * (k + 1)) << "byte " << k;
        EXPECT_EQ(b[1 + n], 0xEE);
        EXPECT_EQ(cdx::getPacked(b + 1, n), v);
    }
}

// Short copies of every length touch exactly their bytes.
TEST(CdxLeafCodec, KeyBytesCopiedOfEveryLengthTouchNothingElse)
{
    unsigned char src[48];
    for (size_t i = 0; i < sizeof src; ++i)
        src[i] = uint8_t(i + 1);
    for (size_t n = 0; n <= 40; ++n) {
        SCOPED_TRACE("length " + std::to_string(n));
        unsigned char dst[48];
        std::fill(std::begin(dst), std::end(dst), 0xEE);
        cdx::copyBytes(dst + 3, src + 5, n);
        for (size_t i = 0; i < sizeof dst; ++i)
            EXPECT_EQ(dst[i], i >= 3 && i < 3 + n ? src[5 + i - 3] : 0xEE) << "byte " << i;
    }
}

// A build's leaves decoded: the keys and record numbers that went in, and the space the page
// reports free is what the shared and trailing counts leave of it.
struct LeafCase {
    const char* label;
    int keyLen;
    bool binary;
    std::vector<std::string> keys; // in index order, keyLen bytes each
};

std::vector<LeafCase> leafCases()
{
    std::vector<LeafCase> cases;
    const auto padTo = [](std::string s, int n, char c) {
        s.resize(size_t(n), c);
        return s;
    };
    LeafCase names{"names, shared prefixes across word boundaries", 30, false, {}};
    for (const char* n :
         {"", "A", "ABCDEFG", "ABCDEFGH", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHIJKLMNOP",
          "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", "ABCDEFGHZ", "B"})
        names.keys.push_back(padTo(n, 30, ' '));
    cases.push_back(names);
    LeafCase numbers{"numbers with leading blanks", 7, false, {}};
    for (int i : {1, 9, 10, 99, 100, 12345, 1234567}) {
        std::string s = std::to_string(i);
        numbers.keys.push_back(std::string(7 - s.size(), ' ') + s);
    }
    cases.push_back(numbers);
    LeafCase binary{"binary keys with NUL trails", 8, true, {}};
    for (double d : {-1.5, 0.0, 1.0, 2.0, 1e300})
        binary.keys.push_back(cdxDoubleKey(d));
    cases.push_back(binary);
    LeafCase wide{"the widest key", 240, false, {}};
    wide.keys = {padTo("Z", 240, ' '), padTo(std::string(239, 'Z'), 240, 'Y')};
    cases.push_back(wide);
    return cases;
}

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(CdxLeafCodec, BuiltLeavesReadBackWithTheCountedBytes)
{
    TempDir dir;
    int n = 0;
    for (const LeafCase& c : leafCases()) {
        SCOPED_TRACE(c.label);
        std::string keyBytes;
        std::vector<uint32_t> recnos;
        SortedKeys sorted;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            ASSERT_EQ(c.keys[i].size(), size_t(c.keyLen));
            keyBytes += c.keys[i];
            recnos.push_back(uint32_t(70000 + 3 * i)); // record numbers of three bytes
            sorted.order.push_back(uint32_t(i));
        }
        sorted.keys = keyBytes.data();
        sorted.recnos = recnos.data();
        sorted.keyLen = size_t(c.keyLen);
        CdxTagHeader h;
        h.keyLen = uint16_t(c.keyLen);
        h.keyExpr = "K";
        uint32_t tagOff = 0;
        const std::string path = dir.str() + "/leaf" + std::to_string(++n) + ".cdx";
        CdxTree::createFile(path, "T", h, sorted, c.binary, tagOff);
        const std::string file = fileBytes(path);
        const auto* b = reinterpret_cast<const unsigned char*>(file.data());
        const uint32_t leafOff = tagOff + 1024; // the one leaf follows the tag header
        ASSERT_GE(file.size(), size_t(leafOff) + 512);
        const Page p = CdxTree::decodePage(b + leafOff, leafOff, c.keyLen, c.binary);
        ASSERT_TRUE(p.leaf);
        ASSERT_EQ(p.e.size(), c.keys.size());
        size_t stored = 0;
        const char trail = c.binary ? '\0' : ' ';
        for (size_t i = 0; i < c.keys.size(); ++i) {
            EXPECT_EQ(p.e[i].key, c.keys[i]) << "key " << i;
            EXPECT_EQ(p.e[i].recno, recnos[i]);
            // The plain byte-by-byte counts.
            size_t t = 0;
            while (t < c.keys[i].size() && c.keys[i][c.keys[i].size() - 1 - t] == trail)
                ++t;
            size_t d = 0;
            while (i > 0 && d < size_t(c.keyLen) - t && c.keys[i - 1][d] == c.keys[i][d])
                ++d;
            stored += size_t(c.keyLen) - d - t;
        }
        const size_t nbytes = b[leafOff + 23];
        EXPECT_EQ(get16(b + leafOff + 12), 512 - 24 - c.keys.size() * nbytes - stored);
        // A leaf packed as this engine packs comes with its size.
        EXPECT_TRUE(p.sizeValid);
        EXPECT_EQ(p.stored, stored);
        EXPECT_EQ(p.maxRec, recnos.back());
    }
}

// A leaf of keys "AB" and "AC" (8 bytes, blank-padded) as another writer may pack it: sharing
// and trailing as much as it can, or less. Every form reads back as the same keys; the size
// comes with the page only when it is the one this engine measures.
TEST(CdxLeafCodec, LeavesPackedLessTightlyAreMeasuredAnew)
{
    struct Form {
        const char* label;
        unsigned dup1;     // bytes the second key shares with the first
        unsigned tr0, tr1; // trailing blanks left out of each key
    };
    const Form forms[] = {{"as tight as can be", 1, 6, 6},
                          {"nothing shared", 0, 6, 6},
                          {"no trailing blanks left out", 1, 0, 0},
                          {"some trailing blanks left out", 1, 6, 3}};
    const std::string keys[] = {"AB      ", "AC      "};
    for (const Form& f : forms) {
        SCOPED_TRACE(f.label);
        unsigned char b[512] = {};
        put16(b, 2); // a leaf
        put16(b + 2, 2);
        put32(b + 4, 0xFFFFFFFFu);
        put32(b + 8, 0xFFFFFFFFu);
        // Three bytes per entry: 16 bits of record number, 4 of shared and 4 of trailing count.
        put32(b + 14, 0xFFFF);
        b[18] = 0x0F;
        b[19] = 0x0F;
        b[20] = 16;
        b[21] = 4;
        b[22] = 4;
        b[23] = 3;
        const unsigned dups[] = {0, f.dup1}, trs[] = {f.tr0, f.tr1};
        size_t pos = 512;
        for (unsigned i = 0; i < 2; ++i) {
            const uint32_t v = (i + 1) | dups[i] << 16 | trs[i] << 20;
            b[24 + 3 * i] = uint8_t(v);
            b[25 + 3 * i] = uint8_t(v >> 8);
            b[26 + 3 * i] = uint8_t(v >> 16);
            const size_t stored = 8 - dups[i] - trs[i];
            pos -= stored;
            std::memcpy(b + pos, keys[i].data() + dups[i], stored);
        }
        put16(b + 12, uint32_t(pos - 30));
        const Page p = CdxTree::decodePage(b, 1024, 8, false);
        ASSERT_EQ(p.e.size(), 2u);
        EXPECT_EQ(p.e[0].key, keys[0]);
        EXPECT_EQ(p.e[1].key, keys[1]);
        const bool tight = f.dup1 == 1 && f.tr0 == 6 && f.tr1 == 6;
        EXPECT_EQ(p.sizeValid, tight);
        if (p.sizeValid) {
            EXPECT_EQ(p.stored, 3u); // "AB" less nothing, "AC" less the shared "A"
            EXPECT_EQ(p.maxRec, 2u);
        }
    }
}

} // namespace

namespace
{

// One open that removes and inserts keys and writes after each change keeps the measured sizes
// of its leaves through the removals; opens made anew for each change measure every leaf they
// read. Both decide every split and merge alike, so both leave the same file.
TEST(CdxLeafCodec, SizesKeptThroughRemovalsDecideAsFreshlyMeasuredOnes)
{
    using namespace xbase;
    TempDir dir;
    xbase_test::MemTable t;
    t.fields = {{"NAME", 'C', 30, 0}};
    const auto name = [](uint32_t i) {
        // Shared beginnings of every length and trailing blanks of every length.
        return xbase_test::padded(std::string(1 + i % 9, 'N') + std::to_string((i * 7919u) % 5003u),
                                  30)
            .str;
    };
    for (uint32_t i = 0; i < 400; ++i)
        t.rows.push_back({xbase_test::padded(name(i), 30)});
    std::vector<std::pair<std::string, uint32_t>> live;
    for (uint32_t i = 0; i < 400; ++i)
        live.emplace_back(name(i), i + 1);
    struct Change {
        bool insert;
        std::string key;
        uint32_t recno;
    };
    std::vector<Change> changes;
    uint32_t next = 401;
    // Pairs of keys that share all but their last byte; the first of each pair carries a record
    // number that needs a wider packing. Removing it lets the second key share only the pair's
    // number with the key before, and the page's packing narrow again; then keys that share all
    // but their last byte with the second fill the same leaves until they split.
    const auto pairKey = [](int pair, char last) {
        char head[8];
        std::snprintf(head, sizeof head, "P%03d", pair);
        return xbase_test::padded(std::string(head) + std::string(20, 'Z') + last, 30).str;
    };
    for (int pair = 0; pair < 40; ++pair) {
        changes.push_back({true, pairKey(pair, '1'), 70000u + uint32_t(pair)});
        changes.push_back({true, pairKey(pair, '2'), next});
        live.emplace_back(pairKey(pair, '2'), next++);
    }
    for (int pair = 0; pair < 40; ++pair)
        changes.push_back({false, pairKey(pair, '1'), 70000u + uint32_t(pair)});
    for (int pair = 0; pair < 40; ++pair)
        for (char last : {'3', '4', '5'}) {
            changes.push_back({true, pairKey(pair, last), next});
            live.emplace_back(pairKey(pair, last), next++);
        }
    // Then mostly removals all over the order (leaves fall under half and merge), and inserts
    // into the leaves that lost keys.
    for (uint32_t step = 0; step < 700; ++step) {
        if (step % 3 != 2 && live.size() > 20) {
            const size_t at = (step * 104729u) % live.size();
            changes.push_back({false, live[at].first, live[at].second});
            live.erase(live.begin() + long(at));
        } else {
            changes.push_back({true, name(step * 13 + 7), next});
            live.emplace_back(name(step * 13 + 7), next++);
        }
    }
    IndexOptions o;
    o.keyExpr = "NAME";
    const auto run = [&](const std::string& path, bool reopenEachTime) {
        Error err;
        EXPECT_TRUE(
            Index::create(path, IndexFormat::CDX, o, t.fields, CodePage::Ansi1252, t, nullptr, err))
            << err.message;
        std::unique_ptr<Index> ix;
        for (const Change& c : changes) {
            if (!ix || reopenEachTime)
                ix = Index::open(path, t.fields, CodePage::Ansi1252, err);
            ASSERT_TRUE(ix) << err.message;
            ASSERT_TRUE(c.insert ? ix->insert(c.key, c.recno, err)
                                 : ix->remove(c.key, c.recno, err))
                << err.message;
            ASSERT_TRUE(ix->flush(err)) << err.message;
        }
        EXPECT_TRUE(ix->check(err)) << err.message;
        EXPECT_EQ(ix->keyCount(err), live.size());
    };
    // One name in two folders: the tag takes its name from the file.
    std::filesystem::create_directory(dir.str() + "/kept");
    std::filesystem::create_directory(dir.str() + "/fresh");
    const std::string kept = dir.str() + "/kept/names.cdx", fresh = dir.str() + "/fresh/names.cdx";
    run(kept, false);
    run(fresh, true);
    std::string a = fileBytes(kept), b = fileBytes(fresh);
    ASSERT_EQ(a.size(), b.size());
    // The id of the last change differs; nothing else may.
    for (std::string* s : {&a, &b})
        std::fill(s->begin() + long(kCdxChangeIdOffset), s->begin() + long(kCdxChangeIdOffset) + 8,
                  '\0');
    size_t first = 0;
    while (first < a.size() && a[first] == b[first])
        ++first;
    EXPECT_EQ(first, a.size()) << "the two files differ first at byte " << first;
}

} // namespace
