// An append from another table changes no value on its way in: a number rounded to the field's
// decimals or too wide for it, a text that is not a number the field holds exactly, a text or
// note cut to the field's width refuses the whole append before its first record, naming the
// record and the field; blanks cut from the end of a text change nothing. Asked to take changed
// values (the reorganisation, after the user agreed), it lists them first and takes them so.
#include "table_test_util.h"

#include "platform/xbase/table.h"
#include "support/case_name.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace xbase;
using namespace table_test;

namespace
{

const std::string kLongName = "Maximiliane-Josephine Freifrau von Hohenfels-Lichtenberg";
const std::string kLongNote(3000, 'x');

struct Case {
    const char* label;
    FieldInfo from, to;              // the source's field and the target's, both named WERT
    std::vector<std::string> values; // one source record each; "" leaves the field blank
    uint32_t refusedAt;              // the record whose value would change; 0: all taken
    std::string taken;               // the target's last value, trimmed (when all are taken)
    std::string changedTo;           // what the field would hold (when refused), as listed
};

FieldInfo field(char type, int length, int decimals = 0)
{
    return {"WERT", type, length, decimals};
}

const Case kCases[] = {
    {"a number rounded to fewer decimals", field('N', 5, 2), field('N', 3), {"12.50"}, 1, {}, "13"},
    {"a small number rounded to nothing", field('N', 5, 2), field('N', 3), {"0.01"}, 1, {}, "0"},
    {"a whole number into fewer decimals", field('N', 5, 2), field('N', 3), {"12.00"}, 0, "12", {}},
    {"a number of the other tool's record link",
     field('N', 8, 2),
     field('N', 8),
     {"2.50"},
     1,
     {},
     "3"},
    {"a number too wide in record 3 of 5",
     field('N', 10, 2),
     field('N', 6, 2),
     {"1.00", "2.00", "1234567.89", "4.00", "5.00"},
     3,
     {},
     ""},
    {"a text 7.6 into a whole number", field('C', 10), field('N', 3), {"7.6"}, 1, {}, "8"},
    {"a text 1.234 into a whole number", field('C', 10), field('N', 5), {"1.234"}, 1, {}, "1"},
    {"a text 7.60 into two decimals", field('C', 10), field('N', 5, 2), {"7.60"}, 0, "7.60", {}},
    {"a long text into a narrower text",
     field('C', 60),
     field('C', 40),
     {kLongName},
     1,
     {},
     kLongName.substr(0, 40)},
    {"a short text with blanks behind it",
     field('C', 60),
     field('C', 40),
     {"Kurz, Anna" + std::string(45, ' ')},
     0,
     "Kurz, Anna",
     {}},
    {"a note into a note", field('M', 10), field('M', 10), {kLongNote}, 0, kLongNote, {}},
    {"a note into a narrower text",
     field('M', 10),
     field('C', 40),
     {kLongName},
     1,
     {},
     kLongName.substr(0, 40)},
};

class TableAppendValues : public ::testing::TestWithParam<Case>
{
  protected:
    void SetUp() override
    {
        const Case& c = GetParam();
        target = dir.file("ZIEL.DBF").toStdString();
        source = dir.file("QUELLE.DBF").toStdString();
        const FieldInfo name{"NAME", 'C', 20, 0};
        ASSERT_TRUE(
            Table::create(target, {name, c.to}, TableFormat::FoxPro2, CodePage::Ansi1252, err))
            << err.message;
        {
            Table t;
            ASSERT_TRUE(t.open(target, ShareMode::Exclusive, false, err)) << err.message;
            ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", "Vorher", err) && t.close(&err))
                << err.message;
        }
        ASSERT_TRUE(
            Table::create(source, {name, c.from}, TableFormat::FoxPro2, CodePage::Ansi1252, err))
            << err.message;
        Table s;
        ASSERT_TRUE(s.open(source, ShareMode::Exclusive, false, err)) << err.message;
        for (const std::string& v : c.values) {
            ASSERT_TRUE(s.appendBlank(err) && s.putString("NAME", "Neu", err)) << err.message;
            if (!v.empty()) {
                ASSERT_TRUE(s.putString("WERT", v, err)) << err.message;
            }
        }
        ASSERT_TRUE(s.close(&err)) << err.message;
    }

    // Appends the source to the target (shared, as the imports do; `takeChanged` as the
    // reorganisation asks after the user agreed); whether it went through, with the target's
    // record count and last value afterwards.
    bool append(bool takeChanged, uint32_t& count, std::string& value)
    {
        Table t, s;
        EXPECT_TRUE(t.open(target, ShareMode::Shared, false, err)) << err.message;
        EXPECT_TRUE(s.open(source, ShareMode::Shared, true, err)) << err.message;
        const bool ok = t.appendFrom(s, err, {}, takeChanged);
        Error e;
        EXPECT_TRUE(t.unlockAll(&e) && t.close(&e)) << e.message;
        Table r;
        EXPECT_TRUE(r.open(target, ShareMode::Shared, true, e)) << e.message;
        count = r.recordCount();
        if (count > 1 && r.go(count, &e)) {
            if (GetParam().to.type == 'M')
                EXPECT_TRUE(r.getMemo(r.fieldIndex("WERT"), value, e)) << e.message;
            else
                value = trimmed(r.rawField(r.fieldIndex("WERT")));
        }
        return ok;
    }

    static std::string trimmed(std::string s)
    {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        while (!s.empty() && s.front() == ' ')
            s.erase(0, 1);
        return s;
    }

    testsupport::TempDir dir;
    std::string target, source;
    Error err;
};

TEST_P(TableAppendValues, NoValueChangesOnItsWayIn)
{
    const Case& c = GetParam();
    uint32_t count = 0;
    std::string value;
    const bool ok = append(false, count, value);
    if (c.refusedAt == 0) {
        ASSERT_TRUE(ok) << err.message;
        ASSERT_EQ(count, 1 + c.values.size());
        EXPECT_EQ(value, c.taken);
        return;
    }
    EXPECT_FALSE(ok) << "the append reported done, the field holds \"" << value.substr(0, 60)
                     << "\"";
    EXPECT_EQ(err.code, ErrorCode::ValueTooLong) << err.message;
    EXPECT_NE(err.message.find("Satz " + std::to_string(c.refusedAt) + ", Feld WERT"),
              std::string::npos)
        << err.message;
    EXPECT_EQ(count, 1u) << "a refused append appended records";
}

// The values an append would change are listed, each with its record and what the field would
// hold; asked to take them, the append takes them so.
TEST_P(TableAppendValues, ChangesAreListedAndTakenOnlyWhenAsked)
{
    const Case& c = GetParam();
    std::vector<Table::ValueChange> changes;
    {
        Table t, s;
        ASSERT_TRUE(t.open(target, ShareMode::Shared, true, err)) << err.message;
        ASSERT_TRUE(s.open(source, ShareMode::Shared, true, err)) << err.message;
        ASSERT_TRUE(t.changedValues(s, changes, err, 100)) << err.message;
    }
    if (c.refusedAt == 0) {
        EXPECT_TRUE(changes.empty()) << changes.front().from;
        return;
    }
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.front().recno, c.refusedAt);
    EXPECT_EQ(changes.front().field, "WERT");
    EXPECT_EQ(changes.front().to, c.changedTo);
    if (c.changedTo.empty())
        return; // a value the field cannot hold at all is never taken
    uint32_t count = 0;
    std::string value;
    ASSERT_TRUE(append(true, count, value)) << err.message;
    EXPECT_EQ(count, 1 + c.values.size());
    EXPECT_EQ(value, c.changedTo);
}

INSTANTIATE_TEST_SUITE_P(Pairs, TableAppendValues, ::testing::ValuesIn(kCases),
                         testsupport::ByLabel{});

} // namespace
