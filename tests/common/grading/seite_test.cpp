// Weighted results of a tab page and the summary of a part, with the capture panels' examples.
#include "common/grading/Noten.h"
#include "common/grading/Seite.h"

#include "fakes.h"

#include <gtest/gtest.h>

using namespace edk;
using namespace gradingtest;

namespace
{

Textzeilen params(const QStringList& weights, const QString& s1 = "", const QString& s2 = "",
                  const QString& groupWeight = "40", const QString& fg = "",
                  const QString& group = "1")
{
    return groupParams(weights, s1, s2, groupWeight, fg, group);
}

// Entries run row by row, three examiners to a row, so index 0 to 2 is the first row. The talk
// marks start at index 15, behind five such rows; f1 states that the first talk phase or oral was
// held.
Gruppenpunkte points(const std::vector<int>& entries, bool f1 = false, bool f2 = false)
{
    return LIESDATEN(packGroup(entries, f1, f2));
}

// Only the elements listed are checked, so a result that is not in the list can change without
// failing here. A mismatch does not stop the loop, and the message names the element.
void expectElements(const Seitenergebnis& e, const std::vector<std::pair<int, double>>& want,
                    const char* what)
{
    for (const auto& [i, v] : want)
        EXPECT_DOUBLE_EQ(e(i), v) << what << " element " << i;
}

} // namespace

TEST(Rechnearray, Teil1PageWithoutAndWithTalkPhase)
{
    const Textzeilen p = params({"20", "30", "50"}, "25");
    std::vector<int> all80(9, 80);
    const Seitenergebnis a = RECHNEARRAY(points(all80), p);
    // Rows weighted 20, 30 and 50 give 80 * 20 % = 16, then 24 and 40, together 80. Sums over the
    // three examiners are 240, and the default group weight of 40 makes element 63 80 * 40 % = 32.
    expectElements(a, {{1, 240}, {2, 240}, {3, 240}, {4, 0},    {14, 16},  {15, 24}, {16, 40},
                       {21, 80}, {22, 80}, {23, 80}, {24, 80},  {25, 240}, {26, 80}, {39, 80},
                       {44, 80}, {45, 80}, {46, 80}, {47, 80},  {48, 240}, {49, 80}, {63, 32},
                       {6, 0},   {50, 0},  {8, 240}, {19, 720}, {58, 240}},
                   "no talk phase");

    std::vector<int> talk = all80;
    // Filling with -1 up to 15 entries puts the three talk marks at index 15 to 17. A shorter fill
    // would make them count as marks of an ordinary row.
    talk.resize(15, -1);
    talk.insert(talk.end(), {60, 60, 60});
    const Seitenergebnis b = RECHNEARRAY(points(talk, true), p);
    // The talk adds 60 * 25 % = 15 to the 80, giving 95 out of a possible 125. Scaled back to 100
    // that is 95 / 1.25 = 76 per examiner, and 3 * 76 = 228.
    expectElements(b,
                   {{6, 180},
                    {27, 15},
                    {29, 15},
                    {39, 95},
                    {44, 76},
                    {30, 15},
                    {33, 45},
                    {34, 15},
                    {45, 76},
                    {48, 228},
                    {49, 76},
                    {50, 25},
                    {11, 60},
                    {35, 300},
                    {40, 240},
                    {55, 95}},
                   "first talk phase held");
}

TEST(Rechnearray, Teil2KundenauftragAndOralExamination)
{
    // Kundenauftrag: sub-areas 80 per examiner as weighted sums, Fachgespräch 90, F = 20
    std::vector<int> ka = {80, 80, 80};
    ka.resize(15, -1);
    ka.insert(ka.end(), {90, 90, 90});
    const Seitenergebnis k =
        RECHNEARRAY(points(ka), params({"100"}, "", "", "36", "20", "1"), true);
    // Here the talk is added without rescaling: 80 + 90 * 20 % = 98 per examiner, 294 for three.
    // Element 6 holds the weighted talk sum, 3 * 18 = 54.
    expectElements(
        k,
        {{22, 80}, {6, 54}, {45, 98}, {46, 98}, {47, 98}, {48, 294}, {49, 98}, {51, 80}, {54, 100}},
        "Kundenauftrag");

    // another area: written 60 per examiner, oral 90
    std::vector<int> other = {60, 60, 60};
    other.resize(15, -1);
    other.insert(other.end(), {90, 90, 90});
    const Textzeilen p2 = params({"100"}, "", "", "12", "", "2");
    const Seitenergebnis held = RECHNEARRAY(points(other, true), p2, true);
    // Written counts twice and oral once: (2 * 60 + 90) / 3 = 70. Element 6 is the plain oral sum
    // of 270, unlike the weighted one of the Kundenauftrag.
    expectElements(held, {{45, 70}, {46, 70}, {47, 70}, {6, 270}, {48, 210}, {49, 70}},
                   "oral held");
    // The oral marks are still in the entries, so the examiner's element 45 stays at 70. The flag
    // acts on the totals: 2 * 60 / 3 = 40 per examiner, 120 in sum.
    const Seitenergebnis notHeld = RECHNEARRAY(points(other, false), p2, true);
    expectElements(notHeld, {{45, 70}, {6, 0}, {48, 120}, {49, 40}}, "oral not held");
}

TEST(Rechnearray, SkipEmptyParametersAndBlankWeightGap)
{
    // Both ways of getting no result are run on real marks of 50: the fourth argument set, and a
    // definition without lines. All elements must then be 0.
    std::vector<int> all(15, 50);
    for (const Seitenergebnis& z :
         {RECHNEARRAY(points(all), params({"100"}), false, true), RECHNEARRAY(points(all), {})})
        for (double v : z.e)
            EXPECT_EQ(v, 0);

    // weights 50, blank, 25, 25: rows 1, 3 and 4 are weighted, row 2 only enters element 2
    std::vector<int> pts = {10, 20, 30, 40, 40, 40, 60, 60, 60, 80, 80, 80};
    const Seitenergebnis g = RECHNEARRAY(points(pts), params({"50", "", "25", "25"}));
    // Examiner 1 has 10 + 60 + 80 = 150 in element 8, without the 40 of row 2, and 5 + 15 + 20 =
    // 40 weighted in element 22. With 45 and 50 for the others the sum is 135 and the mean 45.
    expectElements(g,
                   {{2, 120},
                    {8, 150},
                    {9, 160},
                    {10, 170},
                    {14, 10},
                    {15, 0},
                    {16, 15},
                    {17, 20},
                    {21, 45},
                    {22, 40},
                    {23, 45},
                    {24, 50},
                    {25, 135},
                    {26, 45},
                    {44, 45}},
                   "gap");
}

TEST(Result, Teil1RowsAndTotal)
{
    Ergebnistabelle t{};
    t[0] = {"72", "90", ""};
    t[1] = {"60", "120", ""};
    // A row with maximum 0 has no percentage to grade, so its third column must come back as it
    // was given.
    t[2] = {"0", "0", "keep"};
    const Ergebnistabelle r = RESULT(t, false, false);
    EXPECT_EQ(r[0][2], "3"); // 80 % is 240 on the 300 scale
    EXPECT_EQ(r[1][2], "4");
    EXPECT_EQ(r[2][2], "keep");
    EXPECT_EQ(r[2][0], "");
    // The third argument decides whether a zero is shown as "0" or left blank.
    EXPECT_EQ(RESULT(t, false, true)[2][0], "0");
    EXPECT_EQ(r[5][0], "132");
    EXPECT_EQ(r[5][1], "210");
    // In Teil 1 the last cell is a percentage: 132 / 210 * 100.
    EXPECT_EQ(r[5][2], "62,857");

    Ergebnistabelle none{};
    EXPECT_EQ(RESULT(none, false, true)[5][2], "0"); // no maximum at all: total 0
}

TEST(Result, Teil2BlockAndTotal)
{
    Ergebnistabelle t{};
    t[0] = {"80", "108", ""};
    t[1] = {"30", "36", ""};
    t[2] = {"25", "36", ""};
    t[3] = {"20", "30", ""};
    const Ergebnistabelle r = RESULT(t, true, false);
    // Row 4 sums rows 1 to 3: 30 + 25 + 20 = 75 out of 102. Its third column is 75 / 3, not a
    // percentage, and the total row likewise has 155 / 3 = 51,667.
    EXPECT_EQ(r[4], (std::array<QString, 3>{"75,000", "102", "25,000"}));
    EXPECT_EQ(r[5], (std::array<QString, 3>{"155,000", "210", "51,667"}));
    EXPECT_EQ(r[0][2], "3"); // 74.07 %
    EXPECT_EQ(r[1][2], "2"); // 83.33 %
}

// The Teil-1 summary panel: one row per group from the page's results, then the total.
TEST(SummaryPanel, GroupRowsWarningsAndTotal)
{
    struct Row {
        const char* punkte;
        double weight;
        const char* pts;
        const char* max;
        const char* grade;
        const char* warn;
    };
    // Points are on the 300 scale, where 90 is 30 % and the lowest mark for a 5. The warning is
    // the distance to the next better grade when it is small: 88 lacks 2 and 240 lacks 3 to 243
    // (81 %), while 85 lacks 5 and gives 0.
    const Row rows[] = {
        {"240", 30, "72", "90", "3", "3"},
        {"88", 30, "26,4", "90", "6", "2"},
        {"90", 30, "27", "90", "5", "0"},
        {"85", 30, "25,5", "90", "6", "0"},
    };
    for (const Row& r : rows) {
        const double a = toDouble(r.punkte);
        EXPECT_EQ(NULLTRIM(rounded(a * r.weight / 100, 2), false), r.pts) << r.punkte;
        EXPECT_EQ(NULLTRIM(rounded(300 * r.weight / 100, 2), false), r.max);
        EXPECT_EQ(NOTE(r.punkte), r.grade) << r.punkte;
        EXPECT_EQ(WARN(r.punkte), r.warn) << r.punkte;
    }
    EXPECT_EQ(NULLTRIM(rounded(80.0 * 30 / 100, 2), false), "24");
    EXPECT_EQ(NULLTRIM(rounded(240.0 / 3, 3), false), "80");

    // The weights add up to 100, so the maxima add up to 300. That lets the total of 231 go
    // straight into NOTE below, which expects the 300 scale.
    const double weights[] = {20, 40, 20, 10, 10};
    const double groupPoints[] = {240, 210, 270, 150, 300};
    Ergebnistabelle t{};
    for (int g = 0; g < 5; ++g) {
        t[static_cast<size_t>(g)][0] =
            NULLTRIM(rounded(groupPoints[g] * weights[g] / 100, 2), false);
        t[static_cast<size_t>(g)][1] = NULLTRIM(rounded(300 * weights[g] / 100, 2), false);
    }
    EXPECT_EQ(t[0][0], "48");
    EXPECT_EQ(t[1][0], "84");
    EXPECT_EQ(t[2][0], "54");
    EXPECT_EQ(t[3][0], "15");
    EXPECT_EQ(t[4][0], "30");
    const Ergebnistabelle r = RESULT(t, false, false);
    EXPECT_EQ(r[5][0], "231");
    EXPECT_EQ(r[5][1], "300");
    EXPECT_EQ(formatFixed(toDouble(r[5][2]), 3), "77,000");
    EXPECT_EQ(NULLTRIM(rounded(toDouble(r[5][0]) / toDouble(r[5][1]) * 100, 3), false), "77");
    EXPECT_EQ(NOTE(r[5][0]), "3");
    EXPECT_EQ(NULLTRIM(rounded(toDouble(r[5][2]) * 30 / 100, 2), false), "23,1");
}
