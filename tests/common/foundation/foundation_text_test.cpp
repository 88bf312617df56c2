/*
 * Checks the text helpers, mostly by running tables of inputs and expected results: values and
 * lists to text, text split into parts, names turned and cut, indentation, decoding of quoted
 * values and leading numbers. Each table is walked by one loop that prints the case on a mismatch,
 * so a new case is normally a new row. Two tests depend on more than their arguments: indentation
 * follows a flag in the shared run context, and the notices are collected by a ScopedUi that must
 * exist before the calls.
 */
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace edk;

namespace
{

TEST(TextHelpers, TextFormOfEveryKindOfValue)
{
    // Doubles get a decimal comma and lose a zero fraction, so 2.5 gives "2,5" and 3.0 gives "3".
    // An invalid date keeps the dots of the date form with blanks for the digits, while an empty
    // QVariant is reported as an unknown type.
    const std::pair<QVariant, const char*> cases[] = {
        {QVariant(QStringLiteral(" Text ")), " Text "},
        {QVariant(42), "42"},
        {QVariant(-7LL), "-7"},
        {QVariant(2.5), "2,5"},
        {QVariant(3.0), "3"},
        {QVariant(-0.125), "-0,125"},
        {QVariant(true), "True"},
        {QVariant(false), "False"},
        {QVariant(QDate(2024, 3, 5)), "05.03.2024"},
        {QVariant(QDate()), "  .  .    "},
        {QVariant(), "0 Datentyp unbekannt"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(USUALTYPE2STRING(v), QString::fromUtf8(text)) << text;
    // Only the ending is compared for a list; what stands before it is left open.
    EXPECT_TRUE(USUALTYPE2STRING(QVariantList{1}).endsWith(" Datentyp unbekannt"));
}

TEST(TextHelpers, ArraysAsText)
{
    const QVariantList flat{"a", 1, true};
    const QVariantList table{QVariantList{"a", "b"}, QVariantList{"c", "d"}};
    const QVariantList single{QVariantList{"x"}, QVariantList{"y"}};
    // The first row is two cells wide and the others are written to the same width: the short row
    // gives "c;;" and the element that is no list gives ";;".
    const QVariantList ragged{QVariantList{"a", "b"}, QVariantList{"c"}, "plain"};
    struct Case {
        const char* what;
        QString got;
        QString expected;
    };
    // The helper runs while this table is built, so the loop below only compares. Column numbers
    // count from 1, and 0 writes all columns. With numbering on, a table gets its heading before
    // and after the rows, but a flat list gets just an empty line in front. The explicit QVariant
    // in the quotes case keeps the one row from being taken as the whole list.
    const Case cases[] = {
        {"empty", ARRAY2STRINGX(nullptr, {}), ""},
        {"flat", ARRAY2STRINGX(nullptr, flat), "a\r\n1\r\nTrue\r\n"},
        {"table", ARRAY2STRINGX(nullptr, table), "a;b;\r\nc;d;\r\n"},
        {"column 2", ARRAY2STRINGX(nullptr, table, "\r\n", ";", 2), "b\r\nd\r\n"},
        {"one-element rows", ARRAY2STRINGX(nullptr, single), "x;\r\ny;\r\n"},
        {"numbered", ARRAY2STRINGX(nullptr, table, "\r\n", ";", 0, false, true),
         ";1;2\r\n1;a;b;1\r\n2;c;d;2\r\n;1;2\r\n"},
        {"numbered, other separators: heading keeps ';' and CR LF",
         ARRAY2STRINGX(nullptr, table, "\n", "|", 0, false, true),
         ";1;2\r\n1|a|b|1\n2|c|d|2\n;1;2\r\n"},
        {"quotes, inner quotes kept",
         ARRAY2STRINGX(nullptr, QVariantList{QVariant(QVariantList{"a\"b", 1})}, "\n", ",", 0,
                       true),
         "\"a\"b\",\"1\",\n"},
        {"flat numbered", ARRAY2STRINGX(nullptr, {"a"}, "\n", ";", 0, false, true), "\r\n1;a\n"},
        {"ragged rows", ARRAY2STRINGX(nullptr, ragged), "a;b;\r\nc;;\r\n;;\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(TextHelpers, SplittingTexts)
{
    struct Case {
        const char* text;
        const char* sep;
        bool lf;
        bool drop;
        QStringList expected;
    };
    // Blanks at the end of the whole text are cut, those at the front and before a separator stay.
    // Dropping removes parts made of blanks as well as empty ones, so ";; ;a;;" leaves just "a".
    // Empty text gives one empty part unless dropping is on.
    const Case cases[] = {
        {"", ";", false, false, {""}},
        {"", ";", false, true, {}},
        {"a;b;", ";", false, false, {"a", "b", ""}},
        {"a;b;", ";", false, true, {"a", "b"}},
        {";; ;a;;", ";", false, true, {"a"}},
        {" a ; b   ", ";", false, false, {" a ", " b"}},
        {"a;b\r\nc;d", ";", false, false, {"a", "bc", "d"}}, // lines joined without separator
        {"a\rb\nc", ";", false, false, {"a\rb\nc"}},         // lone CR and LF stay
        {"a\r\nb\r\n", "\r", true, true, {"a", "b"}},        // CR as separator, LF removed
        {"a|b", "", false, false, {"a|b"}},                  // empty separator is ";"
        {"a|b|c", "|x", false, false, {"a", "b", "c"}},      // one character counts
        {"Müller;Straße;Köln", ";", false, false, {"Müller", "Straße", "Köln"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(STRING2ARRAY(QString::fromUtf8(c.text), c.sep, c.lf, c.drop), c.expected)
            << c.text;
}

TEST(TextHelpers, NamesTurnedAndCut)
{
    // The last separator decides where the name is cut, so several first names stay together
    // behind the comma. Without a separator the name comes back as it is.
    const std::tuple<const char*, const char*, const char*> turned[] = {
        {"Hans Müller", " ", "Müller, Hans"},
        {"  Hans Peter Müller  ", " ", "Müller, Hans Peter"},
        {"Müller,Hans", ",", "Hans Müller"},
        {"Müller", " ", "Müller"},
        {"", " ", ""},
    };
    for (const auto& [name, sep, expected] : turned)
        EXPECT_EQ(DREHNAME(QString::fromUtf8(name), sep), QString::fromUtf8(expected)) << name;

    // The columns are the input, r[0] and r[1]. The first word that is kept lands in r[1] and the
    // second in r[0]; "Berlin" as a third is lost. Blanks, commas and hyphens all part words, and
    // "Elektro" and "GmbH" are skipped.
    const std::tuple<const char*, const char*, const char*> cut[] = {
        {"Elektro Meier GmbH", "", "MEIER"},
        {"Meier, Hans-Peter", "HANS", "MEIER"},
        {"Schulz Elektrotechnik Berlin", "ELEKTROTECHNIK", "SCHULZ"}, // whole words only
        {"Elektrowski, Jan", "JAN", "ELEKTROWSKI"},
        {"Meier-Elektro GmbH, Uwe", "UWE", "MEIER"},
        {"GmbH Elektro", "", ""},
        {"", "", ""},
        {"Müller-Lüdenscheidt", "LÜDENSCHEIDT", "MÜLLER"},
        {"Größ, Änne", "ÄNNE", "GRÖß"}, // "ß" has no capital of its own in the tables
    };
    for (const auto& [name, first, second] : cut) {
        const auto r = TRENNNAME(QString::fromUtf8(name));
        EXPECT_EQ(r[0], QString::fromUtf8(first)) << name;
        EXPECT_EQ(r[1], QString::fromUtf8(second)) << name;
    }
}

TEST(TextHelpers, TokensAndBlanks)
{
    // Tokens count from 1, and a number out of range is pulled to the nearest token: 0 gives the
    // first, 3 of two gives the last.
    EXPECT_EQ(TOKEN("a,b,c", 2), "b");
    EXPECT_EQ(TOKEN("a,b,c", 0), "a");
    EXPECT_EQ(TOKEN("a,b", 3), "b");
    EXPECT_EQ(TOKEN("a;b;c", 3, ";"), "c");
    EXPECT_EQ(TOKEN("", 2), "");
    EXPECT_EQ(PROPERB("  a b  "), "a b");
    EXPECT_EQ(PROPERB("\ta\t"), "\ta\t");
}

TEST(TextHelpers, IndentationOnlyAfterTheXmlExportStarted)
{
    // The flag lives in the shared context, so it is set explicitly before each group and switched
    // off again at the end for the tests that follow. The two numbers are multiplied: 2 and 3 give
    // six blanks.
    testsupport::context().XML_EINRUECKUNG = false;
    EXPECT_EQ(CSP(testsupport::context(), 4), "");
    EXPECT_EQ(CSP(testsupport::context(), 4, 3), "");
    testsupport::context().XML_EINRUECKUNG = true;
    EXPECT_EQ(CSP(testsupport::context(), 4), "    ");
    EXPECT_EQ(CSP(testsupport::context(), 2, 3), "      ");
    EXPECT_EQ(CSP(testsupport::context(), 0), "");
    testsupport::context().XML_EINRUECKUNG = false;
}

TEST(TextHelpers, DecodingQuotedValues)
{
    // A single line feed, real or escaped, becomes CR LF, but a real CR LF pair vanishes. In
    // "\a\b\c" the first backslash goes, "a" and the next backslash are passed over, and the third
    // goes again, leaving "a\bc". The literal with the no-break space is split because the hex
    // escape would otherwise take the "b" as another digit.
    const std::pair<const char*, const char*> cases[] = {
        {"  \"Hallo Welt\",  ", "Hallo Welt"},
        {"\"a\\nb\"", "a\r\nb"},
        {"a\\r\\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\r\nb", "ab"},
        {"text\\n\\n", "text"},
        // after a dropped backslash the next two characters are skipped: the second escape stays
        {"\\\"x\\\"", "x\\"},
        {"\\a\\b\\c", "a\\bc"},
        {"C:\\\\Pfad", "C:\\Pfad"},
        {"&lt;b&gt; &amp; &quot;q&quot; &apos;s&apos;&nbsp;x", "<b> & \"q\" 's' x"},
        {"a\xc2\xa0"
         "b",
         "a b"},
        {"\"", "\""},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TEXTDECODE(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(TextHelpers, FixedNotices)
{
    ui::ScopedUi ui;
    DUMMY(testsupport::context(), nullptr);
    DUMMY(testsupport::context(), nullptr, true);
    UNFREI(testsupport::context(), nullptr);
    // Stops here if a box is absent, since the lines below index into the list.
    ASSERT_EQ(ui->boxes.size(), 3u);
    EXPECT_EQ(ui->boxes[0].caption, "Hinweis");
    EXPECT_EQ(ui->boxes[0].text, "Die Methode ist noch noch nicht implementiert !");
    EXPECT_EQ(ui->boxes[1].text, "Die Methode ist noch in der Entwicklung");
    EXPECT_EQ(ui->boxes[2].caption, "Nicht zugelassen");
    EXPECT_TRUE(ui->boxes[2].text.endsWith("\r\nDer Programmteil wurde daher wieder gesperrt."));
}

TEST(TextHelpers, LeadingNumbers)
{
    // Reading stops at the first character that does not fit: a decimal point counts but a comma
    // does not, so "59,5" gives 59. A blank after the sign leaves no number, hence 0.
    const std::pair<const char*, double> cases[] = {
        {"", 0},      {"abc", 0},   {"12x", 12}, {"  7", 7}, {"-5", -5}, {"+3", 3},
        {"1.9", 1.9}, {"59,5", 59}, {".5", 0.5}, {"1.", 1},  {"- 3", 0}, {"100", 100},
    };
    for (const auto& [t, v] : cases)
        EXPECT_DOUBLE_EQ(leadingNumber(t), v) << t;
}

} // namespace
