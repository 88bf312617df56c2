// The result matrix of Teil 1 and Teil 2, its totals and its pass marks.
#include "common/grading/Gruppensatz.h"
#include "common/grading/Matrix.h"
#include "common/grading/Noten.h"
#include "common/grading/Seite.h"

#include "fakes.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "teil2_candidate.h"

#include <gtest/gtest.h>
#include <map>

using namespace edk;
using namespace gradingtest;

namespace
{

// Takes the record by value and returns the changed copy, with the points right-aligned in columns
// 72 to 79. The examiners' entries stay as they are, so a test can make the two disagree.
QString withStoredPoints(QString record, const QString& pts)
{
    putAt(record, 72, pts.rightJustified(8));
    return record;
}

using Cells = std::vector<std::tuple<int, int, const char*>>;

// Rows and columns count from 1. The expected texts are read as UTF-8 because some contain
// umlauts.
void expectCells(const Ergebnismatrix& m, const Cells& cells, const char* what)
{
    for (const auto& [r, c, t] : cells)
        EXPECT_EQ(m(r, c), QString::fromUtf8(t)) << what << " cell (" << r << "," << c << ")";
}

} // namespace

TEST(Matrix, Teil2TotalsWithDefaultWeights)
{
    // With 50, 40 and 80 percent at weights 12, 12 and 10, Block 2 comes to 1880 / 34 = 55.29412.
    // Adding the Kundenauftrag, 70 at weight 36, gives 4400 / 70 = 62.85714 for Teil 2. Weighted
    // 70 to 30 with the 60 of Teil 1 this makes 44 + 18 = 62.
    const Ergebnismatrix m = Part2{}.build();
    // Each of the four areas takes two rows, 1 to 8, with its result in the second. Then follow
    // Block 2, Kundenauftrag, Teil 2, Teil 1 and the total.
    ASSERT_EQ(m.zeilen.size(), 13u);
    expectCells(m,
                {{1, 1, "Arbeitsaufgabe"},
                 {2, 1, "Fachgespräch"},
                 {3, 1, "Systementwurf"},
                 {4, 1, "mündlich"},
                 {9, 1, "Block 2"},
                 {10, 1, "Kundenauftrag"},
                 {11, 1, "Teil 2 "},
                 {12, 1, "Teil 1"},
                 {13, 1, "Gesamtergebnis"},
                 {9, 12, "55,29412"},
                 {9, 2, "0,48571429"},
                 {10, 2, "0,51428571"},
                 {10, 12, "70"},
                 {10, 13, "3"},
                 {11, 5, "62,85714"},
                 {11, 3, "44"},
                 {11, 12, "62,85714"},
                 {12, 3, "18"},
                 {12, 12, "60"},
                 {13, 12, "62"},
                 {13, 13, "4"},
                 {13, 14, "ausreichend"},
                 {9, 14, "ausreichend"},
                 {4, 13, "4"},
                 {6, 13, "5"},
                 {8, 13, "3"},
                 {4, 15, "X"},
                 {6, 15, "X"},
                 {8, 15, "X"},
                 {10, 15, "X"},
                 {9, 5, " "},
                 {11, 16, "70"},
                 {12, 16, "30"},
                 {9, 16, "34"},
                 {10, 16, "36"}},
                "default");
    EXPECT_TRUE(m.entscheidung.bestanden);
}

TEST(Matrix, Teil2WisoExemption)
{
    Part2 p;
    p.wiso = true;
    // Without area 4 its weight leaves every divisor: Block 2 is 1080 / 24 = 45 and Teil 2 is 3600
    // / 60 = 60. The shares of the two parts become 60/90 and 30/90, so 60 percent in each gives
    // 40 + 20.
    const Ergebnismatrix m = p.build();
    expectCells(m,
                {{9, 12, "45"},
                 {9, 4, "6,42857143"},
                 {9, 5, "WiSo befreit"},
                 {11, 5, "51,42857"},
                 {11, 12, "60"},
                 {11, 3, "40"},
                 {12, 3, "20"},
                 {13, 12, "60"},
                 {8, 9, " "},
                 {8, 11, " "},
                 {8, 10, " "},
                 {8, 12, " "},
                 {8, 13, " "},
                 {8, 14, "WiSo befreit"},
                 {7, 6, " "},
                 {7, 8, " "}},
                "WiSo exempt");
    EXPECT_TRUE(m.entscheidung.bestanden);
}

TEST(Matrix, Teil2KundenauftragRowsAndOralExamination)
{
    Part2 p;
    p.ka = 60;
    // Examiner points of 60 sum to 180 and those of the Fachgespräch, 90 each, to 270. Weighted
    // 0.8 and 0.2 they give 144 and 54. The Fachgespräch counts although this record sets no flag.
    p.extra["G1_G"] = areaRecord(same(6, 60), same(3, 90));
    // The flag marks the oral examination as held. Written 180 x 2 plus oral 270 x 1 is 630 of
    // 900, or 70 percent; the factor 1.2 turns this into 756 of 1080.
    p.extra["G2_G"] = areaRecord(same(3, 60), same(3, 90), true);
    const Ergebnismatrix m = p.build();
    expectCells(m,
                {{1, 2, "60"},
                 {1, 3, "60"},
                 {1, 4, "60"},
                 {1, 6, "0,8"},
                 {1, 7, "144"},
                 {1, 8, "240"},
                 {2, 5, "270"},
                 {2, 6, "0,2"},
                 {2, 7, "54"},
                 {2, 8, "60"},
                 {1, 9, "3,6"},
                 {2, 9, "3,6"},
                 {1, 11, "864"},
                 {2, 11, "216"},
                 // area 2 with the oral examination: written twice, oral once
                 {3, 6, "2"},
                 {3, 7, "360"},
                 {3, 8, "600"},
                 {4, 5, "270"},
                 {4, 6, "1"},
                 {4, 8, "300"},
                 {4, 9, "1,2"},
                 {4, 10, "756"},
                 {4, 11, "1080"},
                 {4, 12, "70"}},
                "oral");

    p.fg = ""; // no Fachgespräch weight: the written work counts alone
    expectCells(p.build(), {{1, 6, "1"}, {2, 6, " "}}, "no Fachgespräch weight");
}

TEST(Matrix, Teil2RepeatCandidateTakesStoredResults)
{
    Part2 p;
    p.extra["WH"] = "21";
    // Each position in G5_G stands for one area: the 1 in positions 1 and 3 takes over areas 1 and
    // 3 from their stored results.
    p.extra["G5_G"] = "1 1 ";
    // The entries of 99 are decoys: they must not show up in the result. The stored 75,6 of a
    // maximum of 108 is 70 percent, and 30 of 36 in area 3 is 83.33333 percent.
    p.extra["G1_G"] = withStoredPoints(areaRecord(same(6, 99), same(3, 99)), "75,6000");
    p.extra["G3_G"] = withStoredPoints(areaRecord(same(3, 99)), "30,0000");
    const Ergebnismatrix m = p.build();
    // The uneven figures come from calculating on with rounded cells: 720 x 83.33333 / 100 is
    // 599.99998, and 70 x 0.51428571 is 35.9999997. Rounding at another step would change these
    // texts.
    expectCells(m,
                {{5, 2, " "},
                 {5, 3, " "},
                 {5, 5, " "},
                 {6, 12, "83,33333"},
                 {6, 11, "720"},
                 {6, 10, "599,99998"},
                 {6, 13, "2"},
                 {1, 2, " "},
                 {2, 2, " "},
                 // the Kundenauftrag from its stored points, on its real maximum
                 {10, 12, "70"},
                 {10, 11, "1080"},
                 {10, 10, "756"},
                 {10, 7, "210"},
                 {10, 13, "3"},
                 {10, 14, "befriedigend"},
                 {10, 3, "35,9999997"}},
                "repeat");

    // stored area points of 0: percentage 0, no grade
    p.extra["G3_G"] = areaRecord(same(3, 99));
    // Area 3 is still flagged as taken over but has no stored points now. The entries of 99 must
    // not step in for them.
    expectCells(p.build(), {{6, 12, " "}, {6, 13, " "}, {6, 14, "X"}}, "no stored points");

    // flags set, but Teil 1 repeated: stored points unused, written examiner cells 0
    p.extra["WH"] = "11";
    // The stored points are put back so that the blank percentage can only come from the changed
    // WH, not from missing points.
    p.extra["G3_G"] = withStoredPoints(areaRecord(same(3, 99)), "30,0000");
    expectCells(p.build(), {{5, 2, " "}, {6, 12, " "}}, "Teil-1 repeat");
}

TEST(Matrix, Teil2PassMarksFollowTheOneDecision)
{
    // part2 and exam are separate expectations, since Teil 2 can be passed while the whole
    // examination is not. The marks string has one character per area in the order of rows 4, 6,
    // 8, 10, a blank meaning no pass mark.
    struct Case {
        const char* name;
        int ka, a2, a3, a4;
        const char* pp100;
        const char* storedKa; // Kundenauftrag taken over with these stored points, or null
        bool part2, exam;
        const char* marks; // column 15 of rows 4, 6, 8, 10
    };
    // Each failing case breaks a single rule while the rest holds. With grades 5 5 3, Teil 2 still
    // reaches 4180 / 70 = 59.7 percent. In the case below half of the maximum, 3450 / 70 = 49.3
    // percent fails although one area below 50 is allowed. The last case stores 53,9946 of 108,
    // which is 49.995 percent: rounded to two decimals it would pass.
    const Case cases[] = {
        {"all met", 70, 50, 40, 80, "60,00", nullptr, true, true, "XXXX"},
        {"grades 5 5 3", 70, 40, 40, 70, "60,00", nullptr, false, false, "  XX"},
        {"grade 6", 70, 20, 70, 70, "60,00", nullptr, false, false, " XXX"},
        {"total below 50, Teil 2 passed", 50, 50, 50, 50, "10,00", nullptr, true, false, "XXXX"},
        {"Teil 1 below 50 alone does not fail", 70, 50, 40, 80, "30,00", nullptr, true, true,
         "XXXX"},
        {"Teil 2 below half of its maximum", 50, 50, 50, 45, "90,00", nullptr, false, false,
         "XXXX"},
        {"Kundenauftrag 150 of 300", 0, 70, 70, 70, "60,00", "54,0000", true, true, "XXXX"},
        {"Kundenauftrag 149.985 of 300 is graded 5 as on the capture page", 0, 70, 70, 70, "60,00",
         "53,9946", false, false, "XXX "},
    };
    for (const Case& c : cases) {
        Part2 p;
        p.ka = c.ka;
        p.a2 = c.a2;
        p.a3 = c.a3;
        p.a4 = c.a4;
        p.pp100 = c.pp100;
        // The stored credit that goes with the percentage (Teil 1 weighs 30).
        p.pp = formatFixed(toDouble(c.pp100) * 0.3, 2);
        if (c.storedKa) {
            p.extra["WH"] = "21";
            // Only the Kundenauftrag is taken over. Its record has no examiner points, so the
            // result can come from the stored points alone.
            p.extra["G5_G"] = "1   ";
            p.extra["G1_G"] = withStoredPoints(areaRecord({}), c.storedKa);
        }
        const Ergebnismatrix m = p.build();
        EXPECT_EQ(m.entscheidung.teil2Bestanden, c.part2) << c.name;
        EXPECT_EQ(m.entscheidung.bestanden, c.exam) << c.name;
        // Comparing the two conditions checks both directions: the text must be there on failing
        // and must be absent on passing.
        EXPECT_EQ(m(9, 14) == "nicht bestanden", !c.part2) << c.name;
        EXPECT_EQ(m(13, 14) == "nicht bestanden", !c.exam) << c.name;
        if (!c.part2) {
            EXPECT_EQ(m(9, 15), " ") << c.name;
        }
        QString marks;
        for (int r : {4, 6, 8, 10})
            marks += m(r, 15) == "X" ? "X" : " ";
        EXPECT_EQ(marks, QString::fromLatin1(c.marks)) << c.name;

        // the verdict of the capture window for the same candidate agrees
        ErgebnisOptionen o;
        o.quiet = true;
        o.wichtungKundenauftrag = 36;
        Ergebniswerte w;
        for (int a = 0; a < 4; ++a) {
            // ERGEBNIS expects the Kundenauftrag first, but the matrix has it in row 10, after the
            // other areas in rows 4, 6 and 8.
            const int row = a == 0 ? 10 : 2 * a + 2;
            w(a + 1) = toDouble(m(row, 13));
        }
        // Turns percentages back into points. Each maximum is three times the area weight, 108,
        // 36, 36 and 30, so 70 percent of the Kundenauftrag is 75.6. The maximum of Teil 2 below,
        // 210, is their sum.
        w(5) = roundCommercial(toDouble(m(10, 12)) * 108 / 100, 3);
        w(6) = roundCommercial(toDouble(m(4, 12)) * 36 / 100, 3);
        w(7) = roundCommercial(toDouble(m(6, 12)) * 36 / 100, 3);
        w(8) = roundCommercial(toDouble(m(8, 12)) * 30 / 100, 3);
        w(9) = toDouble(m(11, 3));
        w(10) = toDouble(m(12, 3));
        w(11) = 210;
        EXPECT_EQ(ERGEBNIS(testsupport::context(), nullptr, w, o).bestanden, c.exam) << c.name;
    }
}

// The capture pages grade an area by its points on the 300 scale; the matrix must give the same
// grade for the same points, also when they lie 0.01 below a limit (149.99 of 300 is 49.99667 %,
// which rounded as a percentage would already reach 50).
TEST(Matrix, GradesAgreeWithTheCapturePagesJustBelowALimit)
{
    struct Case {
        const char* name;
        std::vector<int> ka;    // Kundenauftrag: sub-areas (weights 33, 47), then Fachgespräch
        std::vector<int> area2; // Systementwurf: sub-areas (weights 33, 67)
        int row;                // matrix row graded
        const char* grade;
        bool part2;
    };
    // The Kundenauftrag sums to 197 x 0.47 + 287 x 0.2 = 92.59 + 57.4 = 149.99. Systementwurf has
    // 18 x 0.33 + 215 x 0.67 = 5.94 + 144.05 = 149.99; one more point in the last entry lifts it
    // over the limit to 150.66. A 5 in the Kundenauftrag fails Teil 2, a single 5 in Systementwurf
    // does not.
    const Case cases[] = {
        {"Kundenauftrag 149.99",
         {0, 0, 0, 66, 66, 65, -1, -1, -1, -1, -1, -1, -1, -1, -1, 96, 96, 95},
         {70, 70, 70, 70, 70, 70},
         10,
         "5",
         false},
        {"Systementwurf 149.99", same(6, 70), {6, 6, 6, 72, 72, 71}, 4, "5", true},
        {"Systementwurf 150", same(6, 70), {6, 6, 6, 72, 72, 72}, 4, "4", true},
    };
    const Gruppenlieferant groups = [](int g) -> Textzeilen {
        switch (g) {
        case 1:
            // The Fachgespräch weight belongs to the same hundred as the sub-areas: 33 + 47 + 20.
            return groupParams({"33", "47"}, "", "", "36", "20", "1", "Kundenauftrag");
        case 2:
            return groupParams({"33", "67"}, "", "", "12", "", "2", "Systementwurf");
        case 3:
            return groupParams({"100"}, "", "", "12", "", "3", "Funktions- und Systemanalyse");
        default:
            return groupParams({"100"}, "", "", "10", "", "4", "WiSo");
        }
    };
    for (const Case& c : cases) {
        Record r;
        std::vector<int> ka = c.ka;
        // Cases with six entries leave out the Fachgespräch. The blanks up to entry 15 keep its
        // three entries in places 16 to 18, where they are looked for.
        if (ka.size() == 6) {
            ka.resize(15, -1);
            ka.insert(ka.end(), {70, 70, 70});
        }
        r["G1_G"] = packGroup(ka);
        r["G2_G"] = areaRecord(c.area2);
        r["G3_G"] = areaRecord(same(3, 70));
        r["G4_G"] = areaRecord(same(3, 70));
        r["PP100"] = "60,00";
        const Ergebnismatrix m = AUSGABEMATRIX(RecordSatz(r), true, groups, GradingSettings{});

        // the capture page's figure on the 300 scale for the same points
        const int g = c.row == 10 ? 1 : 2;
        const Seitenergebnis e =
            RECHNEARRAY(LIESDATEN(g == 1 ? r["G1_G"] : r["G2_G"]), groups(g), true);
        // The Kundenauftrag needs the page figure that includes the Fachgespräch, number 48;
        // without that share it could not reach 149.99. The other area has none and is read from
        // number 25.
        const double onPage = g == 1 ? e(48) : e(25);
        EXPECT_EQ(NOTE(onPage), QString::fromLatin1(c.grade)) << c.name << " page " << onPage;
        EXPECT_EQ(m(c.row, 13), QString::fromLatin1(c.grade)) << c.name;
        EXPECT_EQ(m.entscheidung.teil2Bestanden, c.part2) << c.name;
    }
}

namespace
{

Gruppenlieferant part1Groups(const QString& sg1 = "", const QString& sg2 = "")
{
    // The weights are captured by value because the returned function outlives the parameters.
    return [sg1, sg2](int g) {
        static const char* weights[] = {"20", "40", "20", "10", "10"};
        return groupParams({"20", "40", "20", "10", "10"}, sg1, sg2, weights[g - 1], "",
                           QString::number(g), QStringLiteral("Gruppe %1").arg(g));
    };
}

Record part1Record(int points)
{
    Record r;
    for (int g = 1; g <= 5; ++g)
        r[QStringLiteral("G%1").arg(g)] = areaRecord(same(15, points));
    return r;
}

} // namespace

TEST(Matrix, Teil1GroupsTalkPhasesAndTotal)
{
    GradingSettings s;
    Record r = part1Record(50);
    // The talk phase has weight 10 but its flag is not set, so it must not count: 150 of 300 stays
    // 50 percent, and group 1 with its weight of 20 gets 30 of 60. The share of Teil 1 in the
    // examination is 50 x 0.3 = 15.
    Ergebnismatrix m = AUSGABEMATRIX(RecordSatz(r), false, part1Groups("10"), s);
    // Five groups of two rows each, the group's result in the second, and the total in row 11.
    ASSERT_EQ(m.zeilen.size(), 11u);
    expectCells(m,
                {{1, 1, "Gruppe 1"},
                 {2, 1, "sit.GesprPhase"},
                 {1, 2, "50"},
                 {1, 5, "150"},
                 {1, 6, "1"},
                 {1, 7, "150"},
                 {1, 8, "300"},
                 {1, 13, ""},
                 {1, 14, ""},
                 {2, 9, "0,2"},
                 {2, 10, "30"},
                 {2, 11, "60"},
                 {2, 12, "50"},
                 {2, 13, "4"},
                 {2, 14, "ausreichend"},
                 {4, 10, "60"},
                 {4, 11, "120"},
                 {11, 1, "Teil 1"},
                 {11, 10, "150"},
                 {11, 11, "300"},
                 {11, 16, "100"},
                 {11, 12, "50"},
                 {11, 2, "0,3"},
                 {11, 3, "15"},
                 {11, 13, "4"},
                 {11, 14, "ausreichend"}},
                "Teil 1");

    // first talk phase held, weight 10, 80 points each
    r["G1"] = areaRecord(same(15, 50), same(3, 80), true);
    // The talk phase adds to points and maximum alike: 150 + 240 x 0.1 = 174 of 330, or 52.72727
    // percent. On the group's 60 points that is 31.63636.
    m = AUSGABEMATRIX(RecordSatz(r), false, part1Groups("10"), s);
    expectCells(m,
                {{2, 2, "80"},
                 {2, 5, "240"},
                 {2, 6, "0,1"},
                 {2, 7, "24"},
                 {2, 8, "30"},
                 {2, 10, "31,63636"},
                 {2, 11, "60"},
                 {2, 12, "52,72727"}},
                "talk phase");

    // both talk phases of equal weight: the examiners' means, twice the weight
    r["G1"] = areaRecord(same(15, 50), {80, 80, 80, 60, 60, 60}, true, true);
    // Each examiner's two marks, 80 and 60, average to 70. Their sum of 210 counts with 0.1 + 0.1
    // = 0.2.
    m = AUSGABEMATRIX(RecordSatz(r), false, part1Groups("10", "10"), s);
    expectCells(m, {{2, 2, "70"}, {2, 5, "210"}, {2, 6, "0,2"}, {2, 7, "42"}, {2, 8, "60"}},
                "both talk phases");

    // differing weights 10 and 30: each phase with its own weight
    m = AUSGABEMATRIX(RecordSatz(r), false, part1Groups("10", "30"), s);
    // The mean is weighted: (80 x 10 + 60 x 30) / 40 = 65. With it the group has 228 of 420. The
    // percentage is taken from the rounded 32.57143 of 60 and therefore ends in 2; computed
    // straight from 228 / 420 it would end in 1.
    expectCells(m,
                {{2, 2, "65"},
                 {2, 5, "195"},
                 {2, 6, "0,4"},
                 {2, 7, "78"},
                 {2, 8, "120"},
                 {2, 10, "32,57143"},
                 {2, 12, "54,28572"}},
                "differing talk-phase weights");
}

TEST(Matrix, ZerosFollowDisplayNullAndMissingGroupsGiveNoMatrix)
{
    GradingSettings s;
    Record empty;
    s.displayNull = false;
    // An empty record still gives a matrix, because the group definitions exist. displayNull
    // changes how a zero is shown, as a blank or as "0"; the grade stays blank in both cases.
    Ergebnismatrix off = AUSGABEMATRIX(RecordSatz(empty), false, part1Groups(), s);
    s.displayNull = true;
    Ergebnismatrix on = AUSGABEMATRIX(RecordSatz(empty), false, part1Groups(), s);
    expectCells(off, {{1, 2, " "}, {2, 12, " "}, {2, 13, " "}, {2, 14, "X"}, {1, 13, ""}}, "off");
    expectCells(on, {{1, 2, "0"}, {2, 12, "0"}, {2, 13, " "}, {1, 6, "1"}}, "on");
    EXPECT_EQ(Part2{}.build(true).zeilen.size(), 13u);

    // One missing definition, here group 3, is enough to give up the whole matrix instead of
    // returning a partial one.
    const Gruppenlieferant missing = [](int g) {
        return g == 3 ? Textzeilen{} : groupParams({"100"});
    };
    EXPECT_TRUE(AUSGABEMATRIX(RecordSatz(empty), false, missing, s).empty());
}

TEST(Matrix, ReadsGroupsFromThePeriodsWeightingTable)
{
    ui::ScopedUi ui;
    MemDb db;
    auto t = std::make_shared<TableData>();
    t->fields = wichtungFields();
    t->records.push_back(wichtungRecord("1", "1",
                                        {{"Planung", "20", {"100"}},
                                         {"Montage", "40", {"100"}},
                                         {"Sicherheit", "20", {"100"}},
                                         {"Fehlersuche", "10", {"100"}},
                                         {"Übergabe", "10", {"100"}}}));
    // The table is looked up under the period's folder and a name built with the short form of the
    // period, so the key has to match both.
    db.tables["2024SO/24SO_WICHTUNG"] = t;
    GradingSettings s;
    bool abbruch = false;
    Record r = part1Record(80);
    Ergebnismatrix m =
        AUSGABEMATRIX(testsupport::context(), RecordSatz(r), false, "2024SO", db, s, abbruch);
    ASSERT_FALSE(m.empty());
    // Group g starts in row 2g-1, so row 5 carries the name of the third group.
    EXPECT_EQ(m(5, 1), "Sicherheit");
    EXPECT_EQ(m(11, 12), "80");
    EXPECT_FALSE(abbruch);

    // The table has a single record, for Teil 1. Asking for Teil 2 therefore returns an empty
    // matrix, sets abbruch and shows a message; the earlier successful call left abbruch false.
    m = AUSGABEMATRIX(testsupport::context(), RecordSatz(r), true, "2024SO", db, s,
                      abbruch); // no Teil-2 record
    EXPECT_TRUE(m.empty());
    EXPECT_TRUE(abbruch);
    EXPECT_TRUE(ui->shown("Fehlende Wichtungs-Parameter"));
}

// The lists decide from the matrix, the stored pass flag, the capture and the plausibility check
// from the results stored in the record. Stored as the Teil-2 save stores them, the same record
// gets the same verdict for the same reasons from both.
TEST(Matrix, DecidesAsTheResultsStoredInTheSameRecord)
{
    struct Case {
        const char* name;
        int ka, a2, a3, a4;
        bool wiso;
        bool wisoMaximumStored; // the exempt WiSo area still holds the page's maximum
        bool passed;
    };
    // The first failing case has 54.6 percent overall and the second 61.1, so they fail by their
    // areas and not by the total. In the exempt cases the candidate has 100.8 points: 56 percent
    // of 180, but 48 percent of 210. If the stored WiSo maximum of 30 were counted, the last case
    // would wrongly fail.
    const Case cases[] = {
        {"passed", 70, 50, 40, 80, false, false, true},
        {"Kundenauftrag below half", 40, 70, 70, 70, false, false, false},
        {"two areas below half", 70, 40, 40, 80, false, false, false},
        {"exempt", 60, 50, 50, 0, true, false, true},
        {"exempt, WiSo maximum still stored", 60, 50, 50, 0, true, true, true},
    };
    const double weights[] = {36, 12, 12, 10}; // as Part2::groups gives them
    const int rows[] = {10, 4, 6, 8};          // the matrix row holding each area's result
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Part2 p{.ka = c.ka, .a2 = c.a2, .a3 = c.a3, .a4 = c.a4, .wiso = c.wiso, .extra = {}};
        const Ergebnismatrix m = p.build();
        ASSERT_FALSE(m.empty());
        EXPECT_EQ(m.entscheidung.bestanden, c.passed);

        // Rebuilds the stored results from the matrix: points as a percentage of the maximum 3 x
        // weight, the maximum itself and the first character of the grade. For area 2, 50 percent
        // at weight 12 is stored as 18 of 36.
        Record r = p.record();
        for (int g = 1; g <= 4; ++g) {
            const QString field = QStringLiteral("G%1_G").arg(g);
            QString rec = r[field];
            const double w = weights[g - 1];
            if (c.wiso && g == 4) {
                if (c.wisoMaximumStored) {
                    putAt(rec, 72, formatFixed(0, 4, 8));
                    putAt(rec, 81, formatFixed(3 * w, 4, 8));
                }
            } else {
                const int row = rows[g - 1];
                putAt(rec, 72, formatFixed(toDouble(m(row, 12)) * 3 * w / 100, 4, 8));
                putAt(rec, 81, formatFixed(3 * w, 4, 8));
                putAt(rec, 90, m(row, 13).left(1));
            }
            r[field] = rec;
        }
        r["PP_G"] = m(11, 3);
        const RecordSatz satz(r);
        EXPECT_EQ(gespeichertBestanden(satz), m.entscheidung.bestanden);
        const Entscheidung d =
            entscheide(gespeicherteErgebniswerte(satz), weights[0], c.wiso, false);
        // Comparing the violated rules is stricter than comparing verdicts, since two decisions
        // can both fail for different reasons.
        EXPECT_EQ(d.verletzt, m.entscheidung.verletzt);
    }
}

TEST(Matrix, NumbersKeptAsNumbersGiveTheSameTextsAndValues)
{
    auto compare = [](const Satz& rec, bool teil2, const Gruppenlieferant& groups, bool dn) {
        GradingSettings s;
        s.displayNull = dn;
        const Ergebnismatrix texte = AUSGABEMATRIX(rec, teil2, groups, s);
        const Matrixwerte werte = AUSGABEWERTE(rec, teil2, groups, s);
        ASSERT_FALSE(texte.empty());
        // Each cell is compared as text and as number. The number must equal the one read back
        // from the text, so a value kept with more digits than are shown would fail here.
        for (int r = 1; r <= static_cast<int>(texte.zeilen.size()); ++r)
            for (int c = 1; c <= 16; ++c) {
                EXPECT_EQ(werte(r, c), texte(r, c)) << r << "," << c;
                EXPECT_EQ(werte.wert(r, c), toDouble(texte(r, c))) << r << "," << c;
            }
        EXPECT_EQ(werte.entscheidung.bestanden, texte.entscheidung.bestanden);
    };
    for (bool dn : {false, true}) {
        const Part2 p2;
        compare(RecordSatz(p2.record()), true, p2.groups(), dn);
        // Starts at 0, where displayNull makes a difference, and goes in steps of 7 up to 98.
        for (int points = 0; points <= 100; points += 7)
            compare(RecordSatz(part1Record(points)), false, part1Groups("10"), dn);
    }
}

// A run of matrices (a list, an export) reads each group definition once and builds the same
// matrices as a matrix built alone; a missing definition is asked for again at its next use.
TEST(Matrix, ARunsGroupDefinitionsAreReadOnceAndGiveTheSameMatrices)
{
    GradingSettings s;
    std::map<int, int> asked;
    const Part2 p2;
    const Gruppenlieferant alone = p2.groups();
    // The function refers to asked and alone, so both are declared before run and outlive it. The
    // expected matrices below use alone directly and leave the counts untouched.
    Gruppendefinitionen run([&](int g) {
        ++asked[g];
        return alone(g);
    });
    for (int ka : {0, 45, 70, 100}) {
        // The points differ from candidate to candidate, so anything kept beyond the group
        // definitions would show up as a wrong matrix.
        const Part2 p{.ka = ka, .a2 = 100 - ka, .a3 = 40, .a4 = ka / 2, .extra = {}};
        const RecordSatz rec(p.record());
        const Ergebnismatrix expected = AUSGABEMATRIX(rec, true, alone, s);
        const Ergebnismatrix got = AUSGABEWERTE(rec, true, run, s).texte();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.zeilen, expected.zeilen) << ka;
        EXPECT_EQ(got.entscheidung.bestanden, expected.entscheidung.bestanden) << ka;
    }
    // Comparing the whole map also proves that no group other than 1 to 4 was asked for.
    EXPECT_EQ(asked, (std::map<int, int>{{1, 1}, {2, 1}, {3, 1}, {4, 1}}));

    int missingAsked = 0;
    Gruppendefinitionen missing([&](int g) {
        // Counts the requests for the missing group 2 only. Two matrices must give two requests:
        // an empty definition is not kept, so one that appears later can still be picked up.
        missingAsked += g == 2;
        return g == 2 ? Textzeilen{} : alone(g);
    });
    const RecordSatz rec(p2.record());
    EXPECT_TRUE(AUSGABEWERTE(rec, true, missing, s).empty());
    EXPECT_TRUE(AUSGABEWERTE(rec, true, missing, s).empty());
    EXPECT_EQ(missingAsked, 2);
}
