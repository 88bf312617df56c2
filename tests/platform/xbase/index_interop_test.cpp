// Index files written here are read by Perl's XBase::Index (libdbd-xbase-perl): every key and
// record number, in order, after a bulk build and after many inserts and removals.
#include "platform/system/codepage.h"
#include "platform/xbase/index.h"
#include "support/temp_env.h"
#include "test_records.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

using namespace xbase;
using testsupport::TempDir;
using xbase_test::MemTable;
using xbase_test::padded;

namespace
{

// Builds a repeatable table, indexes it in CDX or NTX form, walks the index with first and next,
// and compares that walk entry by entry with the dump of a Perl script run on the same file. The
// two sides print keys differently, so shownKey renders the record's value and normalise brings
// Perl's text to the same form. The index object is released before the script runs, so Perl reads
// the finished file. Record numbers start at 1 throughout, while the rows of the table start at 0.
MemTable sample(uint32_t n)
{
    MemTable t;
    t.fields = {{"NAME", 'C', 24, 0}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8, 0}};
    // The fixed seed gives the same random sequence on each run, so a failing position can be
    // reproduced.
    std::mt19937 rng(42);
    const char* stems[] = {"Abel", "Bauer", "Becker", "Meier", "Meyer", "Zander", "Kühn", "Öztürk"};
    for (uint32_t i = 0; i < n; ++i) {
        // ASCII names only: Perl prints the raw bytes and the comparison stays simple.
        std::string name = std::string(stems[rng() % 6]) + " " + std::to_string(rng() % 1000);
        // The remainder runs from 0 to 2000000, so amounts go from -10000.00 to 10000.00: negative
        // keys are covered, and the longest text, nine characters, fits the field width of 10.
        const double betrag = double(int(rng() % 2000001) - 1000000) / 100.0;
        // About one date in nine is 0, the empty date, so many records share that key. Days stop
        // at 28, which exists in each month.
        const int32_t datum =
            rng() % 9 == 0
                ? 0
                : julianFromYmd(1900 + int(rng() % 150), 1 + int(rng() % 12), 1 + int(rng() % 28));
        t.rows.push_back(
            {padded(name, 24), Value::numeric(betrag, 10, 2), Value::dateValue(datum)});
    }
    return t;
}

// One index entry in walking order, used for both our walk and Perl's dump.
struct Line {
    std::string key;
    uint32_t recno;
};

// Runs the dump script and splits its output into entries. A failing exit code is reported without
// stopping, so callers compare the sizes before they index into the result.
std::vector<Line> perlDump(const std::string& file, const char* type, std::string* tags = nullptr)
{
    QString out;
    const int rc = testsupport::runProgram(
        "perl",
        {QString(EDK_SOURCE_DIR) + "/tests/platform/xbase/scripts/index_dump.pl",
         QString::fromStdString(file), type},
        &out);
    EXPECT_EQ(rc, 0) << out.toStdString();
    std::vector<Line> lines;
    std::istringstream in(out.toStdString());
    std::string l;
    while (std::getline(in, l)) {
        // The last tab separates key and record number, so a key that itself holds a tab stays
        // whole.
        const auto tab = l.rfind('\t');
        if (tab == std::string::npos)
            continue;
        // The tag line must be taken out before the number is parsed: std::stoul would throw on a
        // tag such as INNAME. The prefix with its tab is six characters long, hence substr(6).
        if (l.rfind("#tags\t", 0) == 0) {
            if (tags)
                *tags = l.substr(6);
            continue;
        }
        lines.push_back(Line{l.substr(0, tab), uint32_t(std::stoul(l.substr(tab + 1)))});
    }
    return lines;
}

std::string trimRight(std::string s)
{
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    return s;
}

// What Perl shows for the key of a record, by the type letter it was told.
std::string shownKey(const MemTable& t, uint32_t r, const std::string& expr, IndexFormat f)
{
    const auto& row = t.rows[r - 1];
    char buf[64];
    if (expr == "NAME")
        return trimRight(row[0].str);
    if (expr == "BETRAG") {
        std::snprintf(buf, sizeof buf, "%.2f", row[1].num);
        return buf;
    }
    if (expr == "DATUM") {
        if (f == IndexFormat::CDX) { // the Julian day number as a double
            std::snprintf(buf, sizeof buf, "%d", row[2].date);
            return buf;
        }
        // An NTX date key is compared as the number its digits form, so 31 January 1999 becomes
        // 19990131, and an empty date becomes 0.
        std::snprintf(buf, sizeof buf, "%d",
                      row[2].date ? std::atoi(dtos(row[2].date).c_str()) : 0);
        return buf;
    }
    return {};
}

// Numbers are parsed and printed again, so 12.5 from Perl matches our 12.50. A date key of blanks
// parses as 0, which is what shownKey gives for an empty date.
std::string normalise(const std::string& key, const std::string& expr)
{
    if (expr == "BETRAG") {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", std::atof(key.c_str()));
        return buf;
    }
    if (expr == "DATUM") {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%d", int(std::llround(std::atof(key.c_str()))));
        return buf;
    }
    return trimRight(key);
}

struct Case {
    IndexFormat format;
    const char* expr;
    // Type letter handed to the script. DATUM is read as N from CDX and as D from NTX, which must
    // agree with the two date branches of shownKey.
    const char* perlType;
    bool descending;
};

const Case kCases[] = {
    {IndexFormat::CDX, "NAME", "C", false},  {IndexFormat::CDX, "BETRAG", "N", false},
    {IndexFormat::CDX, "DATUM", "N", false}, {IndexFormat::CDX, "NAME", "C", true},
    {IndexFormat::NTX, "NAME", "C", false},  {IndexFormat::NTX, "BETRAG", "N", false},
    {IndexFormat::NTX, "DATUM", "D", false}, {IndexFormat::NTX, "NAME", "C", true},
};

TEST(IndexInterop, PerlReadsEveryKeyInOrder)
{
    TempDir dir;
    MemTable t = sample(5000);
    for (const Case& c : kCases) {
        for (bool changed : {false, true}) {
            SCOPED_TRACE(std::string(c.format == IndexFormat::CDX ? "CDX " : "NTX ") + c.expr +
                         (c.descending ? " desc" : "") +
                         (changed ? " after changes" : " after build"));
            // Cases of one format share this path, so each create after the first meets the file
            // of the run before.
            const std::string path =
                dir.str() + "/ix" + (c.format == IndexFormat::CDX ? ".cdx" : ".ntx");
            Error err;
            IndexOptions o;
            o.keyExpr = c.expr;
            o.descending = c.descending;
            // Only the copy is cut to 1500 rows; t keeps all 5000, because the keys for later
            // inserts and removals are computed from it.
            MemTable start = t;
            if (changed)
                start.rows.resize(1500);
            auto idx =
                Index::create(path, c.format, o, t.fields, CodePage::Ansi1252, start, nullptr, err);
            ASSERT_TRUE(idx) << err.message;
            // Slot 0 is unused, so a record number indexes directly.
            std::vector<bool> present(t.rows.size() + 1, !changed);
            if (changed) {
                for (uint32_t r = 1; r <= 1500; ++r)
                    present[r] = true;
                for (uint32_t r = 1501; r <= 5000; ++r) {
                    ASSERT_TRUE(idx->insert(idx->keyOf(t.record(r)), r, err));
                    present[r] = true;
                }
                // Removes 3, 6, up to 4998, that is 1666 records from both the bulk-built and the
                // inserted part, leaving 3334.
                for (uint32_t r = 3; r <= 5000; r += 3) {
                    ASSERT_TRUE(idx->remove(idx->keyOf(t.record(r)), r, err)) << r;
                    present[r] = false;
                }
            }
            ASSERT_TRUE(idx->flush(err)) << err.message;
            std::vector<Line> ours;
            for (uint32_t r = idx->first(err); r; r = idx->next(err))
                ours.push_back(Line{shownKey(t, r, c.expr, c.format), r});
            idx.reset();
            const auto theirs = perlDump(path, c.perlType);
            ASSERT_EQ(theirs.size(), ours.size());
            size_t expectedCount = 0;
            for (uint32_t r = 1; r <= 5000; ++r)
                expectedCount += present[r];
            // Counted from the bookkeeping alone, so an entry missing from both walks is still
            // noticed.
            EXPECT_EQ(ours.size(), expectedCount);
            for (size_t i = 0; i < ours.size(); ++i) {
                // Comparing record numbers as well as keys also pins the order among records with
                // equal keys.
                ASSERT_EQ(theirs[i].recno, ours[i].recno) << "position " << i;
                ASSERT_EQ(normalise(theirs[i].key, c.expr), ours[i].key) << "position " << i;
            }
        }
    }
}

// The free-page list of a file points at a leaf in use; inserts after that take new pages and
// Perl still reads every key in order.
TEST(IndexInterop, PerlReadsEveryKeyAfterAFreeListIntoALeafInUse)
{
    TempDir dir;
    MemTable t = sample(2000);
    for (IndexFormat f : {IndexFormat::CDX, IndexFormat::NTX}) {
        const bool cdx = f == IndexFormat::CDX;
        SCOPED_TRACE(cdx ? "CDX" : "NTX");
        const std::string path = dir.str() + (cdx ? "/fl.cdx" : "/fl.ntx");
        Error err;
        IndexOptions o;
        o.keyExpr = "NAME";
        MemTable start = t;
        start.rows.resize(1500);
        // The returned index is a temporary that is gone before the file's bytes are patched
        // below.
        ASSERT_TRUE(Index::create(path, f, o, t.fields, CodePage::Ansi1252, start, nullptr, err))
            << err.message;
        {
            // Free list head (CDX: at 4, NTX: at 8) = the first leaf (CDX 2560, NTX 1024).
            std::fstream io(path, std::ios::in | std::ios::out | std::ios::binary);
            const uint32_t leaf = cdx ? 2560 : 1024;
            // Low byte first: 2560 is 0x0A00 and gives 00 0A 00 00, 1024 gives 00 04 00 00.
            const char head[4] = {char(leaf & 0xFF), char(leaf >> 8), 0, 0};
            io.seekp(cdx ? 4 : 8);
            io.write(head, 4);
        }
        // The stream's block has ended, so the patched head is written out before the index is
        // opened.
        auto idx = Index::open(path, t.fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(idx) << err.message;
        for (uint32_t r = 1501; r <= 2000; ++r)
            ASSERT_TRUE(idx->insert(idx->keyOf(t.record(r)), r, err)) << err.message;
        ASSERT_TRUE(idx->flush(err)) << err.message;
        std::vector<Line> ours;
        for (uint32_t r = idx->first(err); r; r = idx->next(err))
            ours.push_back(Line{shownKey(t, r, "NAME", f), r});
        idx.reset();
        // Reusing the leaf named by the false list head would overwrite its keys, and the walk
        // would no longer give 1500 + 500 entries.
        EXPECT_EQ(ours.size(), 2000u);
        const auto theirs = perlDump(path, "C");
        ASSERT_EQ(theirs.size(), ours.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            ASSERT_EQ(theirs[i].recno, ours[i].recno) << "position " << i;
            ASSERT_EQ(trimRight(theirs[i].key), ours[i].key) << "position " << i;
        }
    }
}

TEST(IndexInterop, PerlFindsTheTagOfACompoundFile)
{
    TempDir dir;
    MemTable t = sample(50);
    Error err;
    IndexOptions o;
    o.keyExpr = "UPPER(NAME)";
    const std::string path = dir.str() + "/INNAME.CDX";
    ASSERT_TRUE(
        Index::create(path, IndexFormat::CDX, o, t.fields, CodePage::Ansi1252, t, nullptr, err))
        << err.message;
    std::string tags;
    const auto lines = perlDump(path, "C", &tags);
    // The tag is expected to be the file's name without its extension, seen alike by Perl and by
    // tagNames.
    EXPECT_EQ(tags, "INNAME");
    EXPECT_EQ(lines.size(), 50u);
    EXPECT_EQ(Index::tagNames(path, err), std::vector<std::string>{"INNAME"});
}

} // namespace
