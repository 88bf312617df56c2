// Number type, rounding and the grade scale with its number texts.
#include "common/grading/Noten.h"
#include "common/grading/Zahl.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace edk;

TEST(Rounding, CommercialHalfAwayFromZeroWithBinaryNoiseRemoved)
{
    // The comparison is exact, so each result must be the very double that the wanted literal
    // gives.
    struct Case {
        double v;
        int d;
        double want;
    };
    // 2.675 is stored slightly below its decimal value, so plain binary rounding would give 2.67.
    // Read at 15 significant digits it is a true half and goes to 2.68. A value that is really
    // smaller is not lifted: 49.994999 stays at 49.99.
    const Case cases[] = {
        {2.675, 2, 2.68},
        {1.005, 2, 1.01},
        {-2.675, 2, -2.68},
        {2.665, 2, 2.67},
        {0.125, 2, 0.13},
        {49.995, 2, 50.0},
        {49.994999, 2, 49.99},
        {0.5, 0, 1.0},
        {-0.5, 0, -1.0},
        {1.5, 0, 2.0},
        {2.5, 0, 3.0},
        {0.0049, 2, 0.0},
        {999.995, 2, 1000.0},
        {83.333333333, 5, 83.33333},
        {0.1 + 0.2, 1, 0.3},
        {30.0 * 1.005, 2, 30.15}, // 30.149999.. in binary
        {55.29411764705882, 5, 55.29412},
        {0.485714285714, 8, 0.48571429},
        {1234567.891, 0, 1234568.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roundCommercial(c.v, c.d), c.want) << c.v << " to " << c.d;
}

TEST(Numbers, ParseCarriesDecimalsAndReadsLeadingNumberOnly)
{
    struct Case {
        const char* text;
        double value;
        int decimals;
    };
    // Decimals are the places written, trailing zeros included, so "72.5000" carries 4. Reading
    // stops at the first character that doesn't fit: "1,2,3" gives 1.2 with one place. Above 2^53
    // doubles lie 2 apart: the integer part 9007199254740993 rounded alone would fall to ...992,
    // but with its ,5 the number is nearer to ...994, so all digits must be weighed together.
    const Case cases[] = {
        {"12,5", 12.5, 1},
        {" 72.5000", 72.5, 4},
        {"", 0, 0},
        {"abc", 0, 0},
        {"  5", 5, 0},
        {"-3,25", -3.25, 2},
        {"201", 201, 0},
        {"12,5x7", 12.5, 1},
        {"1,2,3", 1.2, 1},
        {"  75,6000", 75.6, 4},
        // Digits beyond what a double holds exactly, and more than 22 places.
        {"12345678901234567890", 12345678901234567890.0, 0},
        {"-9007199254740993,5x", -9007199254740993.5, 1},
        {"0,0000000000000000000000001", 1e-25, 25},
    };
    for (const Case& c : cases) {
        const Number n = parseNumber(QString::fromUtf8(c.text));
        EXPECT_EQ(n.value, c.value) << c.text;
        EXPECT_EQ(n.decimals, c.decimals) << c.text;
    }
}

TEST(Numbers, FixedAndPlainTexts)
{
    EXPECT_EQ(formatFixed(12.5, 2), "12,50");
    EXPECT_EQ(formatFixed(2.675, 2), "2,68");
    // The third argument is a minimum width, filled with blanks on the left: "25,000" has six
    // characters and gets one blank.
    EXPECT_EQ(formatFixed(25, 3, 7), " 25,000");
    EXPECT_EQ(formatFixed(30, 0, 3), " 30");
    // A negative value that rounds to zero loses its sign.
    EXPECT_EQ(formatFixed(-0.001, 2), "0,00");
    EXPECT_EQ(formatFixed(123456789.5, 1, 8), "123456789,5"); // never starred or cut
    EXPECT_EQ(formatPlain(12.5), "12,5");
    EXPECT_EQ(formatPlain(12.0), "12");
    // Plain texts stop at 15 significant digits, and small values are written out without an
    // exponent.
    EXPECT_EQ(formatPlain(1.0 / 3.0), "0,333333333333333");
    EXPECT_EQ(formatPlain(-0.25), "-0,25");
    EXPECT_EQ(formatPlain(1e-7), "0,0000001");
}

TEST(Note, GradeLimitsOnBothScales)
{
    struct Case {
        double v;
        double factor;
        double max;
        const char* grade;
    };
    // The value is judged as rounded to two places: 49.994 stays a 5, 49.995 counts as 50 and is a
    // 4, and 0.004 becomes zero, which has a blank for its grade. The factor stretches the limits,
    // so 67 becomes 201 at factor 3. With a maximum the share decides: 33.5 of 50 is 67 percent, a
    // 3.
    const Case cases[] = {
        // percentages, every boundary
        {0, 1, 0, " "},
        {29.99, 1, 0, "6"},
        {30, 1, 0, "5"},
        {49.99, 1, 0, "5"},
        {49.994, 1, 0, "5"},
        {49.995, 1, 0, "4"},
        {50, 1, 0, "4"},
        {66.99, 1, 0, "4"},
        {67, 1, 0, "3"},
        {80.99, 1, 0, "3"},
        {81, 1, 0, "2"},
        {91.99, 1, 0, "2"},
        {92, 1, 0, "1"},
        {100, 1, 0, "1"},
        {-5, 1, 0, "6"},
        {0.004, 1, 0, " "},
        // 300 scale (default factor)
        {89.99, 3, 0, "6"},
        {90, 3, 0, "5"},
        {149.99, 3, 0, "5"},
        {150, 3, 0, "4"},
        {200.99, 3, 0, "4"},
        {201, 3, 0, "3"},
        {242.99, 3, 0, "3"},
        {243, 3, 0, "2"},
        {275.99, 3, 0, "2"},
        {276, 3, 0, "1"},
        {10, 3, 0, "6"},
        // with a maximum the factor is ignored
        {33.5, 3, 50, "3"},
        {0, 3, 50, " "},
        {24.9975, 1, 50, "4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NOTE(c.v, c.factor, c.max), QString::fromLatin1(c.grade))
            << c.v << " factor " << c.factor << " max " << c.max;
    // Without a factor the text form uses the 300 scale, where 201 just reaches a 3; as a
    // percentage it would be a 1.
    EXPECT_EQ(NOTE(QStringLiteral("201")), "3");
    EXPECT_EQ(NOTE(QStringLiteral("")), " ");
    EXPECT_EQ(NOTE(QStringLiteral("49,995"), 1), "4");
}

TEST(Note, GradeNames)
{
    EXPECT_EQ(NOTETEXT(1), "sehr gut");
    EXPECT_EQ(NOTETEXT(QStringLiteral("2")), "gut");
    EXPECT_EQ(NOTETEXT(3), "befriedigend");
    EXPECT_EQ(NOTETEXT(4), "ausreichend");
    EXPECT_EQ(NOTETEXT(5), "mangelhaft");
    EXPECT_EQ(NOTETEXT(QStringLiteral("6")), "ungenügend");
    // Only the whole grades 1 to 6 have names. "3,5" is not cut down to 3, and unreadable texts
    // give "X" as well.
    for (const char* t : {" ", "7", "0", "", "3,5", "abc"})
        EXPECT_EQ(NOTETEXT(QString::fromLatin1(t)), "X") << t;
    EXPECT_EQ(NOTETEXT(7), "X");
}

TEST(Warn, MissingPointsInsideTheWindowsOnly)
{
    // The result is the distance to the next limit of the 300 scale (90, 150, 201, 243, 276),
    // given only when it is less than 5. 86 lacks 4 points to 90, but 85 gives 0. Fractions in
    // these cases go up: 196,5 lacks 4,5 to 201 and gives 5.
    const std::pair<const char*, const char*> cases[] = {
        {"85", "0"},    {"90", "0"},  {"86", "4"},    {"89,5", "1"}, {"149", "1"}, {"145", "0"},
        {"196,5", "5"}, {"240", "3"}, {"275,1", "1"}, {"280", "0"},  {"88", "2"},  {"", "0"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(WARN(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}

TEST(Nulltrim, DisplayTextsWithDisplayNullOffAndOn)
{
    struct Case {
        Number v;
        int decimals;
        bool point;
        const char* off;
        const char* on;
    };
    // Zero decimals doesn't mean rounding to a whole number: the value keeps its own places
    // without trailing zeros, so 12.5 stays "12,5". A higher count fixes the places, as in
    // "72,500". Zero is decided after rounding, so 0.001 at two places is shown as "" or "0",
    // never as "0,00".
    const Case cases[] = {
        {Number(12.5), 0, false, "12,5", "12,5"},
        {Number(12.0), 0, false, "12", "12"},
        {Number(72.5), 3, false, "72,500", "72,500"},
        {Number(72.5), 2, true, "72.50", "72.50"},
        {Number(0), 2, false, "", "0"},
        {Number(0.001), 2, false, "", "0"},
        {Number(100), 0, false, "100", "100"},
        {Number(0.5), 0, false, "0,5", "0,5"},
        {Number(12.5, 4), 0, true, "12.5", "12.5"},
        {Number(240.0, 5), 0, false, "240", "240"},
        {Number(83.33333, 5), 0, false, "83,33333", "83,33333"},
        {Number(0.48571429, 8), 0, false, "0,48571429", "0,48571429"},
        {Number(-0.0, 5), 0, false, "", "0"},
        {Number(51.666666666, -1), 3, false, "51,667", "51,667"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NULLTRIM(c.v, false, c.decimals, c.point), QString::fromLatin1(c.off))
            << c.v.value;
        EXPECT_EQ(NULLTRIM(c.v, true, c.decimals, c.point), QString::fromLatin1(c.on)) << c.v.value;
    }
    // texts: one blank stays, others are read with the decimals they carry
    EXPECT_EQ(NULLTRIM(QStringLiteral(" "), false), " ");
    // One blank is also what NOTE returns for zero. It must pass unchanged even with DisplayNull
    // on, where an empty text turns into "0".
    EXPECT_EQ(NULLTRIM(QStringLiteral(" "), true), " ");
    EXPECT_EQ(NULLTRIM(QStringLiteral(""), true), "0");
    EXPECT_EQ(NULLTRIM(QStringLiteral(""), false), "");
    EXPECT_EQ(NULLTRIM(QStringLiteral(" 75,6000"), false), "75,6");
    EXPECT_EQ(NULLTRIM(QStringLiteral("abc"), false), "");
}

TEST(Array2String, EveryElementFollowedByOneBlank)
{
    EXPECT_EQ(ARRAY2STRING({1, 2, 3}), "1 2 3 ");
    EXPECT_EQ(ARRAY2STRING({}), "");
    // Truth values are written as words, numbers with a comma and dates as day, month and year.
    // Blanks inside an element are kept, so the text can't be split back into its elements
    // reliably.
    EXPECT_EQ(ARRAY2STRING({QStringLiteral("a b"), true, false, 2.5, QDate(2024, 6, 1)}),
              "a b True False 2,5 01.06.2024 ");
}

// The number texts of a run are NULLTRIM's texts, also when asked again, after the store was
// emptied for being full, and after a reset that switches DisplayNull.
TEST(NullTrimTexte, GiveNullTrimsTextEveryTime)
{
    // Several entries share a value but not their decimals, such as 12.5 with and without 2. A
    // store that looked up texts by value alone could return the wrong one.
    const Number cases[] = {Number(0.0),      Number(-0.0),   Number(0.0, 2),
                            Number(0.004, 3), Number(12.5),   Number(12.5, 2),
                            Number(-3.25, 2), Number(2.675),  Number(66.66667, 5),
                            Number(1e-9),     Number(300, 0), Number(99.995, 3)};
    for (const bool displayNull : {false, true}) {
        // The store starts with the opposite setting, so the texts below are right only if reset
        // really switches it.
        NullTrimTexte texte(!displayNull);
        texte.reset(displayNull);
        // The second round asks for the same texts again, when they may come from the store.
        for (int round = 0; round < 2; ++round)
            for (const Number& n : cases)
                for (const int decimals : {0, 1, 2, 3})
                    EXPECT_EQ(texte(n, decimals), NULLTRIM(n, displayNull, decimals))
                        << n.value << " " << n.decimals << " " << decimals << " " << displayNull;
        // The values run from 0 to 1124.875 in steps of 1/8, which doubles hold exactly, so all
        // 9000 are different and keep adding new entries. ASSERT stops at the first wrong text
        // instead of reporting thousands.
        for (int i = 0; i < 9000; ++i) {
            const Number n(i / 8.0, i % 3 == 0 ? -1 : 2);
            ASSERT_EQ(texte(n, i % 2), NULLTRIM(n, displayNull, i % 2)) << i;
        }
    }
}
