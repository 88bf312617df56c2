// An append from another table takes a field of another type only as the field can hold the
// value; a value it cannot take refuses the whole append, before any record is appended.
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

struct Case {
    const char* label;
    char type;         // of the source's field
    const char* value; // written into it as text (putString); "" leaves it blank
    const char* field; // the target's field of that name (sampleFields)
    const char* taken; // the target field's bytes afterwards, trimmed; nullptr: refused
};

const Case kCases[] = {
    {"a number written as text", 'C', "90", "BETRAG", "90.00"},
    {"a text that names no number", 'C', "neunzig", "BETRAG", nullptr},
    {"a number too wide for the field", 'C', "123456789", "ANZAHL", nullptr},
    {"a blank text into a number", 'C', "", "BETRAG", ""},
    {"a date into a number", 'D', "20250307", "BETRAG", nullptr},
    {"a date written as text", 'C', "20250307", "GEBDAT", "20250307"},
    {"a text that names no date", 'C', "morgen", "GEBDAT", nullptr},
    {"a number into a date", 'N', "5", "GEBDAT", nullptr},
    {"a logical written as text", 'C', "T", "AKTIV", "T"},
    {"a text that names no logical", 'C', "X", "AKTIV", nullptr},
    {"the number 1 into a logical", 'N', "1", "AKTIV", "T"},
    {"the number 0 into a logical", 'N', "0", "AKTIV", "F"},
    {"another number into a logical", 'N', "2", "AKTIV", nullptr},
    {"a date into a logical", 'D', "20250307", "AKTIV", nullptr},
    {"a blank date into a logical", 'D', "", "AKTIV", ""},
    {"a logical into a number", 'L', "T", "ANZAHL", nullptr},
    {"a number into a text", 'N', "7", "ORT", "7"},
};

class TableAppendFrom : public ::testing::TestWithParam<Case>
{
  protected:
    // A target of the sample's fields with one record, and a source with NAME and the case's
    // field, holding `values` (one record each).
    void make(const Case& c, const std::vector<const char*>& values)
    {
        target = dir.file("ZIEL.DBF").toStdString();
        source = dir.file("QUELLE.DBF").toStdString();
        ASSERT_TRUE(
            Table::create(target, sampleFields(), TableFormat::FoxPro2, CodePage::Ansi1252, err))
            << err.message;
        {
            Table t;
            ASSERT_TRUE(t.open(target, ShareMode::Exclusive, false, err)) << err.message;
            ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", "Vorher", err) && t.close(&err))
                << err.message;
        }
        const int length = c.type == 'C' ? 12 : c.type == 'N' ? 4 : c.type == 'D' ? 8 : 1;
        ASSERT_TRUE(Table::create(source, {{"NAME", 'C', 30, 0}, {c.field, c.type, length, 0}},
                                  TableFormat::FoxPro2, CodePage::Ansi1252, err))
            << err.message;
        Table s;
        ASSERT_TRUE(s.open(source, ShareMode::Exclusive, false, err)) << err.message;
        for (const char* v : values) {
            ASSERT_TRUE(s.appendBlank(err) && s.putString("NAME", "Neu", err)) << err.message;
            if (*v) {
                ASSERT_TRUE(s.putString(c.field, v, err)) << err.message;
            }
        }
        ASSERT_TRUE(s.close(&err)) << err.message;
    }

    // Appends the source to the target (shared, as the program's imports do); whether it went
    // through, with the target's records afterwards.
    bool append(uint32_t& count, std::string& field)
    {
        return appendTable(target, source, GetParam().field, ShareMode::Shared, count, field, err);
    }

    testsupport::TempDir dir;
    std::string target, source;
    Error err;
};

TEST_P(TableAppendFrom, AFieldOfAnotherTypeTakesOnlyWhatItCanHold)
{
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(make(c, {c.value}));
    uint32_t count = 0;
    std::string field;
    const bool ok = append(count, field);
    if (c.taken) {
        ASSERT_TRUE(ok) << err.message;
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(field, c.taken);
        return;
    }
    EXPECT_FALSE(ok) << "the append reported done, the field holds \"" << field << "\"";
    EXPECT_EQ(err.code, ErrorCode::TypeMismatch);
    EXPECT_NE(err.message.find(c.field), std::string::npos) << err.message;
    EXPECT_NE(err.message.find("Satz 1"), std::string::npos) << err.message;
    EXPECT_EQ(count, 1u) << "a refused append appended records";
}

// A value refused in the last record of the source refuses the records before it too.
TEST_P(TableAppendFrom, ARefusedValueAppendsNothingBeforeIt)
{
    const Case& c = GetParam();
    if (c.taken)
        GTEST_SKIP() << "a value the field takes";
    ASSERT_NO_FATAL_FAILURE(make(c, {"", "", c.value}));
    uint32_t count = 0;
    std::string field;
    EXPECT_FALSE(append(count, field));
    EXPECT_NE(err.message.find("Satz 3"), std::string::npos) << err.message;
    EXPECT_EQ(count, 1u) << "a refused append appended records";
}

INSTANTIATE_TEST_SUITE_P(Values, TableAppendFrom, ::testing::ValuesIn(kCases),
                         testsupport::ByLabel{});

} // namespace
