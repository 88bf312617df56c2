// Index files of both formats: bulk build order, random inserts and removals against a model,
// seeks, descending, unique and FOR indexes, cancel, reopen from disk.
#include "platform/system/codepage.h"
#include "platform/xbase/index.h"
#include "support/temp_env.h"
#include "test_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <set>

using namespace xbase;
using testsupport::TempDir;
using xbase_test::MemRecord;
using xbase_test::MemTable;
using xbase_test::padded;

namespace
{

// The tests address row values by these positions: 0 is NAME, 1 BETRAG, 2 DATUM, 3 AKTIV and 4
// ORT. A new column in between would shift them in makeTable, expectedOrder and the tests.
std::vector<FieldInfo> fields()
{
    return {{"NAME", 'C', 20, 0},
            {"BETRAG", 'N', 9, 2},
            {"DATUM", 'D', 8, 0},
            {"AKTIV", 'L', 1, 0},
            {"ORT", 'C', 6, 0}};
}

// Names with shared prefixes, umlauts (CP1252 bytes), blanks and duplicates, numbers of both
// signs, empty dates.
MemTable makeTable(uint32_t n, uint32_t seed)
{
    MemTable t;
    t.fields = fields();
    std::mt19937 rng(seed);
    const char* stems[] = {"Müller",  "Meier", "Mayer",  "Schulz", "Schultz",
                           "Özdemir", "Abel",  "Zander", "",       "Weiß"};
    for (uint32_t i = 0; i < n; ++i) {
        // The stems are converted first, because padded should fill up to 20 bytes in the table's
        // code page, where an umlaut is one byte and not two.
        std::string name = sys::fromUtf8(stems[rng() % 10], CodePage::Ansi1252);
        // Two thirds of the names get a number. The rest are bare stems, so large tables hold long
        // runs of equal keys, among them completely blank names.
        if (rng() % 3)
            name += " " + std::to_string(rng() % 500);
        // Gives -10000.00 to 10000.00 in steps of 0.01. The longest text, -10000.00, has just the
        // nine characters of the field.
        const double betrag = double(int(rng() % 2000001) - 1000000) / 100.0;
        // Days stop at 28, which is valid in each month and leaves 29 February free for
        // NumericAndDateSeeks. C++ does not fix the order in which the three arguments draw from
        // rng, so dates may differ between compilers; expected results have to come from the rows,
        // not from constants.
        const int32_t datum =
            rng() % 7 == 0
                ? 0
                : julianFromYmd(1950 + int(rng() % 80), 1 + int(rng() % 12), 1 + int(rng() % 28));
        t.rows.push_back({padded(name, 20), Value::numeric(betrag, 9, 2), Value::dateValue(datum),
                          Value::logical(rng() % 2 == 0), padded(std::to_string(rng() % 40), 6)});
    }
    return t;
}

// Names the key that expectedOrder rebuilds from the row values; each value must stay in step with
// the key expression a test pairs it with.
enum class Sort { Name, UpperName, Betrag, Datum, OrtName };

// The expected order, computed from the values without any index code.
std::vector<uint32_t> expectedOrder(const MemTable& t, Sort s, bool desc, bool unique = false)
{
    // Record numbers start at 1, so record r is found in rows[r - 1].
    std::vector<uint32_t> recs(t.rows.size());
    for (uint32_t i = 0; i < recs.size(); ++i)
        recs[i] = i + 1;
    auto keyStr = [&](uint32_t r) {
        const auto& row = t.rows[r - 1];
        switch (s) {
        case Sort::Name:
            return row[0].str;
        case Sort::UpperName:
            return sys::upperCp(row[0].str, CodePage::Ansi1252);
        case Sort::OrtName:
            return row[4].str + row[0].str;
        default:
            return std::string();
        }
    };
    // Numbers and dates are compared as values, the rest as strings. std::string compares bytes as
    // unsigned, so umlauts come after the ASCII letters, and an empty date, being 0, comes before
    // the others.
    auto cmp = [&](uint32_t a, uint32_t b) -> int {
        if (s == Sort::Betrag) {
            const double x = t.rows[a - 1][1].num, y = t.rows[b - 1][1].num;
            return x < y ? -1 : x > y ? 1 : 0;
        }
        if (s == Sort::Datum) {
            const int32_t x = t.rows[a - 1][2].date, y = t.rows[b - 1][2].date;
            return x < y ? -1 : x > y ? 1 : 0;
        }
        const std::string x = keyStr(a), y = keyStr(b);
        return x < y ? -1 : x > y ? 1 : 0;
    };
    // Being stable, the sort leaves equal keys in ascending record order in both directions.
    // Descending therefore flips the comparison and does not reverse the list: two equal keys in
    // records 2 and 3 stay 2, 3.
    std::stable_sort(recs.begin(), recs.end(), [&](uint32_t a, uint32_t b) {
        const int c = cmp(a, b);
        return desc ? c > 0 : c < 0;
    });
    // Needs the sorted list, where equal keys are neighbours. The first of each run stays, which
    // is the one with the lowest record number.
    if (unique)
        recs.erase(std::unique(recs.begin(), recs.end(),
                               [&](uint32_t a, uint32_t b) { return cmp(a, b) == 0; }),
                   recs.end());
    return recs;
}

// Record number 0 ends the walk. The error is checked after the loop, so a read failure is not
// taken for a short but complete index.
std::vector<uint32_t> walk(Index& idx)
{
    std::vector<uint32_t> out;
    Error err;
    for (uint32_t r = idx.first(err); r != 0; r = idx.next(err))
        out.push_back(r);
    EXPECT_FALSE(err) << err.message;
    return out;
}

// Follows the index from last to first and turns the result round, so it can be compared with the
// same expected list as walk.
std::vector<uint32_t> walkBack(Index& idx)
{
    std::vector<uint32_t> out;
    Error err;
    for (uint32_t r = idx.last(err); r != 0; r = idx.prev(err))
        out.push_back(r);
    EXPECT_FALSE(err) << err.message;
    std::reverse(out.begin(), out.end());
    return out;
}

// Index::open is given only a path and no format, so tests have to build each path with the
// extension that fits.
const char* ext(IndexFormat f)
{
    return f == IndexFormat::CDX ? ".cdx" : ".ntx";
}

// Carries no state of its own; the parameter is the index format, and each TEST_P below runs once
// for each.
class IndexFormats : public ::testing::TestWithParam<IndexFormat>
{
};

TEST_P(IndexFormats, BuildGivesTheOrderOfTheValues)
{
    TempDir dir;
    MemTable t = makeTable(4000, 7);
    const struct {
        const char* expr;
        Sort sort;
        bool desc;
    } cases[] = {
        {"NAME", Sort::Name, false},
        {"UPPER(NAME)", Sort::UpperName, false},
        {"BETRAG", Sort::Betrag, false},
        {"DATUM", Sort::Datum, false},
        {"ORT+NAME", Sort::OrtName, false},
        {"BETRAG", Sort::Betrag, true},
        {"UPPER(NAME)", Sort::UpperName, true},
    };
    for (const auto& c : cases) {
        // All cases share one path. The index objects end with each pass, so the next create
        // replaces a file that this test no longer holds open.
        const std::string path = (dir.str() + "/" + "order") + ext(GetParam());
        Error err;
        uint32_t calls = 0;
        IndexOptions o;
        o.keyExpr = c.expr;
        o.descending = c.desc;
        auto idx = Index::create(
            path, GetParam(), o, t.fields, CodePage::Ansi1252, t,
            [&](uint32_t) {
                // Returning true lets the build go on. The count shows that the callback comes
                // once for each of the 4000 records.
                ++calls;
                return true;
            },
            err);
        ASSERT_TRUE(idx) << err.message;
        EXPECT_EQ(calls, 4000u);
        const auto expected = expectedOrder(t, c.sort, c.desc);
        EXPECT_EQ(walk(*idx), expected) << c.expr << (c.desc ? " desc" : "");
        EXPECT_EQ(walkBack(*idx), expected) << c.expr;
        // Closes the index before it is opened again, so the second walk depends on what reached
        // the disk and not on pages held by the first object. The key expression and direction
        // must come from the file as well, since open is not told them.
        idx.reset();
        auto again = Index::open(path, t.fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(again) << err.message;
        EXPECT_EQ(again->keyExpression(), c.expr);
        EXPECT_EQ(again->descending(), c.desc);
        EXPECT_EQ(walk(*again), expected) << c.expr << " reopened";
        EXPECT_TRUE(again->check(err)) << err.message;
    }
}

TEST_P(IndexFormats, RandomInsertsAndRemovalsKeepOrderAndCount)
{
    TempDir dir;
    const std::string path = (dir.str() + "/" + "rnd") + ext(GetParam());
    MemTable t = makeTable(6000, 11);
    MemTable empty;
    empty.fields = t.fields;
    for (bool desc : {false, true}) {
        Error err;
        IndexOptions o;
        // The key is text of 20 + 9 = 29 bytes, so amounts sort as characters here and not as
        // numbers. The model holds the same text from keyOf and so agrees.
        o.keyExpr = "UPPER(NAME)+STR(BETRAG,9,2)";
        o.descending = desc;
        // Start from the first 1000 records, then insert the rest in random order.
        MemTable start = t;
        // Cutting a copy keeps records 1 to 1000 the same as in t, so keys of the later records
        // can be taken from t under their own numbers.
        start.rows.resize(1000);
        auto idx =
            Index::create(path, GetParam(), o, t.fields, CodePage::Ansi1252, start, nullptr, err);
        ASSERT_TRUE(idx) << err.message;
        // Pairs sort by key and then by record number, which is the order of an ascending index
        // with equal keys. Each record number occurs once, so no two pairs are equal.
        std::multiset<std::pair<std::string, uint32_t>> model;
        for (uint32_t r = 1; r <= 1000; ++r)
            model.insert({idx->keyOf(t.record(r)), r});
        std::vector<uint32_t> pending;
        for (uint32_t r = 1001; r <= 6000; ++r)
            pending.push_back(r);
        std::mt19937 rng(desc ? 5 : 3);
        std::shuffle(pending.begin(), pending.end(), rng);
        for (uint32_t r : pending) {
            const std::string k = idx->keyOf(t.record(r));
            ASSERT_TRUE(idx->insert(k, r, err)) << err.message;
            model.insert({k, r});
        }
        // Remove two thirds in random order, some of them twice (second time: not found).
        std::vector<std::pair<std::string, uint32_t>> all(model.begin(), model.end());
        std::shuffle(all.begin(), all.end(), rng);
        // Removes 4000 of the 6000 keys and leaves 2000. The key alone may belong to several
        // records, so remove gets the record number too.
        for (size_t i = 0; i < all.size() * 2 / 3; ++i) {
            ASSERT_TRUE(idx->remove(all[i].first, all[i].second, err)) << i << " " << err.message;
            model.erase(model.find(all[i]));
            // Every 97th key is removed a second time. That must return false and must not take
            // away an equal key of another record, which the comparison with the model would show.
            if (i % 97 == 0) {
                EXPECT_FALSE(idx->remove(all[i].first, all[i].second, err));
            }
        }
        ASSERT_TRUE(idx->flush(err)) << err.message;
        // Captures the model by reference, so each call compares with its state at that moment:
        // after the removals, after reopening and after the refill.
        auto check = [&](Index& ix) {
            std::vector<std::pair<std::string, uint32_t>> want(model.begin(), model.end());
            // Only the key is compared, so the stable sort turns the keys round while equal keys
            // keep ascending record numbers, as in a descending index.
            if (desc)
                std::stable_sort(want.begin(), want.end(),
                                 [](const auto& a, const auto& b) { return a.first > b.first; });
            std::vector<uint32_t> wantRecs;
            for (const auto& w : want)
                wantRecs.push_back(w.second);
            EXPECT_EQ(walk(ix), wantRecs);
            EXPECT_EQ(ix.keyCount(err), model.size());
            EXPECT_TRUE(ix.check(err)) << err.message;
        };
        check(*idx);
        idx.reset();
        auto again = Index::open(path, t.fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(again) << err.message;
        check(*again);
        // Remove everything that is left, then fill again: empty pages are given back and reused.
        for (const auto& m :
             std::vector<std::pair<std::string, uint32_t>>(model.begin(), model.end()))
            ASSERT_TRUE(again->remove(m.first, m.second, err)) << err.message;
        model.clear();
        EXPECT_EQ(again->first(err), 0u);
        EXPECT_TRUE(again->eof());
        // The file held up to 6000 keys before. The 3000 inserted next should find room in pages
        // it already has, so the final check allows only 2048 more bytes: two NTX pages of 1024 or
        // four CDX pages of 512.
        const auto sizeEmpty = std::filesystem::file_size(path);
        for (uint32_t r = 1; r <= 3000; ++r) {
            const std::string k = again->keyOf(t.record(r));
            ASSERT_TRUE(again->insert(k, r, err));
            model.insert({k, r});
        }
        ASSERT_TRUE(again->flush(err));
        check(*again);
        EXPECT_LE(std::filesystem::file_size(path), sizeEmpty + 2048) << "freed pages reused";
    }
}

TEST_P(IndexFormats, SeekExactSoftAndBeginsWith)
{
    TempDir dir;
    MemTable t;
    t.fields = fields();
    // Records 1 to 6 are already in key order, with 2 and 3 equal. Ascending the index reads 1, 2,
    // 3, 4, 5, 6 and descending 6, 5, 4, 2, 3, 1; the tables below follow from these two lists.
    const char* names[] = {"Abel", "Meier", "Meier", "Meierhof", "Müller", "Zander"};
    for (const char* n : names)
        t.rows.push_back({padded(sys::fromUtf8(n, CodePage::Ansi1252), 20), Value::numeric(1),
                          Value::dateValue(0), Value::logical(true), padded("", 6)});
    for (bool desc : {false, true}) {
        Error err;
        IndexOptions o;
        o.keyExpr = "UPPER(NAME)";
        o.descending = desc;
        auto idx = Index::create((dir.str() + "/" + "s") + ext(GetParam()), GetParam(), o, t.fields,
                                 CodePage::Ansi1252, t, nullptr, err);
        ASSERT_TRUE(idx) << err.message;
        // rec is what seek returns and cur where the index stands afterwards. A key matches when
        // it begins with the text, so MEI finds record 2. MEIERX matches nothing: a plain seek
        // leaves position 0, while a soft one also returns 0 but stands on the next key, MÜLLER in
        // record 5. After ZZ nothing follows, so even the soft seek ends at 0.
        const struct {
            const char* key;
            bool soft;
            uint32_t rec;
            bool found;
            uint32_t cur;
        } asc[] = {
            {"MEIER", false, 2, true, 2},   {"MEI", false, 2, true, 2},
            {"MEIERH", false, 4, true, 4},  {"MÜ", false, 5, true, 5},
            {"MEIERX", false, 0, false, 0}, {"MEIERX", true, 0, false, 5},
            {"B", true, 0, false, 2},       {"ZZ", true, 0, false, 0},
            {"", false, 1, true, 1},        {"A", false, 1, true, 1},
        };
        // In descending order the first key beginning with MEIER is MEIERHOF, record 4. A soft
        // miss stands on the next smaller key: B goes to ABEL, ZZ to ZANDER. AA finds nothing
        // because ABEL is greater than AA.
        const struct {
            const char* key;
            bool soft;
            uint32_t rec;
            bool found;
            uint32_t cur;
        } dsc[] = {
            {"MEIER", false, 4, true, 4}, {"MEIERX", true, 0, false, 4}, {"B", true, 0, false, 1},
            {"ZZ", true, 0, false, 6},    {"A", true, 1, true, 1},       {"AA", true, 0, false, 0},
        };
        // A generic lambda, because the two case tables have different unnamed struct types.
        auto run = [&](const auto& table) {
            for (const auto& c : table) {
                const std::string key = sys::fromUtf8(c.key, CodePage::Ansi1252);
                EXPECT_EQ(idx->seek(key, c.soft, err), c.rec) << c.key << " desc=" << desc;
                EXPECT_EQ(idx->found(), c.found) << c.key;
                EXPECT_EQ(idx->current(), c.cur) << c.key << " desc=" << desc;
            }
        };
        if (desc)
            run(dsc);
        else
            run(asc);
        EXPECT_EQ(idx->seek(Value::character("ABEL"), false, err), 1u);
        // A numeric value against a character key finds nothing and reports a type error, unlike
        // an ordinary miss.
        EXPECT_EQ(idx->seek(Value::numeric(1), false, err), 0u);
        EXPECT_EQ(err.code, ErrorCode::TypeMismatch);
        err.clear();
        // Record 3 is the second of two equal keys, so a search by key alone would stop at record
        // 2. The key has to be paired with the record number to reach it.
        EXPECT_TRUE(idx->seekExact(idx->keyOf(t.record(3)), 3, err));
        EXPECT_EQ(idx->current(), 3u);
        EXPECT_EQ(idx->next(err), desc ? 1u : 4u); // equal keys keep record order
        // Record 5 exists, but under another key. Both parts of the pair have to match.
        EXPECT_FALSE(idx->seekExact(idx->keyOf(t.record(3)), 5, err));
    }
}

TEST_P(IndexFormats, NumericAndDateSeeks)
{
    TempDir dir;
    MemTable t = makeTable(500, 3);
    // Row 99 is record 100, and so on. 12345.67 lies above the 10000.00 that makeTable can reach,
    // and it draws no 29th of a month, so records 200 and 300 have keys no other row shares.
    t.rows[99][1] = Value::numeric(-0.5, 9, 2);
    t.rows[199][1] = Value::numeric(12345.67, 9, 2);
    t.rows[299][2] = Value::dateValue(julianFromYmd(2024, 2, 29));
    Error err;
    IndexOptions o;
    o.keyExpr = "BETRAG";
    auto byNum = Index::create((dir.str() + "/" + "n") + ext(GetParam()), GetParam(), o, t.fields,
                               CodePage::Ansi1252, t, nullptr, err);
    o.keyExpr = "DATUM";
    auto byDate = Index::create((dir.str() + "/" + "d") + ext(GetParam()), GetParam(), o, t.fields,
                                CodePage::Ansi1252, t, nullptr, err);
    ASSERT_TRUE(byNum && byDate) << err.message;
    // The searched number has no width or decimals, while the row value was made with 9 and 2; the
    // match goes by value.
    EXPECT_EQ(byNum->seek(Value::numeric(-0.5), false, err), 100u);
    EXPECT_EQ(byNum->seek(Value::numeric(12345.67), false, err), 200u);
    EXPECT_EQ(byDate->seek(Value::dateValue(julianFromYmd(2024, 2, 29)), false, err), 300u);
    // No key is greater than 99999.5, so even a soft seek returns 0.
    EXPECT_EQ(byNum->seek(Value::numeric(99999.5), true, err), 0u);
    // A soft seek stands on the next greater value.
    const auto order = expectedOrder(t, Sort::Betrag, false);
    // order[pos] is record 200 itself. 12345.6 lies between the generated amounts and 12345.67, so
    // the soft seek returns 0 for no match but stands on that record.
    const auto pos = std::find(order.begin(), order.end(), 200u) - order.begin();
    EXPECT_EQ(byNum->seek(Value::numeric(12345.6), true, err), 0u);
    EXPECT_EQ(byNum->current(), order[size_t(pos)]);
}

TEST_P(IndexFormats, UniqueKeepsTheFirstRecordOfEachKey)
{
    TempDir dir;
    MemTable t = makeTable(2000, 5);
    Error err;
    IndexOptions o;
    o.keyExpr = "UPPER(NAME)";
    o.unique = true;
    const std::string path = (dir.str() + "/" + "u") + ext(GetParam());
    auto idx = Index::create(path, GetParam(), o, t.fields, CodePage::Ansi1252, t, nullptr, err);
    ASSERT_TRUE(idx) << err.message;
    EXPECT_TRUE(idx->unique());
    const auto expected = expectedOrder(t, Sort::UpperName, false, true);
    EXPECT_EQ(walk(*idx), expected);
    // A further record with an existing key is not added.
    EXPECT_TRUE(idx->insert(idx->keyOf(t.record(1)), 5000, err));
    // The insert above returns true although it adds nothing: a duplicate in a unique index is not
    // an error. Record 5000 lies outside the 2000 rows, so it would stand out if it had been
    // added.
    EXPECT_EQ(idx->keyCount(err), expected.size());
    idx.reset();
    auto again = Index::open(path, t.fields, CodePage::Ansi1252, err);
    ASSERT_TRUE(again);
    // The unique flag is not passed to open, so it has to be kept in the file.
    EXPECT_TRUE(again->unique());
    EXPECT_EQ(walk(*again), expected);
}

TEST_P(IndexFormats, ForConditionSelectsRecords)
{
    TempDir dir;
    MemTable t = makeTable(1500, 9);
    Error err;
    IndexOptions o;
    o.keyExpr = "NAME";
    o.forExpr = "AKTIV .AND. BETRAG > 0";
    const std::string path = (dir.str() + "/" + "f") + ext(GetParam());
    auto idx = Index::create(path, GetParam(), o, t.fields, CodePage::Ansi1252, t, nullptr, err);
    ASSERT_TRUE(idx) << err.message;
    // The full name order is filtered by the same condition on the row values. Filtering keeps the
    // order, so no second sort is needed.
    std::vector<uint32_t> expected;
    for (uint32_t r : expectedOrder(t, Sort::Name, false))
        if (t.rows[r - 1][3].log && t.rows[r - 1][1].num > 0)
            expected.push_back(r);
    EXPECT_EQ(walk(*idx), expected);
    // accepts answers the FOR condition for a single record; here it must agree with the row
    // values for selected and rejected records alike.
    for (uint32_t r = 1; r <= 20; ++r)
        EXPECT_EQ(idx->accepts(t.record(r)), t.rows[r - 1][3].log && t.rows[r - 1][1].num > 0);
    idx.reset();
    auto again = Index::open(path, t.fields, CodePage::Ansi1252, err);
    ASSERT_TRUE(again) << err.message;
    EXPECT_EQ(again->forExpression(), "AKTIV .AND. BETRAG > 0");
    EXPECT_EQ(walk(*again), expected);
}

TEST_P(IndexFormats, BuildErrorsAndCancel)
{
    TempDir dir;
    MemTable t = makeTable(300, 1);
    const std::string path = (dir.str() + "/" + "c") + ext(GetParam());
    Error err;
    IndexOptions o;
    o.keyExpr = "NAME";
    // The callback returns false from 100 on, so the build of 300 records stops part of the way.
    // It must end without an index object, with Cancelled as the code, and with no half-written
    // file at the path.
    auto idx = Index::create(
        path, GetParam(), o, t.fields, CodePage::Ansi1252, t, [](uint32_t r) { return r < 100; },
        err);
    EXPECT_FALSE(idx);
    EXPECT_EQ(err.code, ErrorCode::Cancelled);
    EXPECT_FALSE(std::filesystem::exists(path));
    // The operator lacks its right-hand side, so the expression fails to parse. Further down
    // BETRAG parses well as a FOR condition but is a number where a logical value is needed, which
    // is a type error.
    o.keyExpr = "NAME +";
    EXPECT_FALSE(Index::create(path, GetParam(), o, t.fields, CodePage::Ansi1252, t, nullptr, err));
    EXPECT_EQ(err.code, ErrorCode::Syntax);
    o.keyExpr = "NAME";
    o.forExpr = "BETRAG";
    EXPECT_FALSE(Index::create(path, GetParam(), o, t.fields, CodePage::Ansi1252, t, nullptr, err));
    EXPECT_EQ(err.code, ErrorCode::TypeMismatch);
    // An index whose key names a field the table lacks does not open against that table.
    o.forExpr.clear();
    // Builds a valid index for the checks that follow. The returned object is a temporary and
    // closes the file at the end of the statement.
    ASSERT_TRUE(Index::create(path, GetParam(), o, t.fields, CodePage::Ansi1252, t, nullptr, err));
    // The last argument opens the index read-only: insert and remove must fail, while first and
    // walk still work.
    auto readOnly = Index::open(path, t.fields, CodePage::Ansi1252, err, {}, true);
    ASSERT_TRUE(readOnly) << err.message;
    EXPECT_FALSE(readOnly->insert(readOnly->keyOf(t.record(1)), 1, err));
    EXPECT_EQ(err.code, ErrorCode::AccessDenied);
    EXPECT_FALSE(readOnly->remove(readOnly->keyOf(t.record(1)), 1, err));
    EXPECT_EQ(readOnly->first(err), walk(*readOnly).front());
    readOnly.reset();
    // The stored key is NAME. A field list with only VORNAME cannot supply it, so open fails
    // instead of giving an index without usable keys.
    const std::vector<FieldInfo> other{{"VORNAME", 'C', 10, 0}};
    EXPECT_FALSE(Index::open(path, other, CodePage::Ansi1252, err));
    EXPECT_EQ(err.code, ErrorCode::NoSuchField);
    EXPECT_FALSE(Index::open((dir.str() + "/" + "fehlt") + ext(GetParam()), t.fields,
                             CodePage::Ansi1252, err));
    EXPECT_EQ(err.code, ErrorCode::FileNotFound);
}

TEST_P(IndexFormats, EmptyTableGivesAnEmptyIndexThatGrows)
{
    TempDir dir;
    MemTable t;
    t.fields = fields();
    Error err;
    IndexOptions o;
    o.keyExpr = "DTOS(DATUM)+ORT";
    const std::string path = (dir.str() + "/" + "e") + ext(GetParam());
    auto idx = Index::create(path, GetParam(), o, t.fields, CodePage::Ansi1252, t, nullptr, err);
    ASSERT_TRUE(idx) << err.message;
    // DTOS gives 8 characters and ORT has 6, so the key length is 14. It is known from the field
    // list even though there are no records.
    EXPECT_EQ(idx->keyLength(), 14);
    EXPECT_EQ(idx->first(err), 0u);
    EXPECT_EQ(idx->last(err), 0u);
    // With no keys at all, even a soft seek has nothing to stand on: it returns 0 and leaves the
    // index at eof.
    EXPECT_EQ(idx->seek("2", true, err), 0u);
    EXPECT_TRUE(idx->eof());
    // keyOf needs only a record with the same fields, so rows of another table can feed the index.
    // It starts with no keys, so all page splits up to 800 keys come from insert and not from the
    // bulk build.
    MemTable full = makeTable(800, 4);
    for (uint32_t r = 1; r <= 800; ++r)
        ASSERT_TRUE(idx->insert(idx->keyOf(full.record(r)), r, err));
    EXPECT_EQ(idx->keyCount(err), 800u);
    EXPECT_TRUE(idx->check(err)) << err.message;
}

// Runs the suite once for each format. GoogleTest expands it when the program starts, so the
// TEST_P further down is included too.
INSTANTIATE_TEST_SUITE_P(Both, IndexFormats, ::testing::Values(IndexFormat::CDX, IndexFormat::NTX),
                         [](const auto& info) {
                             // Gives the test names a readable ending, CDX or NTX, in place of a
                             // running number.
                             return info.param == IndexFormat::CDX ? "CDX" : "NTX";
                         });

} // namespace

namespace
{

// Two opens of one file stand for two workstations: each takes its turn (as under the table's
// lock), drops its cache first and flushes at the end; both always see all keys.
TEST_P(IndexFormats, TwoOpensTakingTurnsSeeEachOthersChanges)
{
    TempDir dir;
    MemTable t = makeTable(4000, 21);
    MemTable none;
    none.fields = t.fields;
    const std::string path = dir.str() + "/shared" + ext(GetParam());
    Error err;
    IndexOptions o;
    o.keyExpr = "UPPER(NAME)";
    // Creates the file without keys and closes it at once, so both later opens start from the same
    // empty index.
    ASSERT_TRUE(
        Index::create(path, GetParam(), o, t.fields, CodePage::Ansi1252, none, nullptr, err));
    auto a = Index::open(path, t.fields, CodePage::Ansi1252, err);
    auto b = Index::open(path, t.fields, CodePage::Ansi1252, err);
    ASSERT_TRUE(a && b) << err.message;
    std::multiset<std::pair<std::string, uint32_t>> model;
    std::mt19937 rng(4);
    uint32_t next = 1;
    for (int turn = 0; turn < 40; ++turn) {
        // Even turns work through a, odd turns through b.
        Index& me = turn % 2 ? *b : *a;
        // The other object has flushed since this one last read. Changing pages from the old cache
        // would overwrite its keys.
        me.invalidateCache();
        // Each turn adds a batch and removes a few keys the other one wrote.
        for (int k = 0; k < 100 && next <= 4000; ++k, ++next) {
            const std::string key = me.keyOf(t.record(next));
            ASSERT_TRUE(me.insert(key, next, err)) << err.message;
            model.insert({key, next});
        }
        for (int k = 0; k < 30 && !model.empty(); ++k) {
            auto it = model.begin();
            std::advance(it, long(rng() % model.size()));
            ASSERT_TRUE(me.remove(it->first, it->second, err))
                << "turn " << turn << " " << err.message;
            // Erased only after the removal, since it still supplies the key and record number for
            // that call and for the next look at the model.
            model.erase(it);
        }
        // The flush has to come before the other object looks, because it sees only what is in the
        // file. It also drops its own cache first, or it would count old pages.
        ASSERT_TRUE(me.flush(err)) << err.message;
        Index& other = turn % 2 ? *a : *b;
        other.invalidateCache();
        EXPECT_EQ(other.keyCount(err), model.size()) << "turn " << turn;
    }
    a->invalidateCache();
    EXPECT_TRUE(a->check(err)) << err.message;
    std::vector<uint32_t> want;
    // The model sorts by key and then by record number, so its record numbers are already in the
    // order the walk must give.
    for (const auto& m : model)
        want.push_back(m.second);
    EXPECT_EQ(walk(*a), want);
}

} // namespace
