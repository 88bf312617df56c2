// Random damage to whole index files and random page images fed to the page decoders: every
// run ends with a result or an error, under the address sanitizer, without crash or hang.
#include "../test_records.h"
#include "platform/xbase/cdx_tree.h"
#include "platform/xbase/index.h"
#include "platform/xbase/ntx_tree.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

using namespace xbase;
using testsupport::TempDir;
using xbase_test::MemTable;
using xbase_test::padded;

namespace
{

// Builds small CDX and NTX index files from a generated table, damages their bytes and runs the
// index operations on the result. The damage test keeps a clean image in memory, writes a changed
// copy for each round and passes it to exercise, which opens, walks, searches, changes and flushes
// it. The free-list test alters only one header field and expects full success, while the last
// test calls the page decoders directly on noise. Fixed seeds make the data repeatable.
MemTable table(uint32_t n, bool numeric)
{
    MemTable t;
    t.fields = {{"NAME", 'C', 18, 0}, {"BETRAG", 'N', 8, 2}};
    // Seeding with the row count gives the same rows whenever the same arguments are passed.
    std::mt19937 rng(n);
    // Names are drawn with repeats from 50 or 5000 possibilities, so different records can share a
    // key. Amounts run from -100.00 to 99.99: a draw of 12345 becomes 23.45.
    for (uint32_t i = 0; i < n; ++i)
        t.rows.push_back(
            {padded(std::string("K").append(std::to_string(rng() % (numeric ? 50 : 5000))), 18),
             Value::numeric(double(int(rng() % 20000) - 10000) / 100, 8, 2)});
    return t;
}

std::vector<char> readAll(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const std::string& p, const std::vector<char>& b)
{
    // The old content is dropped, so a shorter image leaves no tail of the previous round; the
    // stream closes on return, before the index is opened.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(b.data(), std::streamsize(b.size()));
}

// Every operation on a damaged file either works or reports an error code.
void exercise(const std::string& path, MemTable& t, std::mt19937& rng)
{
    Error err;
    auto idx = Index::open(path, t.fields, CodePage::Ansi1252, err);
    // Refusing to open is fine as long as the error says why.
    if (!idx) {
        EXPECT_NE(err.code, ErrorCode::None);
        return;
    }
    uint64_t steps = 0;
    // Record number 0 ends the walk, as does an error. The step cap turns a cycle of damaged page
    // links into a test failure instead of a hang.
    for (uint32_t r = idx->first(err); r && !err && steps < 2000000; r = idx->next(err))
        ++steps;
    ASSERT_LT(steps, 2000000u) << "walk did not end";
    // The next loop also stops on err, so an error left from the forward walk must not cut it
    // short.
    err.clear();
    // steps keeps counting from the forward walk, so the cap of 4000000 leaves this walk at least
    // 2000000 steps of its own.
    for (uint32_t r = idx->last(err); r && !err && steps < 4000000; r = idx->prev(err))
        ++steps;
    ASSERT_LT(steps, 4000000u) << "backward walk did not end";
    for (int i = 0; i < 20; ++i) {
        err.clear();
        // Record numbers start at 1, so the remainder is shifted by one.
        const uint32_t rec = 1 + uint32_t(rng() % t.rows.size());
        const std::string key = idx->keyOf(t.record(rec));
        switch (rng() % 4) {
        case 0:
            // The search key is a prefix of random length, from empty up to the whole key.
            idx->seek(key.substr(0, rng() % (key.size() + 1)), rng() % 2 == 0, err);
            break;
        case 1:
            // The offset lies far above the table's record numbers, so the key goes in again under
            // a record the table does not have.
            idx->insert(key, rec + 100000, err);
            break;
        case 2:
            idx->remove(key, rec, err);
            break;
        default:
            idx->seekExact(key, rec, err);
            break;
        }
    }
    err.clear();
    idx->keyCount(err);
    err.clear();
    // The verdict is ignored, because a damaged file may rightly be found inconsistent.
    idx->check(err);
    err.clear();
    (void)idx->flush(err); // a mutated file may refuse its writes: only a crash is a failure here
}

TEST(IndexFuzz, RandomlyDamagedFilesNeverCrash)
{
    TempDir dir;
    std::mt19937 rng(20240607);
    for (IndexFormat f : {IndexFormat::CDX, IndexFormat::NTX}) {
        for (const char* expr : {"NAME", "BETRAG"}) {
            MemTable t = table(1500, std::string(expr) == "BETRAG");
            const std::string clean =
                dir.str() + "/clean" + (f == IndexFormat::CDX ? ".cdx" : ".ntx");
            const std::string path = dir.str() + "/fz" + (f == IndexFormat::CDX ? ".cdx" : ".ntx");
            Error err;
            IndexOptions o;
            o.keyExpr = expr;
            ASSERT_TRUE(Index::create(clean, f, o, t.fields, CodePage::Ansi1252, t, nullptr, err))
                << err.message;
            const auto original = readAll(clean);
            // Each format and key gets 150 rounds, 50 for each kind of damage.
            for (int round = 0; round < 150; ++round) {
                // Each round starts from the undamaged image, so damage does not pile up.
                auto bytes = original;
                const int kind = round % 3;
                if (kind == 0) { // a few random bytes anywhere
                    // The limit is redrawn on each pass; at least one and at most eight bytes are
                    // overwritten.
                    for (int k = 0; k < 1 + int(rng() % 8); ++k)
                        bytes[rng() % bytes.size()] = char(rng());
                } else if (kind == 1) { // one page (or header) filled with noise
                    const size_t page = f == IndexFormat::CDX ? 512 : 1024;
                    // A whole page number is drawn first and then multiplied, so the noise starts
                    // on a page boundary and ends inside the file.
                    const size_t at = (rng() % (bytes.size() / page)) * page;
                    for (size_t k = 0; k < page; ++k)
                        bytes[at + k] = char(rng());
                } else { // truncated
                    // The new length is always below the old one, may be 0, and can fall in the
                    // middle of a page.
                    bytes.resize(rng() % bytes.size());
                }
                writeAll(path, bytes);
                exercise(path, t, rng);
            }
        }
    }
}

// A free-page list whose head is any page of the file (in use, a header, free): inserts that
// split pages never reuse a page in use, and every key stays in the walk.
TEST(IndexFuzz, FreeListHeadAtEveryPage)
{
    TempDir dir;
    for (IndexFormat f : {IndexFormat::CDX, IndexFormat::NTX}) {
        MemTable t = table(60, false);
        const bool cdx = f == IndexFormat::CDX;
        const std::string path = dir.str() + (cdx ? "/fl.cdx" : "/fl.ntx");
        Error err;
        IndexOptions o;
        o.keyExpr = "NAME";
        ASSERT_TRUE(Index::create(path, f, o, t.fields, CodePage::Ansi1252, t, nullptr, err))
            << err.message;
        const auto original = readAll(path);
        const size_t page = cdx ? 512 : 1024;
        // The first page is skipped as a target because it holds the field being changed.
        for (size_t head = page; head + page <= original.size(); head += page) {
            SCOPED_TRACE(std::to_string(head));
            auto bytes = original;
            // The offset is stored with its lowest byte first, at byte 4 for CDX and byte 8 for
            // NTX: 1024 becomes 0, 4, 0, 0.
            for (int k = 0; k < 4; ++k)
                bytes[(cdx ? 4 : 8) + size_t(k)] = char(uint8_t(head >> (8 * k)));
            writeAll(path, bytes);
            auto idx = Index::open(path, t.fields, CodePage::Ansi1252, err);
            ASSERT_TRUE(idx) << err.message;
            // 7 and 300 share no factor, so i * 7 % 300 yields each number below 300 once, in
            // scattered order: 0, 7, 14 and, at i = 43, 1.
            for (uint32_t i = 0; i < 300; ++i)
                ASSERT_TRUE(idx->insert(std::string("N").append(std::to_string(i * 7 % 300)),
                                        1000 + i, err))
                    << err.message;
            // The 60 original rows and 300 inserts must all be counted.
            EXPECT_EQ(idx->keyCount(err), 360u);
            EXPECT_FALSE(err) << err.message;
        }
    }
}

TEST(IndexFuzz, PageDecodersRejectNoise)
{
    std::mt19937 rng(99);
    // The header stays consistent while the page varies: items are 8 bytes larger than the key,
    // and halfPage is half of maxItem.
    detail::NtxHeader h;
    h.keySize = 20;
    h.itemSize = 28;
    h.maxItem = 34;
    h.halfPage = 17;
    for (int i = 0; i < 20000; ++i) {
        unsigned char page[1024];
        for (auto& b : page)
            b = uint8_t(rng());
        if (i % 2) { // plausible counts make the decoders go deeper
            // Values reach 39, so they fall on both sides of maxItem, which is 34.
            page[0] = uint8_t(rng() % 40);
            page[1] = 0;
            page[2] = uint8_t(rng() % 4);
            page[23] = uint8_t(1 + rng() % 8);
        }
        // Each decoder has its own try block, so a refusal by one does not skip the others.
        // CorruptPage is the only exception accepted; another type would fail the test.
        try {
            detail::NtxTree::decodePage(page, 1024, h);
        } catch (const detail::CorruptPage&) {
        }
        try {
            // Only the first 512 bytes are passed on, with a key length from 1 to 240.
            detail::CdxTree::decodePage(page, 512, 1 + int(rng() % 240), rng() % 2 == 0);
        } catch (const detail::CorruptPage&) {
        }
        try {
            detail::NtxTree::parseHeader(page, 1 + rng() % 100000);
        } catch (const detail::CorruptPage&) {
        }
        try {
            detail::CdxTree::parseTagHeader(page, 0, 1 + rng() % 100000);
        } catch (const detail::CorruptPage&) {
        }
    }
}

} // namespace
