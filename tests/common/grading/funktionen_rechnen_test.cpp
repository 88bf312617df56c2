// The figures the capture windows build from the grading functions: a kept Teil-2 area shown from
// its stored weighted sums, and the Teil-1 value entered by hand.
#include "common/grading/Funktionen_Rechnen.h"

#include "fakes.h"

#include <gtest/gtest.h>

using namespace edk;
using namespace gradingtest;

TEST(CaptureExamples, KeptAreaFromStoredWeightedSums)
{
    QString ggw(105, ' ');
    putAt(ggw, 43, "  60,00  66,00  72,00");
    const QString slot = slice(ggw, 21 * 2 + 1, 21);
    double w[3];
    for (int i = 0; i < 3; ++i)
        w[i] = toDouble(slice(slot, 7 * i + 1, 7));

    // without a held oral examination
    double sum = w[0] + w[1] + w[2];
    EXPECT_EQ(NULLTRIM(rounded(w[0], 2), false, 2), "60,00");
    EXPECT_EQ(NULLTRIM(rounded(sum, 2), false, 2), "198,00");
    EXPECT_EQ(NULLTRIM(rounded(sum / 3, 2), false, 2), "66,00");
    const double points = roundCommercial(sum * 12 / 100, 2);
    EXPECT_EQ(formatFixed(points, 2), "23,76");
    EXPECT_EQ(formatFixed(roundCommercial(points / 3, 2), 2), "7,92");

    // with the oral examination held and 90 from every examiner: written 2, oral 1
    const double oral[3] = {90, 90, 90};
    const char* want[3] = {"70,00", "74,00", "78,00"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(NULLTRIM(rounded((2 * w[i] + oral[i]) / 3, 2), false, 2), want[i]);
}

TEST(CaptureExamples, ManualTeil1Value)
{
    struct Case {
        double value;
        const char* pp;
        const char* pp100; // "" when the value 0 leaves it unchanged
        const char* tail;  // positions 66 to 76 of the Teil-1 tail
    };
    const double t1 = 30;
    const Case cases[] = {
        {25, "25,00", "83,33", " 30 25,0002"},
        {30, "30,00", "100,00", " 30 30,0001"},
        {0, "0,00", "", " 30  0,000"},
        {17.999, "18,00", "60,00", " 30 18,0004"},
    };
    for (const Case& c : cases) {
        const double v = roundCommercial(c.value, 2);
        EXPECT_EQ(formatFixed(v, 2), c.pp);
        QString tail = formatFixed(t1, 0, 3) + formatFixed(toDouble(formatFixed(v, 2)), 3, 7);
        if (v != 0) {
            const double pct = roundCommercial(v / t1 * 100, 2);
            EXPECT_EQ(formatFixed(pct, 2), c.pp100);
            tail += NOTE(pct, 1);
        }
        EXPECT_EQ(tail, c.tail);
    }
}
