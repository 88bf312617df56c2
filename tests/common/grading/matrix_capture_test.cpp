// Generated candidates of Teil 1 whose two talk phases carry different weights: the result matrix
// (the source of the result lists, the exports and certdesk) gives every group and the part the
// results that the capture page computes and stores.
#include "common/grading/Gruppensatz.h"
#include "common/grading/Matrix.h"
#include "common/grading/Noten.h"
#include "common/grading/Seite.h"
#include "common/grading/Zahl.h"

#include "fakes.h"

#include <gtest/gtest.h>
#include <random>

using namespace edk;
using namespace gradingtest;

namespace
{

struct Kandidat {
    Record satz;
    std::vector<Textzeilen> gruppen; // GRUPPENPARAMETER of groups 1..5
};

// Sub-area weights per group, group weights 20/40/20/10/10; talk-phase weights drawn from 5 to
// 30 and never equal; points 0 to 100; phase 1 held on most groups, phase 2 on some of those.
Kandidat erzeuge(std::mt19937& rng)
{
    std::uniform_int_distribution<int> punkte(0, 100), gewicht(1, 6), wurf(0, 3);
    static const char* gruppenGewicht[] = {"20", "40", "20", "10", "10"};
    static const QStringList teilGewichte[] = {{"20", "40", "20", "10", "10"},
                                               {"40", "30", "30"},
                                               {"100"},
                                               {"50", "", "25", "25"},
                                               {"60", "40"}};
    Kandidat k;
    for (int g = 1; g <= 5; ++g) {
        const int s1 = 5 * gewicht(rng);
        int s2 = 5 * gewicht(rng);
        if (s2 == s1)
            s2 = s1 == 30 ? 5 : s1 + 5;
        k.gruppen.push_back(groupParams(teilGewichte[g - 1], QString::number(s1),
                                        QString::number(s2), gruppenGewicht[g - 1], "",
                                        QString::number(g), QStringLiteral("Gruppe %1").arg(g)));
        std::vector<int> e;
        for (int i = 0; i < 15; ++i)
            e.push_back(punkte(rng));
        const bool p1 = wurf(rng) > 0;
        const bool p2 = p1 && wurf(rng) > 1;
        for (int i = 0; i < 6; ++i)
            e.push_back((i < 3 ? p1 : p2) ? punkte(rng) : -1);
        k.satz[QStringLiteral("G%1").arg(g)] = packGroup(e, p1, p2);
    }
    return k;
}

double zahl(const QString& text)
{
    return toDouble(text);
}

} // namespace

TEST(MatrixAndCapture, DifferingTalkPhaseWeightsGiveTheCapturedResults)
{
    std::mt19937 rng(20241212);
    GradingSettings s;
    s.wichtungT1 = 30;
    s.wichtungT2 = 70;
    for (int n = 0; n < 200; ++n) {
        const Kandidat k = erzeuge(rng);
        const Ergebnismatrix m = AUSGABEMATRIX(
            RecordSatz(k.satz), false, [&](int g) { return k.gruppen[static_cast<size_t>(g - 1)]; },
            s);
        ASSERT_FALSE(m.empty());
        // The capture: page results, the summary panel's group rows and totals.
        Ergebnistabelle t{};
        for (int g = 1; g <= 5; ++g) {
            const Textzeilen& p = k.gruppen[static_cast<size_t>(g - 1)];
            const Seitenergebnis e =
                RECHNEARRAY(LIESDATEN(k.satz[QStringLiteral("G%1").arg(g)]), p);
            const double w = zellwert(p, 8, 3);
            t[static_cast<size_t>(g - 1)][0] = formatPlain(roundCommercial(e(48) * w / 100, 2));
            t[static_cast<size_t>(g - 1)][1] = formatPlain(roundCommercial(300 * w / 100, 2));
            // the group's percentage as the panel shows it (NB%) and the matrix's
            EXPECT_NEAR(zahl(m(2 * g, 12)), e(48) / 3, 0.01) << "candidate " << n << " group " << g;
        }
        const Ergebnistabelle total = RESULT(t, false, false);
        const double prozent = zahl(total[5][2]);
        EXPECT_NEAR(zahl(m(11, 12)), prozent, 0.01) << "candidate " << n;
        EXPECT_NEAR(zahl(m(11, 3)), roundCommercial(prozent * s.wichtungT1 / 100, 2), 0.01)
            << "candidate " << n;
    }
}
