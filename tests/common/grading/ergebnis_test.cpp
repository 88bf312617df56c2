// The pass/fail decision, its verdict texts and the recomputation of a stored pass flag.
#include "common/grading/Ergebnis.h"

#include "fakes.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

#include <gtest/gtest.h>

using namespace edk;
using namespace gradingtest;

namespace
{

// The eleven values go by position. 0 to 3 are grades (Kundenauftrag, then the three other areas),
// 4 to 7 are the points of the same four areas, 8 and 9 are what Teil 2 and Teil 1 add to the
// total, and 10 is the maximum for the sum of 4 to 7.
Ergebniswerte werte(std::array<double, 11> v)
{
    Ergebniswerte w;
    w.v = v;
    return w;
}

// Meets all six rules: 70 + 25 + 25 + 20 = 140 of 210 points is above half, and 50 + 20 = 70 is
// above the 50 needed in total. Tests that want one rule broken change only the values that rule
// reads.
const Ergebniswerte kPass = werte({3, 3, 3, 3, 70, 25, 25, 20, 50, 20, 210});

// The default weight 36 stands for a Kundenauftrag maximum of 108 points, three times the weight,
// which is the figure the rule 2 text reports.
ErgebnisOptionen opts(bool quiet, double ka = 36, bool wiso = false)
{
    ErgebnisOptionen o;
    o.quiet = quiet;
    o.wichtungKundenauftrag = ka;
    o.wisoBefreit = wiso;
    return o;
}

} // namespace

TEST(Entscheidung, RulesTableDriven)
{
    struct Case {
        const char* name;
        std::array<double, 11> v;
        bool wiso;
        // Index 0 is rule 1. An empty {} sets all six to false, so it means that no rule is
        // broken.
        std::array<bool, 6> failed;
    };
    // The sums behind the edge rows: 60 + 15 + 15 + 15 = 105 is exactly half of 210 and passes.
    // With the WiSo exemption the last 15 drops out, leaving 90 against the same 210, so rule 5
    // fails. The total is rounded to three decimals before it is compared: 49.9996 becomes 50.000,
    // while 49.9994 becomes 49.999 and breaks rule 6.
    const Case cases[] = {
        {"all met", {3, 3, 3, 3, 70, 25, 25, 20, 50, 20, 210}, false, {}},
        {"no Kundenauftrag points",
         {0, 3, 3, 3, 0, 25, 25, 20, 50, 20, 210},
         false,
         {true, false, false, false, true, false}},
        {"Kundenauftrag grade 5",
         {5, 3, 3, 3, 40, 25, 25, 20, 50, 20, 210},
         false,
         {false, true, false, false, false, false}},
        {"grades 5 6 4",
         {3, 5, 6, 4, 70, 25, 25, 20, 50, 20, 210},
         false,
         {false, false, true, true, false, false}},
        {"grades 5 4 4", {3, 5, 4, 4, 70, 25, 25, 20, 50, 20, 210}, false, {}},
        {"grade 6 alone",
         {3, 4, 4, 6, 70, 25, 25, 20, 50, 20, 210},
         false,
         {false, false, false, true, false, false}},
        {"exactly half of the maximum", {3, 3, 3, 3, 60, 15, 15, 15, 50, 20, 210}, false, {}},
        {"WiSo exempt leaves out value 8",
         {3, 3, 3, 0, 60, 15, 15, 15, 50, 20, 210},
         true,
         {false, false, false, false, true, false}},
        {"zero maximum",
         {3, 3, 3, 3, 70, 25, 25, 20, 50, 20, 0},
         false,
         {false, false, false, false, true, false}},
        {"total 49.9996 rounds to 50", {3, 3, 3, 3, 70, 25, 25, 20, 29.9996, 20, 210}, false, {}},
        {"total 49.9994",
         {3, 3, 3, 3, 70, 25, 25, 20, 29.9994, 20, 210},
         false,
         {false, false, false, false, false, true}},
    };
    for (const Case& c : cases) {
        const Entscheidung d = entscheide(werte(c.v), 36, c.wiso, false);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(d.verletzt[static_cast<size_t>(i)], c.failed[static_cast<size_t>(i)])
                << c.name << " rule " << i + 1;
        // The overall result needs all six rules, the Teil 2 result only the first five. Rule 6
        // judges the total of both parts, so a candidate can pass Teil 2 and still fail the
        // examination, as in the row with 49.9994.
        bool any = false, any2 = false;
        for (int i = 0; i < 6; ++i) {
            any = any || c.failed[static_cast<size_t>(i)];
            if (i < 5)
                any2 = any2 || c.failed[static_cast<size_t>(i)];
        }
        EXPECT_EQ(d.bestanden, !any) << c.name;
        EXPECT_EQ(d.teil2Bestanden, !any2) << c.name;
    }
}

TEST(Ergebnis, PassedVerdictQuietAndShown)
{
    ui::ScopedUi s;
    ErgebnisAntwort a = ERGEBNIS(testsupport::context(), nullptr, kPass, opts(true));
    EXPECT_TRUE(a.bestanden);
    EXPECT_EQ(a.text, "Die Prüfung ist bestanden !");
    EXPECT_TRUE(s->boxes.empty());

    // Exactly one box after both calls also shows that the quiet call added none.
    a = ERGEBNIS(testsupport::context(), nullptr, kPass, opts(false));
    ASSERT_EQ(s->boxes.size(), 1u);
    EXPECT_EQ(s->boxes[0].caption, "Prüfungsergebnis");
    EXPECT_EQ(s->boxes[0].text,
              "Die Prüfung ist bestanden !\r\nAls Summe der Bewertung von GP1 und GP2 wurden 70 "
              "von 100 Punkten erreicht.\r\nDas entspricht einer Gesamtnote von  3");

    // Teil 2 alone brings 60 + 0 = 60, enough for rule 6, so the verdict stays positive and the
    // hint about the missing Teil 1 points is appended to it.
    Ergebniswerte noPart1 = werte({3, 3, 3, 3, 70, 25, 25, 20, 60, 0, 210});
    a = ERGEBNIS(testsupport::context(), nullptr, noPart1, opts(false));
    EXPECT_TRUE(a.text.endsWith("\r\nObwohl in GP1 keine Punkte erfasst sind, ist die Punktezahl "
                                "aus GP2 ausreichend für das Bestehen der Prüfung.\r\nDer Prüfling "
                                "muss aber an Teil 1 teilgenommen haben (wenn auch ohne Punkte)."));
}

TEST(Ergebnis, FailedReasonTexts)
{
    ui::ScopedUi s;
    // rule 1 with rule 5 still checking the other areas
    Ergebniswerte w = werte({0, 3, 3, 3, 0, 25, 25, 20, 50, 20, 210});
    // The missing Kundenauftrag points do not end the check: rule 5 still adds 0 + 25 + 25 + 20 =
    // 70, which is 33,333 % of 210, and both reasons appear in rule order.
    ErgebnisAntwort a = ERGEBNIS(testsupport::context(), nullptr, w, opts(true));
    EXPECT_FALSE(a.bestanden);
    EXPECT_EQ(a.text,
              "Die Prüfung ist nicht bestanden ! Begründung:\r\n\r\n"
              "In der Gruppe Kundenauftrag der Gesellenprüfung-Teil 2 sind noch keine Punkte "
              "erfasst.\r\nEine Berechnung des Gesamtergebnisses ist daher nicht möglich.\r\n\r\n"
              "Die Summe der Prüfungsbereiche 1 bis 4 der Gesellenprüfung-Teil 2 muss 50 % der "
              "max. Punkte erreichen.\r\nEs wurden 70 Punkte = 33,333 % von 210 Punkten "
              "erreicht.\r\n\r\n");

    // rule 2 with and without the Kundenauftrag weight
    w = werte({5, 3, 3, 3, 40, 25, 25, 20, 50, 20, 210});
    // 40 points against 3 * 36 = 108 give 37,037 %. With a weight of 0 there is no maximum to
    // divide by, so the text names the missing weight instead, and the rule still counts as
    // broken.
    EXPECT_TRUE(
        ERGEBNIS(testsupport::context(), nullptr, w, opts(true))
            .text.contains("Es wurden 40 Punkte = 37,037 % von 108 Punkten erreicht.\r\n\r\n"));
    EXPECT_TRUE(ERGEBNIS(testsupport::context(), nullptr, w, opts(true, 0))
                    .text.contains("Wichtung Kundenauftrag fehlt\r\n\r\n"));
    EXPECT_FALSE(ERGEBNIS(testsupport::context(), nullptr, w, opts(true, 0)).bestanden);

    // rules 3 and 4
    w = werte({3, 5, 6, 4, 70, 25, 25, 20, 50, 20, 210});
    const QString t = ERGEBNIS(testsupport::context(), nullptr, w, opts(true)).text;
    // Grades 5 and 6 leave only one sufficient grade of three, so rule 3 lists both areas. Rule 4
    // then names only the area with the 6.
    EXPECT_TRUE(t.contains("mindestens 2 AUSREICHENDE Noten erreicht werden.\r\nNote 5 wurde in "
                           "SYSTEMENTWURF erreicht.\r\nNote 6 wurde in FUNKTIONS- UND "
                           "SYSTEMANALYSE erreicht.\r\n\r\n"));
    EXPECT_TRUE(t.contains("In den Prüfungsbereichen 2 bis 4 der Gesellenprüfung Teil 2 darf keine "
                           "Note 6=UNGENÜGEND erreicht werden.\r\nNote 6 wurde in FUNKTIONS- UND "
                           "SYSTEMANALYSE erreicht.\r\n\r\n"));
    EXPECT_EQ(t.count("darf keine Note 6"), 1);

    // rule 5 with a zero maximum, rule 6
    w = werte({3, 3, 3, 3, 70, 25, 25, 20, 20, 20, 0});
    // A maximum of zero yields no percentage, so the reason states the 0,00 and the text goes
    // straight on to rule 6, where 20 + 20 = 40 misses 50.
    const QString t5 = ERGEBNIS(testsupport::context(), nullptr, w, opts(true)).text;
    EXPECT_TRUE(t5.contains("Gesellenprüfung-Teil 2 ist 0,00\r\nDie Summe der Bewertung"));
    EXPECT_TRUE(t5.contains("Es wurden nur T2=20 T1=20 = 40 Punkte erreicht.\r\n\r\n"));

    // not quiet: the box and the hint on missing Teil-1 points
    s->boxes.clear();
    // Only rule 6 breaks here: the areas still reach 140 of 210, but the total is 40 + 0.
    w = werte({3, 3, 3, 3, 70, 25, 25, 20, 40, 0, 210});
    const ErgebnisAntwort shown = ERGEBNIS(testsupport::context(), nullptr, w, opts(false));
    ASSERT_EQ(s->boxes.size(), 1u);
    EXPECT_EQ(s->boxes[0].caption, "Prüfung nicht bestanden, weil...");
    // The caption already carries the verdict, so the box text opens with the reasons, while the
    // returned text must not start that way.
    EXPECT_TRUE(s->boxes[0].text.startsWith("Begründung:\r\n\r\nDie Summe der Bewertung"));
    EXPECT_TRUE(shown.text.endsWith("\r\nIn GP1 sind keine Punkte erfasst, bitte überprüfen."));
    EXPECT_FALSE(shown.text.startsWith("Begründung"));
}

namespace
{

// Builds on a blank 65-character record and writes points to columns 72 to 79, the maximum to 81
// to 88 and the grade from 90. Right-justifying to eight keeps shorter numbers such as 18,0000
// flush with the end of their column.
QString storedArea(const QString& pts, const QString& max, const QString& grade)
{
    QString s = packGroup({});
    putAt(s, 72, pts.rightJustified(8));
    putAt(s, 81, max.rightJustified(8));
    putAt(s, 90, grade);
    return s;
}

// The caller keeps the shared pointer, so it can inspect the records and the write count after a
// MemTable has worked on them.
std::shared_ptr<TableData> candidateTable(const Record& r)
{
    auto t = std::make_shared<TableData>();
    t->fields = QStringList{"WH", "PP", "PP_G", "G1_G", "G2_G", "G3_G", "G4_G", "OK", "VERSION"};
    t->records.push_back(r);
    return t;
}

} // namespace

TEST(ErgebnisOkImport, RecomputesStoredFlagOfRepeatCandidatesOnly)
{
    // These values pass: 75,6 + 18 + 14,4 + 24 = 132 of 210 points, grades 4, 5 and 2 in the other
    // areas, and 18 + 44 = 62 in total. The stored F therefore contradicts them, and a T
    // afterwards can only come from recomputation.
    Record r;
    r["G1_G"] = storedArea("75,6000", "108,0000", "3");
    r["G2_G"] = storedArea("18,0000", "36,0000", "4");
    r["G3_G"] = storedArea("14,4000", "36,0000", "5");
    r["G4_G"] = storedArea("24,0000", "30,0000", "2");
    r["PP"] = "18,00";
    r["PP_G"] = "44,000";
    r["OK"] = "F";

    {
        ui::ScopedUi s; // not a repeat candidate: nothing happens
        auto t = candidateTable(r);
        MemTable table(t);
        EXPECT_FALSE(ERGEBNISOKIMPORT(testsupport::context(), nullptr, &table, 1, 36));
        EXPECT_EQ(t->writes, 0);
        EXPECT_TRUE(s->tones.empty());
        EXPECT_FALSE(
            ERGEBNISOKIMPORT(testsupport::context(), nullptr, nullptr, 1, 36)); // table not open
    }
    {
        ui::ScopedUi s; // repeat candidate: flag written, tone, no box of numbers
        // Set on the outer record, so the blocks below inherit it and are repeat candidates too.
        // Moving this block would change what they test.
        r["WH"] = "21";
        auto t = candidateTable(r);
        MemTable table(t);
        EXPECT_TRUE(ERGEBNISOKIMPORT(testsupport::context(), nullptr, &table, 1, 36));
        EXPECT_EQ(t->records[0]["OK"], "T");
        EXPECT_EQ(s->tones.size(), 1u);
        EXPECT_TRUE(s->boxes.empty());
    }
    {
        ui::ScopedUi s; // nothing stored: false is written
        // The stored flag starts as T so that the written F is visible. The call still returns
        // true, because it reports that the flag was written, not that the candidate passed.
        Record z = r;
        z["PP"] = "";
        z["PP_G"] = "0";
        z["OK"] = "T";
        auto t = candidateTable(z);
        MemTable table(t);
        EXPECT_TRUE(ERGEBNISOKIMPORT(testsupport::context(), nullptr, &table, 1, 36));
        EXPECT_EQ(t->records[0]["OK"], "F");
    }
    {
        ui::ScopedUi s; // the record lock is refused: reported as not done
        auto t = candidateTable(r);
        // The same values gave T above, so an unchanged F proves that the refused write left the
        // record alone.
        t->refuseLockFields << "OK";
        MemTable table(t);
        EXPECT_FALSE(ERGEBNISOKIMPORT(testsupport::context(), nullptr, &table, 1, 36));
        EXPECT_EQ(t->records[0]["OK"], "F");
    }
}
