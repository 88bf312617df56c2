// The weight arithmetic of the group definitions: task ranges of UG texts, task weights that
// add up to exactly 100 with two or three places, exact decimal sums.
#include "common/grading/Wichtung.h"

#include <gtest/gtest.h>

TEST(Wichtung, TaskRangeOfUgText)
{
    // What stands before the point is dropped first: "1.5-9" reads as 5 to 9, while "1-2.5" is
    // left with "5", which has no hyphen and gives no range. The count is to - from + 1 even for a
    // reversed range, so "9-5" gives 5 - 9 + 1 = -3. An empty start reads as 0, which makes "-4"
    // five tasks.
    struct Case {
        const char* in;
        const char* text;
        int count, from, to;
    } cases[] = {
        {"5-9", "5-9", 5, 5, 9},     {"1.5-9", "5-9", 5, 5, 9},   {" 5 - 9 ", "5-9", 5, 5, 9},
        {"ab5-9", "5-9", 5, 5, 9},   {"1-30", "1-30", 30, 1, 30}, {"1-2.5", "5", 0, 0, 0},
        {"9-5", "9-5", -3, 9, 5},    {"3", "3", 0, 0, 0},         {"-4", "-4", 5, 0, 4},
        {"1-2-4", "1-2-4", 4, 1, 4},
    };
    for (const Case& c : cases) {
        const edk::UgBereich r = edk::UGSTRINGKONVERT(QString::fromUtf8(c.in));
        EXPECT_EQ(r.text, QString::fromUtf8(c.text)) << c.in;
        EXPECT_EQ(r.count, c.count) << c.in;
        EXPECT_EQ(r.from, c.from) << c.in;
        EXPECT_EQ(r.to, c.to) << c.in;
    }
}

TEST(Wichtung, TaskWeightsAddUpToExactly100)
{
    // The last task takes what the rounded shares leave over. For 7 tasks, 100 / 7 rounds to
    // 14,29, six of these make 85,74, and the last gets 14,26. A whole share is written without
    // places ("25"), any other with both ("12,50").
    struct Case {
        int n;
        const char* first;
        const char* last;
    } cases[] = {{1, "100", "100"},     {3, "33,33", "33,34"}, {4, "25", "25"},
                 {6, "16,67", "16,65"}, {7, "14,29", "14,26"}, {8, "12,50", "12,50"},
                 {12, "8,33", "8,37"},  {30, "3,33", "3,43"}};
    for (const Case& c : cases) {
        const QStringList w = edk::aufgabenWichtungen(c.n); // two places by default
        ASSERT_EQ(w.size(), c.n);
        EXPECT_EQ(w.first(), QString::fromUtf8(c.first)) << c.n;
        EXPECT_EQ(w.last(), QString::fromUtf8(c.last)) << c.n;
        QString sum;
        EXPECT_TRUE(edk::summeGleich100(w, &sum)) << c.n << " " << sum.toStdString();
    }
}

TEST(Wichtung, ExactDecimalSums)
{
    // Blank and unreadable weights count as 0, and point and comma both separate decimals. The sum
    // text drops trailing zeros, so 50.5 + 49,5 gives "100".
    struct Case {
        QStringList in;
        bool is100;
        const char* text;
    } cases[] = {{{"33,33", "33,33", "33,34"}, true, "100"},
                 {{"0,1", "0,2", "99,7"}, true, "100"},
                 {{"33,33", "33,33", "33,33"}, false, "99,99"},
                 {{"20", "40", "20", "10", "9"}, false, "99"},
                 {{"", "100", "abc"}, true, "100"},
                 {{"50.5", "49,5"}, true, "100"}};
    for (const Case& c : cases) {
        QString sum;
        EXPECT_EQ(edk::summeGleich100(c.in, &sum), c.is100) << c.in.join('+').toStdString();
        EXPECT_EQ(sum, QString::fromUtf8(c.text)) << c.in.join('+').toStdString();
    }
}

TEST(Wichtung, TaskWeightsWithThreePlacesAddUpToExactly100)
{
    struct Case {
        int n;
        const char* first;
        const char* last;
    } cases[] = {
        {28, "3,571", "3,583"}, {37, "2,703", "2,692"}, {3, "33,333", "33,334"}, {25, "4", "4"}};
    for (const Case& c : cases) {
        const QStringList w = edk::aufgabenWichtungen(c.n, 3);
        ASSERT_EQ(w.size(), c.n);
        EXPECT_EQ(w.first(), QString::fromUtf8(c.first)) << c.n;
        EXPECT_EQ(w.last(), QString::fromUtf8(c.last)) << c.n;
        QString sum;
        EXPECT_TRUE(edk::summeGleich100(w, &sum)) << c.n << " " << sum.toStdString();
    }
    // So many tasks that the rounded share would overshoot: the last task still gets its part.
    const QStringList many = edk::aufgabenWichtungen(15000, 2);
    // 100 / 15000 is about 0,0067 and rounds up to 0,01 at two places. 14999 shares of that size
    // would make 149,99 and push the last one to -49,99.
    EXPECT_TRUE(edk::summeGleich100(many));
    EXPECT_FALSE(many.last().startsWith('-'));
    EXPECT_TRUE(edk::aufgabenWichtungen(0).isEmpty());
}

TEST(Wichtung, Teil2GroupSumReadsEveryWeightInOneUnitWhateverItsWidth)
{
    // The unit is told from the total: weights that add up to the part weight (36 + 12 + 12 + 10 =
    // 70) or to 100 both give 100. Any other total comes back as it is, such as 36 + 12 + 12 + 5 =
    // 65. A part weight of 0 is refused.
    struct Case {
        QStringList weights;
        const char* partWeight;
        bool ok;
        double sum;
    } cases[] = {
        // Shares of the whole examination, adding up to the part weight, of any width.
        {{"36", "12", "12", "10"}, "70", true, 100.0},
        {{"36", "12", "14,5", "7,5"}, "70", true, 100.0},
        {{"36,0", "12", "12", "10"}, "70,0", true, 100.0},
        // Shares of the part, adding up to 100.
        {{"51,43", "17,14", "17,14", "14,29"}, "70", true, 100.0},
        {{"100", "", "", ""}, "70", true, 100.0},
        {{"50", "20", "15,5", "14,5"}, "100", true, 100.0},
        // Mixed units or a wrong total: the plain sum, never 100.
        {{"100", "10", "10", "10"}, "70", true, 130.0},
        {{"36", "12", "12", "5"}, "70", true, 65.0},
        {{"70", "10", "10", "10"}, "0", false, 0.0},
    };
    for (const Case& c : cases) {
        double sum = 0;
        EXPECT_EQ(edk::teil2Summe(c.weights, c.partWeight, sum), c.ok)
            << c.weights.join('+').toStdString();
        // After a refusal the content of sum is left open, so callers must look at the return
        // value first.
        if (c.ok) {
            EXPECT_DOUBLE_EQ(sum, c.sum) << c.weights.join('+').toStdString();
        }
    }
}
