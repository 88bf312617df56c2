// A Teil-1 candidate whose two talk phases carry different weights: the certificate shows the
// group grades and the minutes the part's percentage and its credit that the capture page
// computed and stored.
#include "certdesk/Formularwerte.h"
#include "common/grading/Gruppensatz.h"
#include "common/grading/Noten.h"
#include "common/grading/Seite.h"
#include "common/grading/Zahl.h"
#include "common/grading/fakes.h"

#include <gtest/gtest.h>

using namespace edk;
using namespace edk::certdesk;
using namespace gradingtest;

namespace
{

// Returns the first match. A name absent from the list yields a visible marker instead of an empty
// string, because an empty value is legal on these forms and would hide the gap.
QString wert(const Werteliste& l, const QString& name)
{
    for (const Wertepaar& p : l)
        if (p.name == name)
            return p.wert;
    return QStringLiteral("<fehlt>");
}

} // namespace

// Follows one record along two paths, the capture's own arithmetic and certdesk's result matrix
// with its value lists, and compares the ends.
TEST(CertdeskTalkPhaseWeights, MinutesShowWhatTheCaptureStored)
{
    // The two talk phase weights of each case: 10/30 and 25/5 lean to opposite sides, 15/15 is the
    // even case.
    struct Fall {
        const char* s1;
        const char* s2;
    } const faelle[] = {{"10", "30"}, {"25", "5"}, {"15", "15"}};
    for (const Fall& f : faelle) {
        Record r;
        std::vector<Textzeilen> gruppen;
        // The group weights add up to 100, so the weighted rows below form a whole part.
        static const char* gewichte[] = {"20", "40", "20", "10", "10"};
        for (int g = 1; g <= 5; ++g) {
            gruppen.push_back(
                groupParams({"50", "50"}, f.s1, f.s2, gewichte[g - 1], "", QString::number(g)));
            // sub-areas 40 + 10 g, phase 1 at 90, phase 2 at 20 + 5 g
            r[QStringLiteral("G%1").arg(g)] =
                packGroup({40 + 10 * g, 40 + 10 * g, 40 + 10 * g, 45,         45,        45, -1, -1,
                           -1,          -1,          -1,          -1,         -1,        -1, -1, 90,
                           90,          90,          20 + 5 * g,  20 + 5 * g, 20 + 5 * g},
                          true, true);
        }
        // The capture: page results, panel rows and totals.
        Ergebnistabelle t{};
        QStringList noten;
        for (int g = 1; g <= 5; ++g) {
            const Textzeilen& p = gruppen[static_cast<size_t>(g - 1)];
            const Seitenergebnis e = RECHNEARRAY(LIESDATEN(r[QStringLiteral("G%1").arg(g)]), p);
            // The group weight in percent. With weight 40 the second column holds 300 x 40 / 100 =
            // 120, the most the first can reach.
            const double w = zellwert(p, 8, 3);
            t[static_cast<size_t>(g - 1)][0] = formatPlain(roundCommercial(e(48) * w / 100, 2));
            t[static_cast<size_t>(g - 1)][1] = formatPlain(roundCommercial(300 * w / 100, 2));
            noten << NOTETEXT(NOTE(e(48)));
        }
        // Row 5 follows the five group rows 0 to 4. The credit is 30 % of this percentage, so 80
        // would give 24.
        const double prozent = toDouble(RESULT(t, false, false)[5][2]);
        const double anrechnung = roundCommercial(prozent * 30 / 100, 2);

        GradingSettings s;
        const Ergebnismatrix m = AUSGABEMATRIX(
            RecordSatz(r), false, [&](int g) { return gruppen[static_cast<size_t>(g - 1)]; }, s);
        const RecordSatz satz(r);
        const Werteliste l = niederschriftWerte({satz, m, false, false, "1", {"Beruf Eins"}});
        const Werteliste z = zeugnisWerte({satz, m, false, false, "1", {"Beruf Eins"}});
        const std::string fall = std::string(f.s1) + "/" + f.s2;
        // The forms print two decimals, hence the tolerance of 0.01. The grades below are texts
        // and must match exactly.
        EXPECT_NEAR(toDouble(wert(l, "P100")), prozent, 0.01) << fall;
        EXPECT_NEAR(toDouble(wert(l, "PN")), anrechnung, 0.01) << fall;
        for (int g = 1; g <= 5; ++g)
            EXPECT_EQ(wert(z, QStringLiteral("NOTE%1").arg(g)), noten[g - 1])
                << fall << " group " << g;
    }
}
