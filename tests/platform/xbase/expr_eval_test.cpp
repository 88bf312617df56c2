// Expression compiler and evaluator: operators, precedence, every function, the two text
// comparisons, code-page case mapping and the messages of faulty expressions.
#include "platform/system/codepage.h"
#include "platform/xbase/expr.h"
#include "table_test_util.h"
#include "test_records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

using namespace xbase;
using xbase_test::MemRecord;
using xbase_test::padded;

namespace
{

// The order is fixed: testRecord lists its values by position against it, and
// RunTimeErrorsAreReportedNotThrown cuts it after the second field. The widths count too, since
// ResultTypeAndKeyWidth derives its expected lengths from them. A new field belongs at the end,
// with its value added at the same place in testRecord.
std::vector<FieldInfo> testFields()
{
    return {{"NAME", 'C', 20, 0}, {"VORNAME", 'C', 10, 0}, {"JAHR", 'C', 6, 0},
            {"PNR", 'C', 5, 0},   {"BETRAG", 'N', 8, 2},   {"GEBDAT", 'D', 8, 0},
            {"AKTIV", 'L', 1, 0}, {"LEER", 'C', 4, 0},     {"ANZAHL", 'N', 5, 0},
            {"NODATE", 'D', 8, 0}};
}

// The record keeps a pointer to the caller's list, so `fields` must outlive it: the tests hold the
// list in a local declared before the record. The name is set again in CP1252, where "Müller" is 6
// bytes and 14 blanks fill the 20 of the field; in UTF-8 the ü would take two bytes and move every
// later position, such as the 3 expected of AT('ll',NAME).
MemRecord testRecord(const std::vector<FieldInfo>& fields)
{
    MemRecord r;
    r.fields = &fields;
    r.values = {padded("Müller", 20),        padded("Hans", 10),
                Value::character("2024SO"),  Value::character("00042"),
                Value::numeric(-12.5, 8, 2), Value::dateValue(julianFromYmd(1990, 3, 7)),
                Value::logical(true),        padded("", 4),
                Value::numeric(7, 5, 0),     Value::dateValue(0)};
    // Texts of the record are CP1252 bytes, as the table hands them over.
    r.values[0].str = sys::fromUtf8("Müller", CodePage::Ansi1252) + std::string(14, ' ');
    // The number the RECNO() case expects.
    r.no = 17;
    return r;
}

// Result shown as type letter and value, so that one column of expected texts covers all types.
std::string show(const Value& v)
{
    // Ample for the one use below: ten significant digits with sign, point and exponent stay under
    // 20 characters.
    char buf[64];
    switch (v.type) {
    case Type::Character:
        // The bytes of the value are turned back into UTF-8, so that they compare with the
        // literals of this source.
        return "C:" + sys::toUtf8(v.str, CodePage::Ansi1252);
    case Type::Numeric:
        // Ten significant digits hide the last-bit noise of binary fractions, so a case can name a
        // plain decimal. A difference beyond the tenth digit goes unnoticed here.
        std::snprintf(buf, sizeof buf, "N:%.10g", v.num);
        return buf;
    case Type::Date:
        // An empty date comes out as eight blanks, which is why its cases expect "D:" and blanks
        // rather than an empty text.
        return "D:" + dtos(v.date);
    case Type::Logical:
        return v.log ? "L:T" : "L:F";
    }
    // A type none of the cases above handles; no expected text begins this way, so such a result
    // fails its case.
    return "?";
}

struct Case {
    const char* expr;
    const char* expected;
};

// Some results differ from what a C programmer expects. Powers group from the right: 2^3^2 is 2^9
// = 512, and the sign comes after the power, so -2^2 is -4. The remainder takes the sign of the
// divisor: -7%3 is 2. Text minus moves the trailing blanks of the left side to the end: 'ab
// '-'cd' gives "abcd  ". STR() rounds halves away from zero, -2.5 to -3, and fills the width with
// asterisks when the number does not fit. A two-digit year falls in the 1900s.
const Case kCases[] = {
    // literals and fields
    {"'abc'", "C:abc"},
    {"[x y]", "C:x y"},
    {"\"q'q\"", "C:q'q"},
    {"12.50", "N:12.5"},
    {".T.", "L:T"},
    {".f.", "L:F"},
    {"{^2024-02-29}", "D:20240229"},
    {"{01.03.2024}", "D:20240301"},
    {"{}", "D:        "},
    {"{01.03.24}", "D:19240301"},
    {".Y.", "L:T"},
    {".n.", "L:F"},
    {".5+1", "N:1.5"},
    {"name", "C:Müller              "},
    {"Jahr+Pnr", "C:2024SO00042"},
    {"BETRAG", "N:-12.5"},
    {"gebdat", "D:19900307"},
    {"AKTIV", "L:T"},
    {"alias->PNR", "C:00042"},
    // arithmetic and precedence
    {"1+2*3", "N:7"},
    {"(1+2)*3", "N:9"},
    {"2^3^2", "N:512"},
    {"2**3", "N:8"},
    {"-2^2", "N:-4"},
    {"10/4", "N:2.5"},
    {"7%3", "N:1"},
    {"-7%3", "N:2"},
    {"--3", "N:3"},
    {"+3", "N:3"},
    {"2*3**2", "N:18"},
    {"ANZAHL-1", "N:6"},
    {"ANZAHL - -1", "N:8"},
    {"BETRAG*2+ANZAHL", "N:-18"},
    // text + and -
    {"'ab  '+'cd'", "C:ab  cd"},
    {"'ab  '-'cd'", "C:abcd  "},
    {"VORNAME-'!'", "C:Hans!      "},
    // dates
    {"GEBDAT+1", "D:19900308"},
    {"1+GEBDAT", "D:19900308"},
    {"GEBDAT-7", "D:19900228"},
    {"{^9999-12-30}+1", "D:99991231"},
    {"NODATE+99999999999999999999", "D:        "},
    {"{^2024-03-01}-{^2024-02-01}", "N:29"},
    {"NODATE+5", "D:        "},
    // comparisons: = begins with, == exact, empty right side equals everything
    {"'ABC'='AB'", "L:T"},
    {"'AB'='ABC'", "L:F"},
    {"'ABC'=''", "L:T"},
    {"'ABC'=='AB'", "L:F"},
    {"'AB '=='AB'", "L:F"},
    {"'AB'=='AB'", "L:T"},
    {"'AB '='AB'", "L:T"},
    {"'ABC'<>'AB'", "L:F"},
    {"'ABC'#'ABD'", "L:T"},
    {"'ABC'!='ABC'", "L:F"},
    {"'A'<'B'", "L:T"},
    {"'B'<='A'", "L:F"},
    {"'b'>'B'", "L:T"},
    {"NAME='Mü'", "L:T"},
    {"NAME='Mu'", "L:F"},
    {"1=1.0", "L:T"},
    {"2>=3", "L:F"},
    {"2=<3", "L:T"},
    {"2=>3", "L:F"},
    {"GEBDAT<{^1990-03-08}", "L:T"},
    {".T.=.T.", "L:T"},
    {"'ll' $ NAME", "L:T"},
    {"'xx' $ NAME", "L:F"},
    // logic and precedence of .NOT. / .AND. / .OR.
    {".T. .OR. .F. .AND. .F.", "L:T"},
    {"(.T. .OR. .F.) .AND. .F.", "L:F"},
    {".NOT. .T. .OR. .T.", "L:T"},
    {"!AKTIV", "L:F"},
    {"!(1>2)", "L:T"},
    {"1<2 .AND. 'a'='a'", "L:T"},
    {"1 = 1.AND.2 = 2", "L:T"},
    // functions
    {"UPPER(NAME)", "C:MÜLLER              "},
    {"lower('ÄÖÜ x')", "C:äöü x"},
    {"TRIM(VORNAME)+'.'", "C:Hans."},
    {"RTRIM('  a  ')", "C:  a"},
    {"LTRIM('  a  ')", "C:a  "},
    {"ALLTRIM('  a  ')", "C:a"},
    {"PADR('ab',4)", "C:ab  "},
    {"PADL('ab',4,'0')", "C:00ab"},
    {"PADR('abcdef',3)", "C:abc"},
    {"PADL('abcdef',3)", "C:def"},
    {"PADC('ab',6,'*')", "C:**ab**"},
    {"PADL(ANZAHL,3,'0')", "C:007"},
    {"SUBSTR('abcdef',2,3)", "C:bcd"},
    {"SUBSTR('abcdef',4)", "C:def"},
    {"SUBSTR('abc',5,2)", "C:"},
    {"SUBSTR('abc',0,2)", "C:ab"},
    {"SUBS(JAHR,5,2)", "C:SO"},
    {"SUBSTR('abcdef',-2)", "C:ef"},
    {"ALLT('  a ')", "C:a"},
    {"LEFT('abc',2)", "C:ab"},
    {"RIGHT('abc',2)", "C:bc"},
    {"RIGHT('abc',9)", "C:abc"},
    {"LEFT('abc',-1)", "C:"},
    {"STR(42)", "C:        42"},
    {"STR(3.14159,6,2)", "C:  3.14"},
    {"STR(2.675,5,2)", "C: 2.68"},
    {"STR(-2.5,4)", "C:  -3"},
    {"STR(123456,3)", "C:***"},
    {"STR(BETRAG)", "C:  -12.50"},
    {"STR(ANZAHL,3)", "C:  7"},
    {"VAL('  12.5xyz')", "N:12.5"},
    {"VAL('-3')", "N:-3"},
    {"VAL('1,5')", "N:1"},
    {"VAL('abc')", "N:0"},
    {"DTOS(GEBDAT)", "C:19900307"},
    {"DTOS(NODATE)", "C:        "},
    {"DTOC(GEBDAT)", "C:07.03.1990"},
    {"DTOC(NODATE)", "C:  .  .    "},
    {"CTOD('31.12.2023')", "D:20231231"},
    {"CTOD('31.02.2023')", "D:        "},
    {"CTOD('')", "D:        "},
    {"EMPTY(LEER)", "L:T"},
    {"EMPTY(NAME)", "L:F"},
    {"EMPTY(0)", "L:T"},
    {"EMPTY(NODATE)", "L:T"},
    {"EMPTY(.F.)", "L:T"},
    {"DELETED()", "L:F"},
    {"RECNO()", "N:17"},
    {"LEN(NAME)", "N:20"},
    {"LEN(TRIM(NAME))", "N:6"},
    {"AT('ll',NAME)", "N:3"},
    {"AT('x','abc')", "N:0"},
    {"IIF(AKTIV,'ja','nein')", "C:ja"},
    {"IIF(ANZAHL>10,1,2)", "N:2"},
    {"IF(.F.,1,2)", "N:2"},
    {"DTOS(CTOD(DTOC(GEBDAT)))", "C:19900307"},
    {"UPPER(SUBSTR(NAME,1,3))+STR(ANZAHL,2)", "C:MÜL 7"},
};

// Runs each row through compile and evaluate. A row that does not compile ends the test, as there
// is nothing to evaluate; a wrong result is only noted and the next rows still run.
TEST(ExpressionEval, TableOfCases)
{
    const auto fields = testFields();
    const MemRecord rec = testRecord(fields);
    for (const Case& c : kCases) {
        Error err;
        auto e = Expression::compile(c.expr, fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(e) << c.expr << ": " << err.message;
        // An error object apart from the compiler's, so that what it holds afterwards can only
        // come from the evaluation. Even a right-looking value fails the row if an error was set
        // with it.
        Error run;
        EXPECT_EQ(show(e->evaluate(rec, &run)), c.expected) << c.expr;
        EXPECT_FALSE(run) << c.expr << ": " << run.message;
    }
}

TEST(ExpressionEval, ExactCompareSwitchAffectsPlainEqualsOnly)
{
    const auto fields = testFields();
    const MemRecord rec = testRecord(fields);
    // With the switch on, 'ABC'='AB' no longer holds, yet 'AB '='AB' still does: trailing blanks
    // do not count, unlike with ==, where the same pair is unequal in kCases. <> goes along as the
    // opposite of =, so 'ABC'<>'AB' turns from false to true.
    const struct {
        const char* expr;
        bool loose;
        bool exact;
    } cases[] = {
        {"'ABC'='AB'", true, false},   {"'AB '='AB'", true, true},   {"'ABC'=''", true, false},
        {"'ABC'=='AB'", false, false}, {"'ABC'<>'AB'", false, true}, {"JAHR='2024'", true, false},
    };
    for (const auto& c : cases) {
        Error err;
        auto e = Expression::compile(c.expr, fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(e) << err.message;
        EXPECT_EQ(e->isTrue(rec), c.loose) << c.expr;
        // The switch works on the expression already compiled. The loose result has to be read
        // before this line, as the loop does not switch back.
        e->setExactCompare(true);
        EXPECT_EQ(e->isTrue(rec), c.exact) << c.expr << " (exact)";
    }
}

TEST(ExpressionEval, UpperAndLowerFollowTheCodePage)
{
    const std::vector<FieldInfo> fields{{"NAME", 'C', 12, 0}};
    // The same letters have different byte values in the ANSI and the OEM pages, so a case mapping
    // tied to one page would fail in another round of this loop.
    for (CodePage cp : {CodePage::Ansi1252, CodePage::Oem850, CodePage::Oem437}) {
        MemRecord rec;
        rec.fields = &fields;
        rec.values = {padded(sys::fromUtf8("Jürgen Öß", cp), 12)};
        Error err;
        auto up = Expression::compile("UPPER(NAME)", fields, cp, err);
        // The literal is UTF-8 in this source while the record holds bytes of `cp`; the two can
        // only match if the compiler brings the literal into the code page. The plain = needs just
        // the beginning, so the text may stop before the ß.
        auto low = Expression::compile("LOWER(name) = 'jürgen ö'", fields, cp, err);
        ASSERT_TRUE(up && low) << err.message;
        // ß has no single-byte capital and stays.
        EXPECT_EQ(up->evaluate(rec).str, padded(sys::fromUtf8("JÜRGEN Öß", cp), 12).str) << int(cp);
        EXPECT_TRUE(low->isTrue(rec)) << int(cp);
    }
}

TEST(ExpressionEval, ResultTypeAndKeyWidth)
{
    const auto fields = testFields();
    // Lengths come from the declared fields alone, with no record in play, and are the widest the
    // result can get. TRIM(NAME) stays at 20 however short the name is, SUBSTR(NAME,15) leaves 20
    // - 15 + 1 = 6, LEFT(NAME,50) cannot exceed the field's 20, and IIF takes the wider branch, 6
    // of JAHR against 5 of PNR.
    const struct {
        const char* expr;
        Type type;
        int len;
    } cases[] = {
        {"JAHR+PNR", Type::Character, 11},
        {"UPPER(NAME)", Type::Character, 20},
        {"TRIM(NAME)", Type::Character, 20},
        {"SUBSTR(NAME,3,4)", Type::Character, 4},
        {"SUBSTR(NAME,15)", Type::Character, 6},
        {"LEFT(NAME,50)", Type::Character, 20},
        {"PADR(VORNAME,30)", Type::Character, 30},
        {"STR(BETRAG,10,2)", Type::Character, 10},
        {"STR(ANZAHL)", Type::Character, 5},
        {"DTOS(GEBDAT)", Type::Character, 8},
        {"DTOC(GEBDAT)", Type::Character, 10},
        {"GEBDAT", Type::Date, 8},
        {"AKTIV", Type::Logical, 1},
        {"BETRAG", Type::Numeric, 8},
        {"IIF(AKTIV,JAHR,PNR)", Type::Character, 6},
        {"NAME-VORNAME", Type::Character, 30},
    };
    for (const auto& c : cases) {
        Error err;
        auto e = Expression::compile(c.expr, fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(e) << c.expr << ": " << err.message;
        EXPECT_EQ(e->resultType(), c.type) << c.expr;
        EXPECT_EQ(e->resultLength(), c.len) << c.expr;
    }
}

TEST(ExpressionEval, FaultyExpressionsGiveGermanMessages)
{
    const auto fields = testFields();
    // Positions start at 1 and count characters, not bytes: in "NAME = 'ä' .UND. .T." the fault is
    // at 12, where counting UTF-8 bytes would give 13. A text that ends too early is reported one
    // past its end, "NAME +" at 7. An unclosed literal is reported at its opening quote, a type
    // conflict of two operands at the operator, and one in a function's arguments at the
    // function's name.
    const struct {
        const char* expr;
        ErrorCode code;
        const char* message;
    } cases[] = {
        {"NAME +", ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"NAME +\" an Position 7"},
        {"(1+2", ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"(1+2\" an Position 5"},
        {"1+2)", ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"1+2)\" an Position 4"},
        {"'offen", ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"'offen\" an Position 1"},
        {"ä = 1", ErrorCode::NoSuchField,
         "Unbekanntes Feld \"ä\" im Ausdruck \"ä = 1\" an Position 1"},
        {"NAME = 'ä' .UND. .T.", ErrorCode::Syntax,
         "Syntaxfehler im Ausdruck \"NAME = 'ä' .UND. .T.\" an Position 12"},
        {"{^2024-13-01}", ErrorCode::Syntax,
         "Syntaxfehler im Ausdruck \"{^2024-13-01}\" an Position 1"},
        {"", ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"\" an Position 1"},
        {"NAMEX", ErrorCode::NoSuchField,
         "Unbekanntes Feld \"NAMEX\" im Ausdruck \"NAMEX\" an Position 1"},
        {"FOO(1)", ErrorCode::Syntax,
         "Unbekannte Funktion \"FOO\" im Ausdruck \"FOO(1)\" an Position 1"},
        {"UPPER(NAME,1)", ErrorCode::Syntax,
         "Falsche Anzahl von Argumenten für UPPER im Ausdruck \"UPPER(NAME,1)\" an Position 1"},
        {"NAME + 1", ErrorCode::TypeMismatch, "Typkonflikt im Ausdruck \"NAME + 1\" an Position 6"},
        {"UPPER(BETRAG)", ErrorCode::TypeMismatch,
         "Typkonflikt im Ausdruck \"UPPER(BETRAG)\" an Position 1"},
        {"IIF(1,2,3)", ErrorCode::TypeMismatch,
         "Typkonflikt im Ausdruck \"IIF(1,2,3)\" an Position 1"},
        {".NOT. NAME", ErrorCode::TypeMismatch,
         "Typkonflikt im Ausdruck \".NOT. NAME\" an Position 1"},
        {"&makro", ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"&makro\" an Position 1"},
        {"NAME[1]", ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"NAME[1]\" an Position 5"},
        {"x->1", ErrorCode::Syntax, "Syntaxfehler im Ausdruck \"x->1\" an Position 4"},
        {"{^2024/02-01}", ErrorCode::Syntax,
         "Syntaxfehler im Ausdruck \"{^2024/02-01}\" an Position 1"},
        {".T. = 1", ErrorCode::TypeMismatch, "Typkonflikt im Ausdruck \".T. = 1\" an Position 5"},
    };
    for (const auto& c : cases) {
        Error err;
        EXPECT_FALSE(Expression::compile(c.expr, fields, CodePage::Ansi1252, err)) << c.expr;
        EXPECT_EQ(err.code, c.code) << c.expr;
        EXPECT_EQ(err.message, c.message);
    }
    // Bounds on the length of the text and on the depth of the tree.
    Error err;
    // 403 characters, far below the limit on length, so only the nesting can be what is refused.
    const std::string deep = std::string(201, '(') + "1" + std::string(201, ')');
    EXPECT_FALSE(Expression::compile(deep, fields, CodePage::Ansi1252, err));
    EXPECT_EQ(err.message, "Ausdruck \"" + deep + "\" ist zu tief verschachtelt");
    // One character over the limit. The message leaves out the text itself, unlike the others.
    EXPECT_FALSE(Expression::compile(std::string(4097, '1'), fields, CodePage::Ansi1252, err));
    EXPECT_EQ(err.message, "Der Ausdruck ist zu lang (mehr als 4096 Zeichen)");
}

TEST(ExpressionEval, RunTimeErrorsAreReportedNotThrown)
{
    const auto fields = testFields();
    const MemRecord rec = testRecord(fields);
    // The record's field list is shorter than the compiled one: the value is guarded.
    const std::vector<FieldInfo> shortFields(fields.begin(), fields.begin() + 2);
    // PNR is the fourth field of the compiled list, while this record has two values. The
    // expression compiles, and only the evaluation can notice that the value is not there.
    MemRecord shortRec;
    shortRec.fields = &shortFields;
    shortRec.values = {rec.values[0], rec.values[1]};
    // All of these compile, as the fault lies in the values. GEBDAT is day 2447958, so taking
    // 3000000 away gives a negative day and adding it passes the end of year 9999. 10^400 is too
    // large for a double and becomes infinite. An empty date is different: kCases expects it to
    // stay empty, without an error, whatever is added.
    const struct {
        const char* expr;
        const MemRecord* rec;
    } cases[] = {
        {"BETRAG/0", &rec},
        {"ANZAHL % (ANZAHL-7)", &rec},
        {"PNR", &shortRec},
        // date arithmetic that leaves the years 1 to 9999
        {"DATE()-99999999999999999999", &rec},
        {"GEBDAT+99999999999999999999", &rec},
        {"99999999999999999999+GEBDAT", &rec},
        {"GEBDAT-3000000", &rec},
        {"GEBDAT+3000000", &rec},
        {"GEBDAT+10^400", &rec},
        {"GEBDAT-(0-10^400)", &rec},
        {"GEBDAT-(-9223372036854775808)", &rec},
    };
    for (const auto& c : cases) {
        Error err;
        auto e = Expression::compile(c.expr, fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(e) << err.message;
        Error run;
        // The returned value is left unchecked; what counts is that the call comes back with the
        // error filled in.
        e->evaluate(*c.rec, &run);
        EXPECT_EQ(run.code, ErrorCode::TypeMismatch) << c.expr;
        EXPECT_FALSE(run.message.empty());
    }
}

TEST(ExpressionEval, DateHelpersRoundTrip)
{
    // 1600 to 2400 spans two full 400-year cycles of the calendar, with century years both leap
    // and common. The step of 37 days keeps it to some 7900 dates while moving through the days of
    // the month.
    for (int32_t jd = julianFromYmd(1600, 1, 1); jd < julianFromYmd(2400, 1, 1); jd += 37) {
        EXPECT_EQ(julianFromDtos(dtos(jd)), jd);
    }
    // A fixed point for the day count: the loop above would also pass if both helpers were off by
    // the same number of days. The two lines after it show that an impossible date gives 0, the
    // value of the empty date.
    EXPECT_EQ(julianFromYmd(2000, 1, 1), 2451545);
    EXPECT_EQ(julianFromYmd(2023, 2, 29), 0);
    EXPECT_EQ(julianFromDtos("2024022x"), 0);
}

} // namespace

// STR() gives the text printf makes of the value rounded the xBase way: the rounding, then
// "%.*f" of the nearest double, padded or turned into asterisks (the engine prints most values
// without printf; they must not differ, neither in the C library's number format nor where it
// has a decimal comma).
namespace
{

// For a width of at least 1 and decimals that fit it (at most len - 2), which STR() makes of
// any other.
std::string strByPrintf(double n, int len, int dec)
{
    // Works on the magnitude in units of the last decimal and puts the sign back afterwards, so
    // halves go away from zero on both sides.
    const double p = std::pow(10.0, dec);
    const double x = std::fabs(n) * p;
    double units = std::floor(x);
    // The margin catches halves that binary fractions miss: 1.005 * 100 is 100.49999999999999,
    // which counts as a half and gives 1.01, where printf alone would print 1.00. Above a million
    // units the margin grows with the value, as the spacing of doubles does.
    if (x - units >= 0.5 - 1e-9 * std::max(1.0, x * 1e-6))
        units += 1.0;
    const double r = std::copysign(units / p, n);
    // Cut off before printing, which also bounds the text: below 1e300 there are at most 300
    // digits before the point, so the buffer has room for sign, point and decimals.
    if (std::fabs(r) >= 1e300)
        return std::string(size_t(len), '*');
    char buf[400];
    // -0.004 with 2 decimals rounds to minus zero, which printf would show as "-0.00"; the
    // comparison is true for it as well and passes a plain 0.0 instead.
    std::snprintf(buf, sizeof buf, "%.*f", dec, r == 0.0 ? 0.0 : r);
    const std::string s = buf;
    return s.size() > size_t(len) ? std::string(size_t(len), '*')
                                  : std::string(size_t(len) - s.size(), ' ') + s;
}

void expectStrTextsOfTheCLibrary()
{
    struct Case {
        double n;
        int len;
        int dec;
    };
    // Picked for the edges: 99999.995 rounds up to "100000.00", nine characters, and so turns into
    // asterisks in a width of 8; -1 does not fit a width of 1 because of its sign.
    const Case cases[] = {
        {0, 10, 0},
        {-0.0, 8, 2},
        {-0.004, 8, 2},
        {0.005, 8, 2},
        {2.675, 8, 2},
        {-2.675, 8, 2},
        {1.005, 6, 2},
        {99999.995, 8, 2},
        {-99999.995, 9, 2},
        {123456789, 5, 0},
        {-1, 1, 0},
        {12.5, 8, 2},
        {1125899906842623, 20, 0},
        {1125899906842624, 20, 0},
        {1e16, 20, 0},
        {1e300, 10, 0},
        {0.1, 20, 15},
        {0.1, 20, 16},
        {3.14159, 10, 4},
        {-3.14159, 4, 2},
        {1e-20, 8, 2},
        {5e-324, 30, 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strNumber(c.n, c.len, c.dec), strByPrintf(c.n, c.len, c.dec))
            << c.n << " " << c.len << "," << c.dec;
    // A fixed start, so that a failure comes back on the next run. It must not be zero: shifts and
    // exclusive-ors would then give nothing but zeros.
    uint64_t state = 88172645463325252ull;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 20000; ++i) {
        const int dec = int(next() % 8);
        const double scale = std::pow(10.0, double(next() % 14));
        const double n = (double(next() % 2000001) - 1000000.0) / 1000.0 * scale /
                         std::pow(10.0, double(next() % 6));
        // Keeps to what strByPrintf asks for: at least 1 without decimals, else room for a digit,
        // the point and the decimals. Up to 15 more characters are added, so both texts that fit
        // and texts that overflow turn up.
        const int len = (dec > 0 ? dec + 2 : 1) + int(next() % 16);
        ASSERT_EQ(strNumber(n, len, dec), strByPrintf(n, len, dec))
            << n << " " << len << "," << dec;
    }
}

} // namespace

TEST(ExpressionEval, StrTextsAreThoseOfTheCLibrary)
{
    expectStrTextsOfTheCLibrary();
}

TEST(ExpressionEval, StrTextsAreThoseOfTheCLibraryInALocaleWithADecimalComma)
{
    // Has to stay in scope until the comparisons are through, as they are meant to run in its
    // locale.
    const table_test::GermanDesktop desktop;
    if (!desktop.made())
        GTEST_SKIP() << "no German locale can be made here (localedef, package locales)";
    // Proves that the C library really prints a comma now; otherwise the run below would only
    // repeat the test before it.
    ASSERT_EQ(strByPrintf(0.5, 4, 1), " 0,5");
    expectStrTextsOfTheCLibrary();
}
