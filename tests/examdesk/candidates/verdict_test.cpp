// "Passed?" has one answer in every window: the Teil-2 list's column "Best." and the repeat
// button of the candidate window decide it from the stored results, as every print and export
// does, never from the stored flag OK. A record stored with OK set while Teil 1 has no result
// (PP empty), or while its results fail, shows no pass and may be given a repeat examination;
// one whose results pass shows the pass whatever its flag says.
#include "examdesk/support/candidates_fixture.h"

#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "support/bestandene_teile.h"

#include <QPushButton>

using namespace edk::candidates;

namespace
{

struct VerdictCase {
    const char* name;
    const char* ok; // the stored flag
    const char* pp;
    bool teile; // the stored Teil-2 results of a pass
    bool bestanden;
};
const VerdictCase kFaelle[] = {
    {"Mit, Ergebnis", "T", "18", true, true},
    {"Null, Ergebnis", "T", "0", true, true}, // a typed 0 is a result of Teil 1
    {"Ohne, Ergebnis", "T", "", true, false},
    {"Nicht, Bestanden", "F", "18", false, false},
    // The flag left standing against the results.
    {"Flag, Falsch", "F", "18", true, true},
    {"Flag, Wahr", "T", "18", false, false},
};

class CandidateVerdict : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        std::vector<candtest::Fields> recs;
        int n = 0;
        for (const VerdictCase& c : kFaelle) {
            ++n;
            candtest::Fields f =
                kandidat(QString::number(2000 + n), QLatin1String(c.name), "2024SO",
                         QString::number(n), "2024WI", QString::number(n));
            if (c.teile)
                testsupport::alsBestandenGespeichert(f);
            f["OK"] = QLatin1String(c.ok);
            f["PP"] = QLatin1String(c.pp);
            recs.push_back(f);
        }
        add("PRUEFUNG", recs);
    }
};

TEST_F(CandidateVerdict, Teil2ListAndRepeatButtonFollowTheVerdictOfThePrints)
{
    const ListenErgebnis r = listeAufbauen(context(), {.part2 = true});
    ASSERT_TRUE(r.ok);
    SUCH_WND w(context(), neighbours(), nullptr);
    w.setAttribute(Qt::WA_DontShowOnScreen);
    ASSERT_TRUE(w.SETUP(true, 1, {}, true));
    w.show();
    for (const VerdictCase& c : kFaelle) {
        SCOPED_TRACE(c.name);
        const auto zeile =
            std::find_if(r.zeilen.begin(), r.zeilen.end(), [&](const ListenZeile& z) {
                return z[kName - 1] == QLatin1String(c.name);
            });
        ASSERT_NE(zeile, r.zeilen.end());
        EXPECT_EQ((*zeile)[kOk - 1], c.bestanden ? "OK" : "");
        // The candidate window shown with her record: a repeat examination only without a pass.
        const std::vector<ListenZeile>& rows = w.rows();
        int i = 0;
        while (i < int(rows.size()) && rows[size_t(i)][kName - 1] != QLatin1String(c.name))
            ++i;
        ASSERT_LT(i, int(rows.size()));
        w.listClick(i);
        EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("PSHWIEDER"))->isEnabled(),
                  !c.bestanden);
    }
}

} // namespace
