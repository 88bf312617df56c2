// Field names beyond ASCII (MÜNDL_J_N, as the ESCAPE tables have it) are stored in the table's
// code page and found by their UTF-8 name in any letter case, in lookups and in expressions.
#include "table_test_util.h"

#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace xbase;
using namespace table_test;

namespace
{

// Ü is a single byte in both code pages but a different one in each, so the header bytes show
// which page was used. In UTF-8 the letter would take two bytes.
struct NameCase {
    const char* label;
    CodePage cp;
    const char* encoding;
    unsigned char uUmlautCapital; // the byte of "Ü" in the header
};

const NameCase kNameCases[] = {
    {"ANSI_1252", CodePage::Ansi1252, "cp1252", 0xDC},
    {"OEM_850", CodePage::Oem850, "cp850", 0x9A},
};

class TableFieldNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(TableFieldNames, NamesBeyondAsciiAreStoredInTheCodePageAndFound)
{
    const auto& c = GetParam();
    testsupport::TempDir dir;
    const std::string path = dir.file("ESCAPE.DBF").toStdString();
    Error err;
    ASSERT_TRUE(Table::create(path, {{"MÜNDL_J_N", 'C', 1, 0}, {"NAME", 'C', 10, 0}},
                              TableFormat::FoxPro2, c.cp, err))
        << err.message;
    QFile raw(QString::fromStdString(path));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The first field descriptor follows the 32 byte table header, and its name takes 11 bytes: M,
    // one byte for Ü, the seven of NDL_J_N and two NULs. The length 9 has to be given because a
    // QByteArray made from a plain literal ends at the first NUL.
    const QByteArray want = QByteArray("M") + char(c.uUmlautCapital) + QByteArray("NDL_J_N\0\0", 9);
    EXPECT_EQ(raw.readAll().mid(32, 11), want);

    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    EXPECT_EQ(t.fields()[0].name, "MÜNDL_J_N");
    // Neither letter case, Ü against ü included, nor blanks around the name may change the result
    // of the lookup.
    for (const char* name : {"MÜNDL_J_N", "mündl_j_n", " Mündl_J_N "})
        EXPECT_EQ(t.fieldIndex(name), 0) << name;
    // Two records with J and one with N between them: the filter below must leave two, and dbfread
    // must find N at index 1.
    for (const char* value : {"J", "N", "J"}) {
        ASSERT_TRUE(t.appendBlank(err));
        ASSERT_TRUE(t.putString("mündl_j_n", value, err)) << err.message;
    }
    ASSERT_TRUE(t.flush(err));
    ASSERT_TRUE(t.setFilter("MÜNDL_J_N = 'J'", err)) << err.message;
    int shown = 0;
    for (t.goTop(&err); !t.eof(); t.skip(1, &err))
        ++shown;
    EXPECT_EQ(shown, 2);
    // A copy of the structure keeps the name.
    const std::string copy = dir.file("KOPIE.DBF").toStdString();
    ASSERT_TRUE(t.copyStructure(copy, err)) << err.message;
    // Closed before the Python process reads the file, since this handle was opened for exclusive
    // use.
    EXPECT_TRUE(t.close());
    Table k;
    ASSERT_TRUE(k.open(copy, ShareMode::Shared, true, err));
    EXPECT_EQ(k.fieldIndex("MÜNDL_J_N"), 0);

    // Python's dbfread decodes the header with the table's code page.
    QString out;
    ASSERT_EQ(testsupport::runProgram(
                  testsupport::systemPython(),
                  {scriptPath("dbf_read.py"), "dbfread", QString::fromStdString(path), c.encoding},
                  &out),
              0)
        << out.toStdString();
    // The script prints one JSON object: fields is a list of lists with the name first, and a
    // record keeps its contents under values, keyed by field name.
    const QJsonObject doc = QJsonDocument::fromJson(out.toUtf8()).object();
    EXPECT_EQ(doc.value("fields").toArray().at(0).toArray().at(0).toString(),
              QString::fromUtf8("MÜNDL_J_N"));
    EXPECT_EQ(doc.value("records")
                  .toArray()
                  .at(1)
                  .toObject()
                  .value("values")
                  .toObject()
                  .value(QString::fromUtf8("MÜNDL_J_N"))
                  .toString(),
              "N");
}

// Code page 850 has no euro sign, so creation must fail with an error.
TEST(TableFieldNamesRefused, ANameTheCodePageCannotHoldIsRefused)
{
    testsupport::TempDir dir;
    Error err;
    EXPECT_FALSE(Table::create(dir.file("X.DBF").toStdString(), {{"FELD€", 'C', 1, 0}},
                               TableFormat::FoxPro2, CodePage::Oem850, err));
    EXPECT_EQ(err.code, ErrorCode::TypeMismatch);
}

// The label becomes part of the test's name, where googletest accepts letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(CodePages, TableFieldNames, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
