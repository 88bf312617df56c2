// Damaged DBF headers, tables and memo files: every run ends with a table or an error, under the
// address sanitizer, without a crash, a hang or a write outside the table's records.
#include "platform/xbase/dbf_format.h"
#include "platform/xbase/memo_file.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

using namespace xbase;

namespace
{

// Binary mode hands back the bytes as they are on disk. A file that cannot be opened gives an
// empty string, not an error.
std::string readAll(const std::string& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void writeAll(const std::string& p, const std::string& s)
{
    // The CASE files are written again and again under one name, so trunc is needed: without it a
    // shorter case would keep the tail of the longer one before it.
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(s.data(), std::streamsize(s.size()));
}

// A small table with memos in the given format; returns the DBF path.
std::string makeTable(const std::string& dir, TableFormat fmt)
{
    const std::string p = dir + "/SEED.DBF";
    Error err;
    EXPECT_TRUE(Table::create(p,
                              {{"NAME", 'C', 12, 0},
                               {"BETRAG", 'N', 8, 2},
                               {"DATUM", 'D', 8, 0},
                               {"OK", 'L', 1, 0},
                               {"NOTIZ", 'M', 10, 0}},
                              fmt, CodePage::Oem850, err, Table::CreateMode::Replace))
        << err.message;
    Table t;
    EXPECT_TRUE(t.open(p, ShareMode::Exclusive, false, err));
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(t.appendBlank(err));
        EXPECT_TRUE(t.putString("NAME", "Name " + std::to_string(i), err));
        EXPECT_TRUE(t.putDouble("BETRAG", i * 1.5, err));
        EXPECT_TRUE(t.putDate("DATUM", "20240101", err));
        // Memo lengths run from 20 to 470 bytes, each filled with its own letter from a to f, so a
        // mix-up between records would show in the text.
        EXPECT_TRUE(t.putString("NOTIZ", std::string(size_t(20 + i * 90), char('a' + i)), err));
        // The fourth record is deleted, so that reading meets a deleted record and pack has one to
        // remove.
        if (i == 3) {
            EXPECT_TRUE(t.deleteRecord(err));
        }
    }
    EXPECT_TRUE(t.close());
    return p;
}

// Opens and reads everything; optionally writes (append, replace, pack). Must not crash.
void exercise(const std::string& path, bool write)
{
    Table t;
    Error err;
    // A writing run opens exclusively, a reading run shared and read-only. A refused open is a
    // valid outcome, but it must carry both a code and a message.
    if (!t.open(path, write ? ShareMode::Exclusive : ShareMode::Shared, !write, err)) {
        EXPECT_NE(err.code, ErrorCode::None);
        EXPECT_FALSE(err.message.empty());
        return;
    }
    // Taken before the append below. The later go(1 + count / 2) lands on record 4 of 6, and on 1
    // when the damaged file claims no records.
    const uint32_t count = t.recordCount();
    // Only eof ends this loop; err is passed but not looked at. Skipping must therefore reach the
    // end even over unreadable records, or the test hangs.
    for (t.goTop(&err); !t.eof(); t.skip(1, &err)) {
        for (int f = 0; f < t.fieldCount(); ++f) {
            (void)t.getString(f);
            (void)t.value(f);
            std::string memo;
            // The type comes from the possibly damaged header, so it is asked for each field
            // instead of assuming that NOTIZ is the only memo.
            if (t.fields()[size_t(f)].type == 'M')
                t.getMemo(f, memo, err);
        }
    }
    if (write) {
        Error e;
        // A damaged file may refuse any of these writes; only a crash fails the test.
        if (t.appendBlank(e)) {
            (void)t.putString(0, "neu", e);
            (void)t.putString(t.fieldCount() - 1, "memo", e);
        }
        t.go(1 + count / 2, &e);
        (void)t.pack(e);
    }
    (void)t.close(); // a mutated file may refuse its writes: only a crash is a failure here
}

TEST(TableFuzz, MutatedHeadersParseOrFailCleanly)
{
    testsupport::TempDir dir;
    // The fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 rng(1234);
    for (auto fmt : {TableFormat::DBase3Memo, TableFormat::FoxPro2, TableFormat::VisualFoxPro}) {
        const std::string seed = readAll(makeTable(dir.str(), fmt));
        for (int round = 0; round < 3000; ++round) {
            // The leading part and five field descriptors take 32 + 5 * 32 = 192 bytes, so with a
            // cut at 400 roughly half of the flips land in them and not in record data.
            std::string s = seed.substr(0, std::min<size_t>(seed.size(), 400));
            const int flips = 1 + int(rng() % 6);
            for (int k = 0; k < flips; ++k)
                s[rng() % s.size()] = char(rng());
            // A quarter of the rounds also lose their tail. The new length runs from 0 to size -
            // 1, so an empty image is among the cases.
            if (rng() % 4 == 0)
                s.resize(rng() % s.size());
            DbfHeader h;
            Error err;
            if (parseDbfHeader(reinterpret_cast<const unsigned char*>(s.data()), s.size(), h, "F",
                               err)) {
                // An accepted header promises that each field ends inside the record; code that
                // reads fields by offset and length relies on it.
                for (const auto& f : h.fields)
                    EXPECT_LE(uint32_t(f.offset + f.info.length), h.recordLength);
            } else {
                EXPECT_FALSE(err.message.empty());
            }
        }
    }
}

TEST(TableFuzz, TruncatedAndDamagedTablesNeverCrash)
{
    testsupport::TempDir dir;
    std::mt19937 rng(99);
    for (auto fmt : {TableFormat::DBase3Memo, TableFormat::FoxPro2, TableFormat::VisualFoxPro}) {
        const std::string seedPath = makeTable(dir.str(), fmt);
        const std::string memoExt = fmt == TableFormat::DBase3Memo ? ".DBT" : ".FPT";
        const std::string seedDbf = readAll(seedPath);
        const std::string seedMemo = readAll(dir.str() + "/SEED" + memoExt);
        const std::string path = dir.str() + "/CASE.DBF";
        const std::string memo = dir.str() + "/CASE" + memoExt;
        // Every truncation of the table file.
        for (size_t len = 0; len <= seedDbf.size(); len += 7) {
            writeAll(path, seedDbf.substr(0, len));
            writeAll(memo, seedMemo);
            exercise(path, len % 2 == 0);
        }
        // Every truncation of the memo file.
        for (size_t len = 0; len <= seedMemo.size(); len += 61) {
            // Both files are restored before each case, because a writing run changes them by its
            // append and pack.
            writeAll(path, seedDbf);
            writeAll(memo, seedMemo.substr(0, len));
            exercise(path, len % 2 == 0);
        }
        // Random damage to both.
        for (int round = 0; round < 150; ++round) {
            std::string d = seedDbf, m = seedMemo;
            // The limit is drawn anew on each pass, so one to eight bytes are hit and small
            // numbers are more frequent.
            for (int k = 0; k < 1 + int(rng() % 8); ++k)
                d[rng() % d.size()] = char(rng());
            for (int k = 0; k < 1 + int(rng() % 8); ++k)
                m[rng() % m.size()] = char(rng());
            writeAll(path, d);
            writeAll(memo, m);
            // The size is compared around the read-only run alone; the writing run has to come
            // after it, as it may change the file.
            const auto before = std::filesystem::file_size(path);
            exercise(path, false);
            EXPECT_EQ(std::filesystem::file_size(path), before) << "a read-only open wrote";
            exercise(path, true);
        }
    }
}

// Next-free blocks anywhere in the memo header (also far past the end) and dBase III end marks
// overwritten: an appended memo and a pack never make the memo file grow beyond what they write.
TEST(TableFuzz, DamagedMemoHeadersNeverBloatTheFile)
{
    testsupport::TempDir dir;
    std::mt19937 rng(321);
    for (auto fmt : {TableFormat::DBase3Memo, TableFormat::FoxPro2}) {
        const bool dbt = fmt == TableFormat::DBase3Memo;
        const std::string seedPath = makeTable(dir.str(), fmt);
        const std::string seedDbf = readAll(seedPath);
        const std::string seedMemo = readAll(dir.str() + (dbt ? "/SEED.DBT" : "/SEED.FPT"));
        const std::string path = dir.str() + "/CASE.DBF";
        const std::string memo = dir.str() + (dbt ? "/CASE.DBT" : "/CASE.FPT");
        for (int round = 0; round < 80; ++round) {
            std::string m = seedMemo;
            // Odd rounds take any 32-bit block number, even rounds one near the real end: a DBT
            // file of 3584 bytes ends at block 7, so 7 to 14 are tried.
            const uint32_t next =
                round % 2 ? rng() : uint32_t(m.size() / (dbt ? 512 : 64)) + rng() % 8;
            // The number is stored low byte first in a DBT and high byte first in an FPT. For
            // 0x0102 the DBT gets 02 01 00 00 and the FPT 00 00 01 02.
            for (int i = 0; i < 4; ++i)
                m[size_t(dbt ? i : 3 - i)] = char(uint8_t(next >> (8 * i)));
            for (char& c : m)
                if (dbt && c == '\x1A' && rng() % 2)
                    c = 'z';
            writeAll(path, seedDbf);
            writeAll(memo, m);
            // Leaves 64 KB for one short memo and the pack. A next-free block of 2^31 taken at its
            // word would put the memo 1 TiB into a DBT file.
            const auto bound = m.size() + 64 * 1024;
            Table t;
            Error err;
            ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
            EXPECT_TRUE(t.appendBlank(err) && t.putString("NOTIZ", "Elf Zeichen", err) &&
                        t.flush(err))
                << err.message;
            // Checked before the pack as well as after it, so that a pack which shrinks the file
            // cannot hide growth caused by the append.
            EXPECT_LE(std::filesystem::file_size(memo), bound) << "next free block " << next;
            EXPECT_TRUE(t.pack(err)) << err.message;
            EXPECT_TRUE(t.close());
            EXPECT_LE(std::filesystem::file_size(memo), bound) << "next free block " << next;
        }
    }
}

TEST(TableFuzz, RandomMemoImages)
{
    std::mt19937 rng(5);
    for (auto kind : {MemoKind::Fpt, MemoKind::Dbt3, MemoKind::Dbt4}) {
        for (int round = 0; round < 3000; ++round) {
            std::string img(size_t(rng() % 3000), '\0');
            // About three quarters of the bytes stay zero, so length fields in the image are often
            // small enough to fit and not just rejected as huge.
            for (char& c : img)
                c = char(rng() % 4 == 0 ? rng() : 0);
            const uint32_t bs = kind == MemoKind::Dbt3 ? 512 : 1 + rng() % 1024;
            std::string out, why;
            // Half of the block numbers are below 64 and can fall inside the image; the others are
            // any 32-bit value, whose byte offset may need more than 32 bits.
            const uint32_t block = rng() % 2 ? rng() % 64 : rng();
            if (!MemoFile::parseBlock(kind, bs, reinterpret_cast<const unsigned char*>(img.data()),
                                      img.size(), block, out, why)) {
                EXPECT_FALSE(why.empty());
            }
            // Holds after a failure too: a length read from the block must not produce more text
            // than the image has bytes.
            EXPECT_LE(out.size(), img.size());
        }
    }
}

} // namespace
