// Number fields, index keys and expressions keep a point before the decimals on a desktop whose
// locale writes a decimal comma, once the program has put the C library's number format back
// (as both programs do right after making their application object, which takes the desktop's
// locale). Checked through the engine and with Debian's python dbfread.
#include "table_test_util.h"

#include "platform/system/number_format.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

using namespace xbase;
using namespace table_test;

namespace
{

std::string printed(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

} // namespace

TEST(NumberFormat, ADesktopsDecimalCommaReachesNoTableKeyOrExpression)
{
    GermanDesktop desktop;
    if (!desktop.made())
        GTEST_SKIP() << "no German locale can be made here (localedef, package locales)";
    // What a program on that desktop would write without the reset.
    ASSERT_EQ(printed(12.5), "12,50");
    sys::useCNumberFormat();
    EXPECT_EQ(printed(12.5), "12.50");
    // Only the number format changes: texts keep the desktop's character handling.
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "de_DE.UTF-8");

    testsupport::TempDir dir;
    const std::string path = dir.str() + "/BETRAG.DBF";
    Error err;
    ASSERT_TRUE(Table::create(path, {{"NAME", 'C', 10, 0}, {"BETRAG", 'N', 8, 2}},
                              TableFormat::FoxPro2, CodePage::Ansi1252, err))
        << err.message;
    struct Key {
        const char* file;
        const char* expression;
        const char* wanted; // the key of the record below
    };
    const Key keys[] = {
        {"/FELD.CDX", "STR(BETRAG,8,2)", "   12.50"},        // a number field's text
        {"/LITERAL.CDX", "STR(BETRAG*1.5,8,2)", "   18.75"}, // a number written in the key
        {"/TEXT.CDX", "STR(VAL(NAME),8,2)", "    2.25"},     // a number read from a text
    };
    {
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
        for (const Key& k : keys) {
            IndexOptions o;
            o.keyExpr = k.expression;
            ASSERT_TRUE(t.createIndex(dir.str() + k.file, IndexFormat::CDX, o, {}, err))
                << err.message;
        }
        ASSERT_TRUE(t.appendRecord(
            [&](Error& e) { return t.putString(0, "2.25", e) && t.putDouble(1, 12.5, e); }, err))
            << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
    const QByteArray bytes = fileBytes(QString::fromStdString(path));
    EXPECT_TRUE(bytes.contains("2.25         12.50")) << bytes.toStdString();

    Table t;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err)) << err.message;
    ASSERT_TRUE(t.go(1, &err)) << err.message;
    EXPECT_EQ(t.getDouble(1), 12.5);
    for (const Key& k : keys) {
        SCOPED_TRACE(k.expression);
        ASSERT_TRUE(t.openIndex(dir.str() + k.file, err)) << err.message;
        ASSERT_TRUE(t.setOrder(t.indexCount(), &err)) << err.message;
        EXPECT_TRUE(t.seek(k.wanted, false, &err)) << err.message;
    }
    ASSERT_TRUE(t.close(&err)) << err.message;

    int code = 0;
    QString errors;
    const QByteArray read =
        runCapture(testsupport::systemPython(),
                   {scriptPath("dbf_read.py"), "dbfread", QString::fromStdString(path), "cp1252"},
                   code, &errors);
    ASSERT_EQ(code, 0) << errors.toStdString();
    EXPECT_TRUE(read.contains("\"BETRAG\": 12.5")) << read.toStdString();
}
