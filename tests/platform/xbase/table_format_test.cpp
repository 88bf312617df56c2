// Code pages, the DBF header parser, field encodings and the memo block parser.
#include "table_test_util.h"

#include "platform/system/codepage.h"
#include "platform/xbase/dbf_format.h"
#include "platform/xbase/memo_file.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string_view>

using namespace xbase;

namespace
{

// The Python codec name selects the reference decoder and also labels failures.
struct CpCase {
    sys::CodePage cp;
    const char* python;
};
const CpCase kPages[] = {{sys::CodePage::Ansi1252, "cp1252"},
                         {sys::CodePage::Oem850, "cp850"},
                         {sys::CodePage::Oem437, "cp437"}};

// Every byte of every code page maps to the character Python's codec gives, and back.
TEST(Codepage, AllBytesAgreeWithPythonCodecs)
{
    for (const auto& c : kPages) {
        SCOPED_TRACE(c.python);
        QProcess p;
        // One Python process per code page prints a line for each byte in order: the character's
        // number, or -1 where the codec has no character. The line index is therefore the byte
        // itself.
        p.start(testsupport::systemPython(),
                {"-c", QString("import sys\nfor b in range(256):\n"
                               "    try: print(ord(bytes([b]).decode('%1')))\n"
                               "    except UnicodeDecodeError: print(-1)\n")
                           .arg(c.python)});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
        // The newline after the last number leaves an empty piece after the split, so there are
        // more than 256 pieces in a good run.
        ASSERT_GE(lines.size(), 256);
        for (int b = 0; b < 256; ++b) {
            const int want = lines[b].toInt();
            if (want < 0) // undefined in Windows 1252: kept as the C1 control of the same number
                EXPECT_EQ(sys::toUnicode(uint8_t(b), c.cp), char32_t(b)) << b;
            else
                EXPECT_EQ(sys::toUnicode(uint8_t(b), c.cp), char32_t(want)) << b;
            // Built by count and character so that byte 0 also gives a string of length one; taken
            // as a C string it would be empty.
            const std::string one(1, char(b));
            EXPECT_EQ(sys::fromUtf8(sys::toUtf8(one, c.cp), c.cp), one)
                << "round trip of byte " << b;
        }
    }
}

TEST(Codepage, UmlautsCaseAndUnmappable)
{
    struct Row {
        sys::CodePage cp;
        const char* utf8;
        const char* bytes;
    };
    // A character the page lacks becomes one question mark, not one per UTF-8 byte: 日本 is six
    // bytes and gives two. In the broken text the stray 0xFF and the unfinished 0xC3 at the end
    // each give one, and the z between them survives.
    const Row rows[] = {
        {sys::CodePage::Ansi1252, "ÄÖÜäöüß€", "\xC4\xD6\xDC\xE4\xF6\xFC\xDF\x80"},
        {sys::CodePage::Oem850, "ÄÖÜäöüß€", "\x8E\x99\x9A\x84\x94\x81\xE1?"},
        {sys::CodePage::Oem437, "ÄÖÜäöüßé", "\x8E\x99\x9A\x84\x94\x81\xE1\x82"},
        {sys::CodePage::Ansi1252, "a\xFFz\xC3", "a?z?"}, // broken UTF-8
        {sys::CodePage::Ansi1252, "日本", "??"},         // not in the code page
    };
    for (const auto& r : rows)
        EXPECT_EQ(sys::fromUtf8(r.utf8, r.cp), std::string(r.bytes)) << r.utf8;
    for (const auto& c : kPages) {
        // ß has no capital in these pages and must stay as it is, so it stands unchanged in both
        // strings, while z shows that plain ASCII letters are raised too.
        const std::string lower = sys::fromUtf8("äöüéàßz", c.cp);
        const std::string upper = sys::fromUtf8("ÄÖÜÉÀßZ", c.cp);
        if (c.cp != sys::CodePage::Oem437) { // 437 has no capital À
            EXPECT_EQ(sys::upperCp(lower, c.cp), upper) << c.python;
        }
        // The casts matter where char is signed: the umlaut bytes lie above 0x7F and would
        // otherwise be negative. The first letter is ä, which has its capital in all three pages,
        // so this check also covers 437.
        EXPECT_EQ(sys::toUpperCp(uint8_t(lower[0]), c.cp), uint8_t(upper[0]));
        EXPECT_EQ(sys::lowerCp(sys::fromUtf8("ÄÖÜ", c.cp), c.cp), sys::fromUtf8("äöü", c.cp));
    }
    // 0xC4 is Ä in Windows 1252 and becomes 0x8E in code page 850; 0x80 is the euro sign there,
    // which 850 lacks, so it becomes a question mark.
    EXPECT_EQ(sys::convert("\xC4\x80", sys::CodePage::Ansi1252, sys::CodePage::Oem850), "\x8E?");
}

TEST(DbfFields, NumbersAndDates)
{
    struct Num {
        double v;
        int len, dec;
        const char* want; // nullptr = does not fit
    };
    // Halves are rounded away from zero as a person reads the decimal number, so 2.675 gives 2.68.
    // A value that rounds to zero loses its minus sign but keeps the width. The sign counts
    // towards the width: -9999.99 just fills 8 places, while -10000 needs six and is refused for
    // 5.
    const Num nums[] = {
        {2.675, 10, 2, "      2.68"}, {-1.5, 4, 0, "  -2"},    {1234.5, 10, 2, "   1234.50"},
        {-0.001, 5, 2, " 0.00"},      {99999, 5, 0, "99999"},  {100000, 5, 0, nullptr},
        {-9999.99, 8, 2, "-9999.99"}, {-10000, 5, 0, nullptr},
    };
    for (const auto& n : nums) {
        std::string out;
        const bool ok = formatDbfNumber(n.v, n.len, n.dec, out);
        EXPECT_EQ(ok, n.want != nullptr) << n.v;
        if (n.want) {
            EXPECT_EQ(out, n.want) << n.v;
        }
    }
    EXPECT_DOUBLE_EQ(parseDbfNumber("  -12.50"), -12.5);
    EXPECT_DOUBLE_EQ(parseDbfNumber("     "), 0.0);
    // A field filled with stars holds no digits and reads as zero, just like a blank one.
    EXPECT_DOUBLE_EQ(parseDbfNumber("*****"), 0.0);

    EXPECT_EQ(dbfDateFromJulian(julianFromDbfDate("20240229")), "20240229");
    // 0 is the day number for no date: 2023 has no 29 February, and 2024-1-1 has the right length
    // but not eight digits. In the other direction 0 is written as eight blanks.
    EXPECT_EQ(julianFromDbfDate("20230229"), 0);
    EXPECT_EQ(julianFromDbfDate("        "), 0);
    EXPECT_EQ(julianFromDbfDate("2024-1-1"), 0);
    // A fixed day number, because a round trip alone would not notice both conversions being off
    // by the same amount.
    EXPECT_EQ(julianFromDbfDate("19700101"), 2440588);
    EXPECT_EQ(dbfDateFromJulian(0), "        ");
}

// The text of a number field is the one the C library's "%*.*f" gives for the rounded value,
// made without it: compared with it over values of every kind (signs, halves, the rounding
// nudge, widths too small, every number of decimals, values too large for the fast way, values
// that do not fit) and over a sweep of values of every size, in the C library's locale of the
// moment.
void expectNumberTextsOfTheCLibrary()
{
    // The rounding of formatDbfNumber, printed by snprintf.
    const auto viaPrintf = [](double v, int len, int dec, std::string& out) {
        // Infinities and NaN are refused before out is touched.
        if (!std::isfinite(v))
            return false;
        const double scale = std::pow(10.0, dec);
        double r = std::fabs(v) * scale;
        // Rounds the scaled magnitude half up, with a nudge that grows with the value. 1.005 with
        // two decimals scales to about 100.49999999999999; adding 0.5 alone stays just below 101,
        // and the nudge of about 1e-7 lifts it over, giving 1.01.
        r = std::floor(r + 0.5 + 1e-9 * std::max(1.0, r));
        r = r / scale;
        // The sign is put back after rounding the magnitude, so halves go away from zero on both
        // sides: -2.5 without decimals gives -3. Negative zero does not compare below zero and so
        // comes out positive.
        if (v < 0)
            r = -r;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%*.*f", len, dec, r);
        std::string s = buf;
        // A small negative value without decimals prints as -0. For -0.4 in width 4 the two blanks
        // and -0 become three blanks and 0. In width 1 the text -0 would be too long, but after
        // this step the 0 fits.
        if (s == std::string(len - std::min(len, 2), ' ') + "-0")
            s = std::string(len - 1, ' ') + "0";
        // With decimals the minus is overwritten by a blank, so the length stays the same: -0.00
        // still takes five places and does not fit in four. The test for r keeps the sign of
        // values such as -0.50.
        if (s.find("-0.") != std::string::npos && r == 0.0)
            s[s.find("-0.")] = ' ';
        // The width given to snprintf is a minimum, so a number that needs more places comes out
        // longer and is refused here.
        if (int(s.size()) > len)
            return false;
        out = std::move(s);
        return true;
    };
    const auto expectSame = [&](double v, int len, int dec) {
        // Both strings start with the same marker, so comparing them after a refusal also proves
        // that formatDbfNumber leaves its output alone when it returns false.
        std::string want = "unchanged", got = "unchanged";
        const bool wantOk = viaPrintf(v, len, dec, want);
        EXPECT_EQ(formatDbfNumber(v, len, dec, got), wantOk) << v << " " << len << "," << dec;
        EXPECT_EQ(got, want) << std::hexfloat << v << std::defaultfloat << " " << len << "," << dec;
    };
    // Besides the halves and near halves, the list has values that round to zero from either side,
    // whole numbers too large for most field widths, and infinity and NaN, which must be refused.
    const double values[] = {0.0,
                             -0.0,
                             0.5,
                             -0.5,
                             1.5,
                             2.5,
                             -2.5,
                             0.125,
                             0.375,
                             2.675,
                             1.005,
                             -1.005,
                             0.045,
                             1.0 / 3,
                             -2.0 / 3,
                             0.001,
                             -0.001,
                             -0.004999,
                             0.0049999999,
                             9.995,
                             99999.995,
                             -99999.995,
                             123456789.125,
                             4503599627370495.0,
                             1125899906842623.0,
                             1125899906842624.0,
                             1125899906842625.0,
                             -1125899906842624.5,
                             1e14 + 0.25,
                             1e15,
                             1e16,
                             1e20,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    // Many of these combinations cannot fit, such as 18 decimals in a width of 1, so refusals are
    // compared as well as texts.
    for (const double v : values)
        for (const int dec : {0, 1, 2, 3, 4, 5, 8, 10, 15, 16, 18})
            for (const int len : {1, 2, 3, 4, 5, 8, 10, 12, 18, 20, 30, 63})
                expectSame(v, len, dec);
    // Values of every size, with digits in every place.
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 20000; ++i) {
        // A fixed starting value and unsigned arithmetic, which wraps around by definition, make
        // the sequence the same in each run, so a failure can be repeated.
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        // Dropping the low 11 bits leaves 53, as many as a double holds exactly, so unit lies from
        // 0 up to but not including 1.
        const double unit = double(x >> 11) / double(1ull << 53);
        // Subtracting 0.5 gives both signs, and the power of ten runs from -4 to 14.
        const double v = (unit - 0.5) * std::pow(10.0, int(x % 19) - 4);
        // Widths run from 1 to 21 and decimals from 0 to 6, taken from other bits of the same
        // number.
        expectSame(v, 1 + int((x >> 3) % 21), int((x >> 7) % 7));
    }
}

// A number field's text is read as the C library's strtod reads it (after blanks and NULs are
// dropped and a comma is taken for a point), to the bit: over texts of every kind (signs, no
// digits before or after the point, leading zeros, more digits than a double holds exactly,
// exponents, words, stray characters) and over the texts of a sweep of values of every size.
void expectNumberReadingsOfTheCLibrary()
{
    // Blanks are dropped wherever they stand, not just at the ends, so the text "1 2 . 5" reaches
    // strtod as "12.5".
    const auto viaStrtod = [](std::string_view s) {
        std::string buf;
        for (char c : s) {
            if (c == ' ' || c == '\0')
                continue;
            buf += c == ',' ? '.' : c;
        }
        if (buf.empty())
            return 0.0;
        // strtod reads as far as the text makes a number and ignores the rest: 12a gives 12, and
        // abc gives 0.
        const double v = std::strtod(buf.c_str(), nullptr);
        // Words such as inf and -nan, and 1e400, which is too large for a double, would give
        // values that are not finite; they count as 0.
        return std::isfinite(v) ? v : 0.0;
    };
    const auto expectSame = [&](std::string_view s) {
        const double want = viaStrtod(s), got = parseDbfNumber(s);
        // Comparing the bits tells -0.0 from 0.0, which are equal as doubles, and shows a
        // difference in the last place that a tolerant comparison would let through.
        EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want))
            << "[" << s << "]: " << std::hexfloat << got << " instead of " << want;
    };
    // Some texts have no exact double, such as 9007199254740993, which lies halfway between two of
    // them, so the reading must round the same way as strtod.
    const char* texts[] = {"",
                           "   ",
                           "0",
                           "-0",
                           "+0",
                           "-0.00",
                           "  12.50",
                           "  12,50",
                           "-12.5",
                           "+7",
                           "5.",
                           ".5",
                           "-.5",
                           ".",
                           "-",
                           "-.",
                           "+",
                           "0.1",
                           "0.3",
                           "2.675",
                           "1.005",
                           "0.000000000000000000001",
                           "0.0000000000000000000001",
                           "0.00000000000000000000001",
                           "123456789012345",
                           "1234567890123456",
                           "12345678901234567890123",
                           "999999999999999.9",
                           "99999999999999.99",
                           "9007199254740993",
                           "000000000000000000012.5",
                           "1.2.3",
                           "12-",
                           "1e5",
                           "1E-3",
                           "0x1A",
                           "inf",
                           "-nan",
                           "1e400",
                           "abc",
                           "12a",
                           "1 2 . 5"};
    for (const char* t : texts)
        expectSame(t);
    // The length is given because the text contains NULs, and the literal is split because a 2
    // right after \0 would be read as part of the octal escape. The five characters are 1, two
    // NULs, 2 and the point, so strtod gets "12.".
    expectSame(std::string_view("1\0\0"
                                "2.5",
                                5));
    uint64_t x = 0x2545F4914F6CDD1Dull;
    for (int i = 0; i < 20000; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        const double unit = double(x >> 11) / double(1ull << 53);
        // The power of ten runs from -6 to 16, so the values stay below 5e15 in size.
        const double v = (unit - 0.5) * std::pow(10.0, int(x % 23) - 6);
        char text[80];
        // Widths from 1 to 24 and decimals from 0 to 18 give padded texts as well as ones longer
        // than their width. The longest has a sign, 16 digits, the separator and 18 decimals, 36
        // characters, well within the buffer.
        std::snprintf(text, sizeof text, "%*.*f", 1 + int((x >> 3) % 24), int((x >> 9) % 19), v);
        expectSame(text);
    }
}

TEST(DbfFields, NumberTextsAreThoseOfTheCLibrary)
{
    expectNumberTextsOfTheCLibrary();
    expectNumberReadingsOfTheCLibrary();
}

// The same where the C library's locale has a comma for the decimal point, as in a program that
// follows a German desktop's locale (the locale is made from the system's locale sources into
// the test's own folder).
TEST(DbfFields, NumberTextsAreThoseOfTheCLibraryInALocaleWithADecimalComma)
{
    const table_test::GermanDesktop desktop;
    // Without the locale sources the test is skipped, not failed, since that says nothing about
    // the number code.
    if (!desktop.made())
        GTEST_SKIP() << "no German locale can be made here (localedef, package locales)";
    char probe[16];
    // Proves that the locale is in force in the C library; otherwise the two comparisons would
    // merely repeat the previous test with a decimal point.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5");
    expectNumberTextsOfTheCLibrary();
    expectNumberReadingsOfTheCLibrary();
}

// Gives the bytes of a sound header with three fields, which the damage tests then change at fixed
// places: the descriptors start at 32, 64 and 96 and the terminator is at 128. It uses EXPECT
// because googletest's ASSERT macros need a function that returns void.
std::string validHeader(TableFormat fmt = TableFormat::FoxPro2)
{
    DbfHeader h;
    Error err;
    const int nameLength = fmt == TableFormat::VisualFoxPro ? 254 : 300; // VFP stops at 254
    EXPECT_TRUE(
        makeDbfHeader({{"NAME", 'C', nameLength, 0}, {"BETRAG", 'N', 8, 2}, {"NOTIZ", 'M', 10, 0}},
                      fmt, CodePage::Oem850, h, err))
        << err.message;
    h.recordCount = 0;
    return buildDbfHeader(h);
}

TEST(DbfHeader, ParsesWhatItWrites)
{
    for (auto fmt : {TableFormat::DBase3Memo, TableFormat::FoxPro2, TableFormat::VisualFoxPro}) {
        const std::string s = validHeader(fmt);
        DbfHeader h;
        Error err;
        ASSERT_TRUE(
            parseDbfHeader(reinterpret_cast<const unsigned char*>(s.data()), s.size(), h, "T", err))
            << err.message;
        ASSERT_EQ(h.fields.size(), 3u);
        const int nameLength =
            fmt == TableFormat::VisualFoxPro ? 254 : 300; // high byte kept for 300
        EXPECT_EQ(h.fields[0].info.length, nameLength);
        // The first byte of a record is the deletion mark, so the first field starts at 1 and the
        // second at 301 when the name field has 300 characters.
        EXPECT_EQ(h.fields[1].offset, nameLength + 1);
        EXPECT_EQ(h.fields[1].info.decimals, 2);
        EXPECT_EQ(h.codePageMark, 0x02);
        // The second argument is a different code page on purpose, so the result can only come
        // from the mark.
        EXPECT_EQ(codePageFromMark(h.codePageMark, CodePage::Ansi1252), CodePage::Oem850);
        EXPECT_NE(h.memoKind(), MemoKind::None);
    }
}

TEST(DbfHeader, RejectsDamagedHeaders)
{
    // A damage is a plain function pointer, so the lambdas below cannot capture anything; each
    // works on the header bytes it is given.
    struct Mutation {
        const char* label;
        void (*apply)(std::string&);
        ErrorCode want;
    };
    // Offsets used below: the version is byte 0, the header length bytes 8 and 9, the record
    // length bytes 10 and 11, both with the low byte first. In a 32 byte descriptor the type is at
    // 11 and the length at 16.
    const Mutation cases[] = {
        {"too short", [](std::string& s) { s.resize(20); }, ErrorCode::NotATable},
        {"unknown version", [](std::string& s) { s[0] = 0x02; }, ErrorCode::NotATable},
        {"dBase 7", [](std::string& s) { s[0] = 0x04; }, ErrorCode::NotATable},
        {"header length 0",
         [](std::string& s) {
             s[8] = 0;
             s[9] = 0;
         },
         ErrorCode::CorruptHeader},
        {"record length too small",
         [](std::string& s) {
             // The fields need 1 + 300 + 8 + 10 = 319 bytes, far more than 5.
             s[10] = 5;
             s[11] = 0;
         },
         ErrorCode::CorruptHeader},
        {"unknown field type", [](std::string& s) { s[32 + 11] = 'Z'; }, ErrorCode::CorruptHeader},
        {"date of length 9",
         [](std::string& s) {
             // The second field becomes a date, which has a fixed length of 8.
             s[32 + 32 + 11] = 'D';
             s[32 + 32 + 16] = 9;
         },
         ErrorCode::CorruptHeader},
        {"no terminator", [](std::string& s) { s[32 + 96] = 'X'; }, ErrorCode::CorruptHeader},
        {"empty name", [](std::string& s) { s[32] = 0; }, ErrorCode::CorruptHeader},
        {"header cut in the fields", [](std::string& s) { s.resize(70); },
         ErrorCode::CorruptHeader},
        // The field list cut after its first field: the terminator and the header length moved
        // forward together, the record length as it was.
        {"field list cut with the header length",
         [](std::string& s) {
             // The new header length of 65 agrees with a single field, so the header looks
             // complete. What gives it away is the record length of 319, where one field of 300
             // and the deletion mark make 301.
             s[32 + 32] = 0x0D;
             s[8] = char(32 + 32 + 1);
             s[9] = 0;
         },
         ErrorCode::CorruptHeader},
        {"record longer than its fields",
         [](std::string& s) {
             // The casts keep a byte above 0x7F from being extended with its sign. Here 319
             // becomes 322, stored as 0x42 and 0x01.
             const int rl = (uint8_t(s[10]) | uint8_t(s[11]) << 8) + 3;
             s[10] = char(rl & 0xFF);
             s[11] = char(rl >> 8);
         },
         ErrorCode::CorruptHeader},
        {"Visual FoxPro header without its backlink area",
         [](std::string& s) {
             // The version byte now says Visual FoxPro, whose header has 263 more bytes after the
             // terminator, but the header length is still that of the FoxPro 2 layout.
             s[0] = 0x30;
             s[28] = 0x02;
         },
         ErrorCode::CorruptHeader},
    };
    for (const auto& c : cases) {
        // A fresh header for each case, so that one damage does not carry over into the next.
        std::string s = validHeader();
        c.apply(s);
        DbfHeader h;
        Error err;
        EXPECT_FALSE(parseDbfHeader(reinterpret_cast<const unsigned char*>(s.data()), s.size(), h,
                                    "T.DBF", err))
            << c.label;
        EXPECT_EQ(err.code, c.want) << c.label;
        // The caller's table name must appear in the message, so that a user can tell which file
        // is damaged.
        EXPECT_NE(err.message.find("T.DBF"), std::string::npos) << c.label;
    }
}

TEST(DbfHeader, CreationChecksTheStructure)
{
    struct Bad {
        std::vector<FieldInfo> fields;
        TableFormat fmt;
    };
    // In order: no fields, a name of 12 characters, a name starting with a digit, two names
    // differing in case alone, length 0, a number wider than 20, three decimals in a width of 4
    // that leaves no room for a digit before the point, a memo in a format without memos, an
    // integer field in FoxPro 2, and a type that is not accepted.
    const Bad bad[] = {
        {{}, TableFormat::FoxPro2},
        {{{"ELFZEICHENXX", 'C', 5, 0}}, TableFormat::FoxPro2},
        {{{"1NAME", 'C', 5, 0}}, TableFormat::FoxPro2},
        {{{"NAME", 'C', 5, 0}, {"name", 'C', 5, 0}}, TableFormat::FoxPro2},
        {{{"NAME", 'C', 0, 0}}, TableFormat::FoxPro2},
        {{{"BETRAG", 'N', 21, 0}}, TableFormat::FoxPro2},
        {{{"BETRAG", 'N', 4, 3}}, TableFormat::FoxPro2},
        {{{"NOTIZ", 'M', 10, 0}}, TableFormat::DBase3},
        {{{"ZAHL", 'I', 4, 0}}, TableFormat::FoxPro2},
        {{{"X", 'Q', 4, 0}}, TableFormat::VisualFoxPro},
    };
    for (const auto& b : bad) {
        DbfHeader h;
        Error err;
        // The first case has no fields at all, so the failure text must not reach for the first
        // name there.
        EXPECT_FALSE(makeDbfHeader(b.fields, b.fmt, CodePage::Ansi1252, h, err))
            << (b.fields.empty() ? "no fields" : b.fields[0].name);
        EXPECT_FALSE(err.message.empty());
    }
}

TEST(MemoBlocks, BrokenPointersAreRefused)
{
    // An FPT image: header of 512 bytes (block size 64) and one memo "Hallo" in block 8.
    std::string img(512 + 64, '\0');
    // The numbers in an FPT file have the high byte first, so small values go into the last byte:
    // 7 for the block size, 3 of the block for the type (1 is text) and 7 of the block for the
    // length. The text follows these 8 bytes.
    img[7] = 64;
    img[512 + 3] = 1;
    img[512 + 7] = 5;
    img.replace(512 + 8, 5, "Hallo");
    const auto* d = reinterpret_cast<const unsigned char*>(img.data());
    std::string out, why;
    EXPECT_TRUE(MemoFile::parseBlock(MemoKind::Fpt, 64, d, img.size(), 8, out, why));
    EXPECT_EQ(out, "Hallo");
    // Block numbers count from the start of the file: block 3 begins at byte 192, inside the 512
    // byte header, and block 9 at 576, exactly where the image ends.
    EXPECT_FALSE(MemoFile::parseBlock(MemoKind::Fpt, 64, d, img.size(), 3, out, why))
        << "into the header";
    EXPECT_FALSE(MemoFile::parseBlock(MemoKind::Fpt, 64, d, img.size(), 9, out, why))
        << "past the end";
    // The length becomes 0x7F05, or 32517, while just 56 bytes follow the block's own header.
    img[512 + 6] = 0x7F; // length far beyond the file
    EXPECT_FALSE(MemoFile::parseBlock(MemoKind::Fpt, 64, d, img.size(), 8, out, why));
    EXPECT_FALSE(why.empty());
    // dBase III: text up to 0x1A.
    std::string dbt(1024, '\0');
    // Block 1 of 512 bytes starts right after the header block. The end marks must not become part
    // of the text, and out must lose what the earlier calls left in it.
    dbt.replace(512, 6, "Text\x1A\x1A");
    EXPECT_TRUE(MemoFile::parseBlock(MemoKind::Dbt3, 512,
                                     reinterpret_cast<const unsigned char*>(dbt.data()), dbt.size(),
                                     1, out, why));
    EXPECT_EQ(out, "Text");
}

} // namespace
