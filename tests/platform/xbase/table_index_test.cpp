// The table keeps its attached index files current: appends, replaces, deletions, pack and zap;
// positioning follows the controlling order with seek, hidden deleted records and filters. The
// files are read back by Perl's XBase::Index after the table has changed them.
#include "table_test_util.h"

#include "platform/system/codepage.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace xbase;
using namespace table_test;

namespace
{

// Runs the same checks on two pairs of table and index format, each test on a fresh table that the
// fixture creates in a temporary directory and the test opens itself. The orders to compare with
// come from the records, read by number and sorted in memory, or are written out by hand, so an
// index is not measured against itself. The helpers that walk or read the table move its record
// pointer and write to the shared error object. A test must therefore position the table again
// before it relies on the current record.
struct IndexCase {
    const char* label;
    TableFormat table;
    IndexFormat index;
    const char* ext;
};

// The label becomes part of the test name, so it must be unique and hold only letters, digits or
// underscores.
const IndexCase kIndexCases[] = {
    {"CDX", TableFormat::FoxPro2, IndexFormat::CDX, ".CDX"},
    {"NTX", TableFormat::DBase3Memo, IndexFormat::NTX, ".NTX"},
};

class TableIndex : public ::testing::TestWithParam<IndexCase>
{
  protected:
    // The code page matters to the tests: the seek expectations rely on where 850 places the
    // umlauts.
    void SetUp() override
    {
        path = dir.file("IDX.DBF").toStdString();
        ASSERT_TRUE(Table::create(path, sampleFields(), GetParam().table, CodePage::Oem850, err))
            << err.message;
    }
    // The stem also serves as the order's name: no tag name is set, and the tests choose the file
    // built as INNAME with setOrder("INNAME").
    std::string idx(const char* name) const
    {
        return dir.file(QString(name) + GetParam().ext).toStdString();
    }

    // Record numbers in the controlling order.
    std::vector<uint32_t> walk(Table& t, bool backwards = false)
    {
        std::vector<uint32_t> seen;
        backwards ? t.goBottom(&err) : t.goTop(&err);
        // The cap ends the walk when an index leads round in a circle or a skip stays in place;
        // the comparison then fails instead of the test hanging.
        while (!(backwards ? t.bof() : t.eof()) && seen.size() < 10000) {
            seen.push_back(t.recno());
            t.skip(backwards ? -1 : 1, &err);
        }
        return seen;
    }
    // What the order must be: records sorted by (key, recno), skipping those the predicate drops.
    template <class Key, class Keep> std::vector<uint32_t> expected(Table& t, Key key, Keep keep)
    {
        std::vector<std::pair<std::string, uint32_t>> v;
        // The controlling order is put back at the end, but the record pointer is not: it stays
        // where the last go left it.
        const int order = t.order();
        t.setOrder(0);
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            t.go(r, &err);
            // The predicate has to repeat whatever the table hides in its own walk, such as
            // deleted records or those outside the filter.
            if (keep(t))
                v.emplace_back(key(t), r);
        }
        t.setOrder(order);
        // Strings compare by unsigned bytes, so 0x99 sorts after Z, and equal keys fall back to
        // ascending record numbers.
        std::sort(v.begin(), v.end());
        std::vector<uint32_t> out;
        for (auto& p : v)
            out.push_back(p.second);
        return out;
    }
    // Every (key, recno) of an index file as Perl's XBase::Index reads it.
    std::multiset<std::pair<std::string, uint32_t>> perlKeys(const std::string& file)
    {
        QString out;
        const int rc = testsupport::runProgram(
            "perl", {scriptPath("index_dump.pl"), QString::fromStdString(file), "C"}, &out);
        EXPECT_EQ(rc, 0) << out.toStdString();
        // A multiset, so that an entry the index holds twice shows up as a difference.
        std::multiset<std::pair<std::string, uint32_t>> keys;
        std::istringstream in(out.toStdString());
        std::string l;
        while (std::getline(in, l)) {
            // Splits at the last tab, so a key may contain tabs itself. An empty line has no tab
            // and is skipped before its first character is looked at.
            const auto tab = l.rfind('\t');
            if (tab == std::string::npos || l[0] == '#')
                continue;
            std::string k = l.substr(0, tab);
            // Trailing blanks go here, and the caller strips them from its own keys as well; both
            // sides must do so to compare equal.
            while (!k.empty() && k.back() == ' ')
                k.pop_back();
            keys.emplace(k, uint32_t(std::stoul(l.substr(tab + 1))));
        }
        return keys;
    }

    testsupport::TempDir dir;
    std::string path;
    Error err;
};

// Computes in memory what UPPER(NAME) should yield, in the table's own code page so that the bytes
// sort as the index keys do.
std::string upperName(Table& t)
{
    return sys::upperCp(t.rawField(t.fieldIndex("NAME")), t.codePage());
}

TEST_P(TableIndex, OrdersStayCurrentThroughEveryChange)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
    // The fixed seed makes a failure repeatable; the expectations are computed from the records
    // and don't depend on the values drawn.
    std::mt19937 rng(7);
    const char* stems[] = {"meier", "Meyer", "ABEL", "zander", "Becker", "bauer"};
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(t.appendBlank(err));
        ASSERT_TRUE(t.putString(
            "NAME", std::string(stems[rng() % 6]) + " " + std::to_string(rng() % 50), err));
        // Gives -500.0 to 499.9. The cast comes before the subtraction because the generator's
        // numbers are unsigned and would wrap below zero.
        ASSERT_TRUE(t.putDouble("BETRAG", double(int(rng() % 10000) - 5000) / 10.0, err));
    }
    IndexOptions byName;
    byName.keyExpr = "UPPER(NAME)";
    ASSERT_TRUE(t.createIndex(idx("INNAME"), GetParam().index, byName, {}, err)) << err.message;
    IndexOptions positive;
    positive.keyExpr = "NAME";
    positive.forExpr = "BETRAG > 0";
    ASSERT_TRUE(t.createIndex(idx("INPOS"), GetParam().index, positive, {}, err)) << err.message;
    // A newly created index takes control, so the first one has to be chosen again after INPOS was
    // built.
    ASSERT_TRUE(t.setOrder("INNAME", &err));

    // Appends with indexes attached, replaces of key and non-key fields, deletions.
    for (int i = 0; i < 200; ++i) {
        // Drawn from the current count, so records appended in earlier rounds can be changed or
        // deleted too.
        const uint32_t r = 1 + rng() % t.recordCount();
        switch (rng() % 4) {
        case 0:
            ASSERT_TRUE(t.appendBlank(err));
            ASSERT_TRUE(t.putString(
                "NAME", std::string(stems[rng() % 6]) + " neu " + std::to_string(i), err));
            // Runs from -100 to 99; up to i = 100 the amount is not above zero and the record must
            // stay out of INPOS.
            ASSERT_TRUE(t.putDouble("BETRAG", double(i) - 100, err));
            break;
        case 1:
            ASSERT_TRUE(t.go(r, &err));
            ASSERT_TRUE(t.putString("NAME", std::string(stems[rng() % 6]) + " geaendert", err));
            break;
        case 2:
            ASSERT_TRUE(t.go(r, &err));
            ASSERT_TRUE(
                t.putDouble("BETRAG", -t.getDouble("BETRAG"), err)); // moves in and out of INPOS
            // ORT occurs in neither a key nor the condition, so this change must leave both orders
            // as they are.
            ASSERT_TRUE(t.putString("ORT", "nur Ort", err));
            break;
        case 3:
            ASSERT_TRUE(t.go(r, &err));
            // The same record may be drawn again, so deleting one already marked must succeed as
            // well.
            ASSERT_TRUE(t.deleteRecord(err));
            break;
        }
    }
    ASSERT_TRUE(t.flush(err)) << err.message;
    const auto all = [](Table&) { return true; };
    const auto byUpper = expected(t, upperName, all);
    EXPECT_EQ(walk(t), byUpper) << "deleted records stay in the index";
    std::vector<uint32_t> back = byUpper;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(walk(t, true), back);

    t.setHideDeleted(true);
    const auto visible = expected(t, upperName, [](Table& x) { return !x.deleted(); });
    EXPECT_EQ(walk(t), visible);
    ASSERT_TRUE(t.setFilter("BETRAG < 0", err));
    // The two arguments may be evaluated in either order; that works because expected restores the
    // order and walk starts from an end.
    EXPECT_EQ(walk(t), expected(t, upperName, [](Table& x) {
                  return !x.deleted() && x.getDouble("BETRAG") < 0;
              }));
    // Both restrictions must go before INPOS is walked: it holds only amounts above zero, deleted
    // records included, and this filter would leave none of them.
    ASSERT_TRUE(t.setFilter("", err));
    t.setHideDeleted(false);

    ASSERT_TRUE(t.setOrder(2, &err));
    // Without UPPER, capitals sort before small letters: "Meyer" comes before "bauer" here, but
    // after it in INNAME.
    const auto rawName = [](Table& x) { return x.rawField(x.fieldIndex("NAME")); };
    EXPECT_EQ(walk(t), expected(t, rawName, [](Table& x) { return x.getDouble("BETRAG") > 0; }));

    // The files as another xBase reader sees them.
    ASSERT_TRUE(t.flush(err));
    // Perl reads the file from disk in a process of its own, hence the flush before this
    // comparison.
    std::multiset<std::pair<std::string, uint32_t>> want;
    t.setOrder(0);
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        t.go(r, &err);
        std::string k = upperName(t);
        while (!k.empty() && k.back() == ' ')
            k.pop_back();
        want.emplace(k, r);
    }
    EXPECT_EQ(perlKeys(idx("INNAME")), want);

    // Pack renumbers the records and rebuilds both files.
    ASSERT_TRUE(t.pack(err)) << err.message;
    // The pass above switched to record number order, so the name order has to be chosen again.
    ASSERT_TRUE(t.setOrder(1, &err));
    EXPECT_EQ(walk(t), expected(t, upperName, all));
    for (int n = 1; n <= 2; ++n) {
        EXPECT_TRUE(t.index(n)->check(err)) << err.message;
    }
    // INNAME has no condition, so it holds one key for each record left after the pack.
    EXPECT_EQ(t.index(1)->keyCount(err), t.recordCount());
    // Zap must empty the attached indexes too, including the one with a condition, and leave them
    // usable for a walk.
    ASSERT_TRUE(t.zap(err));
    EXPECT_EQ(t.index(1)->keyCount(err), 0u);
    EXPECT_EQ(t.index(2)->keyCount(err), 0u);
    EXPECT_TRUE(walk(t).empty());
}

TEST_P(TableIndex, SeekFindsExactPrefixAndSoftPositions)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
    // The position in this list is the record number the expectations use. By upper-case key the
    // order is 3, 4, 2, 1, 6, 5, 7: Ü and Ö lie above Z in 850, so MUELLER comes before MÜLLER and
    // ÖZTÜRK comes last.
    const char* names[] = {"Müller", "Mueller", "Maier", "Meier", "Zander", "Müller", "Öztürk"};
    for (const char* n : names) {
        ASSERT_TRUE(t.appendBlank(err));
        ASSERT_TRUE(t.putString("NAME", n, err));
        ASSERT_TRUE(t.putDate("GEBDAT", n[0] == 'M' ? "19991231" : "20000101", err));
    }
    // Marked before the index is built; the build still takes the record in, as the first seek
    // below expects.
    ASSERT_TRUE(t.go(1, &err));
    ASSERT_TRUE(t.deleteRecord(err));
    IndexOptions o;
    o.keyExpr = "UPPER(NAME)";
    ASSERT_TRUE(t.createIndex(idx("INNAME"), GetParam().index, o, {}, err)) << err.message;

    struct Seek {
        const char* key;
        bool soft;
        bool hideDeleted;
        bool found;
        uint32_t recno; // 0 = eof
    };
    // "MB" falls between MAIER and MEIER. An exact seek ends at eof, while a soft one stops on
    // MEIER, record 4, yet still reports not found.
    const Seek seeks[] = {
        {"MÜLLER", false, false, true, 1},
        {"MÜLLER", false, true, true, 6}, // the deleted first one is hidden
        {"MÜ", false, false, true, 1},    // begins with
        {"MUELLER", false, false, true, 2},
        {"MEIER", false, false, true, 4},
        {"MB", false, false, false, 0},
        {"MB", true, false, false, 4},  // soft: the next greater key (MEIER)
        {"ZZZ", true, false, false, 7}, // Ö (0x99 in 850) sorts after Z
        {"\xC3\xBF", true, false, false, 7},
        {"\xE2\x96\xA0", true, false, false, 0}, // 0xFE: past every key
        {"ÖZTÜRK", false, false, true, 7},       // 0x99 in 850 sorts after Z
    };
    for (const auto& s : seeks) {
        t.setHideDeleted(s.hideDeleted);
        EXPECT_EQ(t.seek(s.key, s.soft, &err), s.found) << s.key;
        EXPECT_EQ(t.found(), s.found) << s.key;
        if (s.recno)
            EXPECT_EQ(t.recno(), s.recno) << s.key;
        else
            EXPECT_TRUE(t.eof()) << s.key;
    }
    t.setHideDeleted(false);
    // Skipping on from a sought record follows the order.
    ASSERT_TRUE(t.seek("MEIER", false, &err));
    ASSERT_TRUE(t.skip(1, &err));
    EXPECT_EQ(t.recno(), 2u); // MUELLER
    // Two steps back from MUELLER pass over MEIER to MAIER.
    ASSERT_TRUE(t.skip(-2, &err));
    EXPECT_EQ(t.recno(), 3u); // MAIER

    IndexOptions d;
    d.keyExpr = "GEBDAT";
    // This index takes control when created, so the seeks below run on dates without a setOrder.
    ASSERT_TRUE(t.createIndex(idx("INDAT"), GetParam().index, d, {}, err)) << err.message;
    EXPECT_TRUE(t.seek("20000101", false, &err));
    // Records 5 and 7 share this date; the seek must stop at the first of the equal keys.
    EXPECT_EQ(t.recno(), 5u);
    EXPECT_TRUE(t.seekValue(Value::dateValue(julianFromDbfDate("19991231")), false, &err));
    // Five records have this date, all with names in M, so the initial is enough to tell a hit.
    EXPECT_EQ(t.getTrimmed("NAME").substr(0, 1), "M");
    EXPECT_FALSE(t.seek("20200101", false, &err));
    EXPECT_TRUE(t.eof());

    // Re-attached after closing, the files give the same answers.
    EXPECT_TRUE(t.close());
    ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err));
    ASSERT_TRUE(t.openIndex(idx("INNAME"), err)) << err.message;
    ASSERT_TRUE(t.openIndex(idx("INDAT"), err)) << err.message;
    EXPECT_FALSE(t.seek("MEIER", false, &err)) << "no order chosen yet";
    // Names must match in full, so the extra n is refused; the next line shows that case does not
    // matter.
    ASSERT_TRUE(t.setOrder("innname" + std::string(), &err) == false);
    ASSERT_TRUE(t.setOrder("inname", &err));
    EXPECT_FALSE(t.seek("Zan", false, &err)) << "keys are upper case";
    EXPECT_TRUE(t.seek("ZAN", false, &err));
    EXPECT_EQ(t.recno(), 5u);
}

// Covers every TEST_P of this fixture, also the one defined further down, since the tests are put
// together only at run time.
INSTANTIATE_TEST_SUITE_P(Both, TableIndex, ::testing::ValuesIn(kIndexCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace

namespace
{

TEST_P(TableIndex, BuildReportsEveryRecordAndCanBeCancelled)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
    for (int i = 0; i < 25; ++i) {
        ASSERT_TRUE(t.appendBlank(err));
        ASSERT_TRUE(t.putString("NAME", "N" + std::to_string(i), err));
    }
    IndexOptions o;
    o.keyExpr = "NAME";
    std::vector<uint32_t> seen;
    // The callback gets the number of the record being indexed, and its return value decides
    // whether the build goes on.
    ASSERT_TRUE(t.createIndex(
        idx("INNAME"), GetParam().index, o,
        [&](uint32_t r) {
            seen.push_back(r);
            return true;
        },
        err));
    ASSERT_EQ(seen.size(), 25u);
    EXPECT_EQ(seen.front(), 1u);
    EXPECT_EQ(seen.back(), 25u);

    Error e;
    // Returns false from record 10 on. The cancelled build must leave no file behind and must not
    // attach anything, so INNAME remains the only index.
    EXPECT_FALSE(t.createIndex(
        idx("INSTOP"), GetParam().index, o, [](uint32_t r) { return r < 10; }, e));
    EXPECT_EQ(e.code, ErrorCode::Cancelled);
    EXPECT_EQ(t.indexCount(), 1);
    EXPECT_FALSE(std::filesystem::exists(idx("INSTOP")));

    // The structure copy is empty, with the same fields, format and code page.
    const std::string copy = dir.file("STRUCT.DBF").toStdString();
    ASSERT_TRUE(t.copyStructure(copy, err)) << err.message;
    Table c;
    ASSERT_TRUE(c.open(copy, ShareMode::Shared, true, err));
    EXPECT_EQ(c.recordCount(), 0u);
    EXPECT_EQ(c.version(), t.version());
    EXPECT_EQ(c.codePage(), CodePage::Oem850);
    // Stops the test on a mismatch, because the loop below indexes both field lists with the same
    // i.
    ASSERT_EQ(c.fields().size(), t.fields().size());
    for (size_t i = 0; i < c.fields().size(); ++i) {
        EXPECT_EQ(c.fields()[i].name, t.fields()[i].name);
        EXPECT_EQ(c.fields()[i].type, t.fields()[i].type);
        EXPECT_EQ(c.fields()[i].length, t.fields()[i].length);
        EXPECT_EQ(c.fields()[i].decimals, t.fields()[i].decimals);
    }
}

} // namespace
