// The pack that brings a link field along: a numeric field whose value names a record of the
// same table by its number follows the renumbering in the same swap (0 where the named record is
// packed out), read back with python3-dbfread; a pack that fails leaves the links as they were.
#include "table_test_util.h"

#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace xbase;
using namespace table_test;

namespace
{

class PackLinks : public ::testing::Test
{
  protected:
    testsupport::TempDir dir;
    std::string path;
    Error err;

    // Records R1..R7 with the links `links` (R<i> names record links[i-1]); those in `weg` are
    // marked as deleted.
    void SetUp() override
    {
        path = dir.file("LINKS.DBF").toStdString();
        ASSERT_TRUE(Table::create(path, {{"NAME", 'C', 10, 0}, {"LINK", 'N', 6, 0}},
                                  TableFormat::FoxPro2, CodePage::Ansi1252, err))
            << err.message;
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        // R4 names R1 across deleted R2; R5 names the deleted R2; R6 names R4; R7 names a record
        // past the end; R3 names itself nothing.
        const int links[] = {0, 0, 0, 1, 2, 4, 99};
        for (int i = 1; i <= 7; ++i) {
            ASSERT_TRUE(t.appendBlank(err));
            ASSERT_TRUE(t.putString("NAME", std::string("R").append(std::to_string(i)), err));
            ASSERT_TRUE(t.putDouble("LINK", links[i - 1], err));
        }
        for (const uint32_t weg : {2u, 3u}) {
            ASSERT_TRUE(t.go(weg, &err));
            ASSERT_TRUE(t.deleteRecord(err));
        }
        ASSERT_TRUE(t.close(&err)) << err.message;
    }

    // "NAME>named NAME" per record with a link (named "-" when it names no record), by dbfread.
    QStringList gelesen()
    {
        int code = 0;
        const QByteArray out = runCapture(
            testsupport::systemPython(),
            {scriptPath("dbf_read.py"), "dbfread", QString::fromStdString(path), "cp1252"}, code);
        EXPECT_EQ(code, 0);
        const QJsonArray r = QJsonDocument::fromJson(out).object().value("records").toArray();
        QStringList names, links;
        for (const QJsonValue& v : r)
            names << v.toObject()["values"].toObject()["NAME"].toString();
        for (qsizetype i = 0; i < r.size(); ++i) {
            const int l = int(r[i].toObject()["values"].toObject()["LINK"].toDouble());
            if (l != 0)
                links << names[i] + ">" + (l <= names.size() ? names[l - 1] : QString::number(l));
        }
        return links;
    }
};

// Each kept record's link names the same record as before, by its new number; a link to a
// record packed out is 0; one that named no record is left as it is.
TEST_F(PackLinks, EachLinkNamesTheSameRecordAfterThePack)
{
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    ASSERT_TRUE(t.pack(err, "LINK")) << err.message;
    EXPECT_EQ(t.recordCount(), 5u);
    ASSERT_TRUE(t.close(&err));
    EXPECT_EQ(gelesen(), QStringList({"R4>R1", "R6>R4", "R7>99"}));
}

// A link field that is missing or not numeric refuses the pack before anything changes; a pack
// cut off while it writes leaves the table, links and deletion marks as they were.
TEST_F(PackLinks, APackThatCannotOrDoesNotFinishChangesNoLink)
{
    const QByteArray vorher = fileBytes(QString::fromStdString(path));
    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    EXPECT_FALSE(t.pack(err, "FEHLT"));
    EXPECT_EQ(err.code, ErrorCode::NoSuchField);
    EXPECT_FALSE(t.pack(err, "NAME"));
    EXPECT_EQ(err.code, ErrorCode::TypeMismatch);
    {
        ScopedFaultHook h([](std::string_view s) { return s == "pack.write"; });
        EXPECT_FALSE(t.pack(err, "LINK"));
    }
    EXPECT_EQ(t.recordCount(), 7u);
    ASSERT_TRUE(t.close(&err)) << err.message;
    EXPECT_EQ(fileBytes(QString::fromStdString(path)), vorher);
}

} // namespace
