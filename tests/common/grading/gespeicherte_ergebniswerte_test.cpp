// The pass/fail inputs read back from a candidate record's stored Teil-2 results, and that every
// reader of them (the stored pass flag, the Teil-1 capture's repeater flag, the plausibility
// check's result test) comes to the same verdict for one record.
#include "common/grading/Ergebnis.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Gruppensatz_Teil2.h"

#include "fakes.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"

#include <gtest/gtest.h>

using namespace edk;
using namespace gradingtest;

namespace
{

// One stored area as the Teil-2 save writes it; an empty grade is a blank.
QString area(double points, double maximum, const char* grade, double weight)
{
    std::array<QString, 18> entries;
    entries.fill(QStringLiteral("100"));
    const QString w = QString::number(weight);
    return gruppensatzTeil2(gruppensatzKopfTeil2(entries, false, w, false), points, maximum,
                            QString::fromLatin1(grade), w);
}

// The WiSo area of an exempt candidate: the exemption head, then what the page still held.
QString exemptWiso(double points, double maximum)
{
    return gruppensatzTeil2(gruppensatzKopfTeil2({}, false, QString(), true), points, maximum,
                            QString(), QStringLiteral("20"));
}

struct Case {
    const char* name;
    QString g1, g2, g3, g4;
    const char* pp;
    const char* ppG;
    std::array<double, 11> values;
    bool passed;
};

} // namespace

TEST(GespeicherteErgebniswerte, EveryReaderDecidesOneRecordAlike)
{
    // Weights 40/20/20/20: maxima 120/60/60/60 on the scale three times the weight.
    const Case cases[] = {
        {"all areas stored, passed",
         area(84, 120, "3", 40),
         area(36, 60, "4", 20),
         area(36, 60, "4", 20),
         area(42, 60, "3", 20),
         "20",
         "66",
         {3, 4, 4, 3, 84, 36, 36, 42, 66, 20, 300},
         true},
        {"areas below half of the maximum",
         area(72, 120, "4", 40),
         area(30, 60, "4", 20),
         area(20, 60, "5", 20),
         area(27, 60, "5", 20),
         "30",
         "49,667",
         {4, 4, 5, 5, 72, 30, 20, 27, 49.667, 30, 300},
         false},
        {"Kundenauftrag graded 5",
         area(48, 120, "5", 40),
         area(54, 60, "2", 20),
         area(54, 60, "2", 20),
         area(54, 60, "2", 20),
         "30",
         "70",
         {5, 2, 2, 2, 48, 54, 54, 54, 70, 30, 300},
         false},
        // Exempt from WiSo with the WiSo maximum still stored: rule 5 leaves out the WiSo points,
        // so the maximum is left out too (60 % of 240, not 48 % of 300). The Teil-1 credit is
        // read divided by 0.9.
        {"exempt, WiSo maximum still stored",
         area(72, 120, "4", 40),
         area(36, 60, "4", 20),
         area(36, 60, "4", 20),
         exemptWiso(0, 60),
         "9",
         "53,333",
         {4, 4, 4, 0, 72, 36, 36, 0, 53.333, 10, 240},
         true},
        {"exempt, nothing stored for WiSo",
         area(72, 120, "4", 40),
         area(36, 60, "4", 20),
         area(36, 60, "4", 20),
         QStringLiteral("F") + QString(70, QLatin1Char(' ')),
         "9",
         "53,333",
         {4, 4, 4, 0, 72, 36, 36, 0, 53.333, 10, 240},
         true},
        {"no credits stored: not passed",
         area(84, 120, "3", 40),
         area(36, 60, "4", 20),
         area(36, 60, "4", 20),
         area(42, 60, "3", 20),
         "",
         "0",
         {3, 4, 4, 3, 84, 36, 36, 42, 0, 0, 300},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Record r;
        r["WH"] = "21";
        r["G1_G"] = c.g1;
        r["G2_G"] = c.g2;
        r["G3_G"] = c.g3;
        r["G4_G"] = c.g4;
        r["PP"] = QString::fromLatin1(c.pp);
        r["PP_G"] = QString::fromLatin1(c.ppG);
        r["OK"] = c.passed ? "F" : "T"; // the opposite, so that a written flag shows
        const RecordSatz satz(r);

        const Ergebniswerte v = gespeicherteErgebniswerte(satz);
        for (int i = 1; i <= 11; ++i)
            EXPECT_NEAR(v(i), c.values[static_cast<size_t>(i - 1)], 1e-3) << "value " << i;

        ui::ScopedUi s;
        // The Teil-1 capture's repeater flag.
        EXPECT_EQ(gespeichertBestanden(satz), c.passed);
        // The plausibility check: quiet verdict on the same values with the record's exemption.
        ErgebnisOptionen o;
        o.quiet = true;
        o.wisoBefreit = wisoBefreit(satz);
        o.wichtungKundenauftrag = 40;
        EXPECT_EQ(ERGEBNIS(testsupport::context(), nullptr, v, o).bestanden, c.passed);
        // The stored pass flag of a repeat candidate.
        auto t = std::make_shared<TableData>();
        t->fields = QStringList{"WH", "PP", "PP_G", "G1_G", "G2_G", "G3_G", "G4_G", "OK"};
        t->records.push_back(r);
        MemTable table(t);
        ASSERT_TRUE(ERGEBNISOKIMPORT(testsupport::context(), nullptr, &table, 1, 40));
        EXPECT_EQ(t->records[0]["OK"], c.passed ? "T" : "F");
        EXPECT_TRUE(s->boxes.empty());
    }
}
