// The Teil-2 result panel without widgets: area rows, Block-2 colours, sums, the "X" warning, the
// WiSo-exempt row, the credit, the pass flag and the offer of the oral supplementary examination.
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "examdesk/capture_gp2/Ergebnisfeld.h"
#include "platform/ui/scripted_ui.h"

#include "support/run_context.h"
#include <gtest/gtest.h>
#include <ostream>

using testsupport::context;

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace edk;
using namespace edk::gp2;
using edk::Pinsel;

namespace
{

struct Pages : BereichsZugang {
    std::map<int, bool> offered;
    std::map<int, int> cleared;
    bool complete = true;
    void SETMEP(int area, bool m, const QString&, int) override { offered[area] = m; }
    void SETCHK1(int area, int) override { ++cleared[area]; }
    bool bereich1Vollstaendig() const override { return complete; }
    Teil2Wichtung wichtungen() const override { return {50, 0}; }
};

class Gp2PanelTest : public ::testing::Test
{
  protected:
    ui::ScopedUi ui;
    Steuerzustand z;
    Pages pages;
    Ergebnisfeld panel{context(), z, pages};

    void SetUp() override
    {
        context().setUi(&ui.get());
        context().settings().DisplayNull = false;
        panel.zuruecksetzen();
        panel.cneu = "VO2021";
        panel.tabok = {true, true, true, true, false, false, false};
    }
    // Area 1 (weight 50) and areas 2-4 (weights 10, 10, 30) on the 300 scale.
    void areas(double a1, double a2, double a3, double a4)
    {
        const double w[] = {50, 10, 10, 30};
        const double a[] = {a1, a2, a3, a4};
        for (int n = 1; n <= 4; ++n)
            panel.UPDATE(QString::number(a[n - 1]), QString::number(a[n - 1] / 3), n, w[n - 1]);
    }
    QString cell(int n) const { return z.text(QStringLiteral("TXT%1").arg(n)); }
    Pinsel brush(int n) const { return z.pinsel(QStringLiteral("TXT%1").arg(n)); }
};

} // namespace

TEST_F(Gp2PanelTest, RowsSumsCreditAndPassFlag)
{
    areas(240, 210, 180, 201);
    EXPECT_EQ(cell(14), "120"); // 240 x 50 / 100
    EXPECT_EQ(cell(30), "150");
    EXPECT_EQ(cell(1), "40"); // 80 x 50 / 100
    EXPECT_EQ(cell(40), "80");
    EXPECT_EQ(cell(8), "3");
    EXPECT_EQ(cell(18), "99,300"); // 21 + 18 + 60,3
    EXPECT_EQ(cell(34), "150");
    EXPECT_EQ(cell(12), "4");
    EXPECT_EQ(cell(19), "219,300");
    EXPECT_EQ(cell(35), "300");
    EXPECT_EQ(cell(6), "73,100");
    EXPECT_EQ(cell(7), "73,1");
    z.setText("TXT27", "10");
    areas(240, 210, 180, 201);
    EXPECT_EQ(cell(28), "83,1");
    EXPECT_TRUE(panel.lok);
    EXPECT_EQ(brush(28), Pinsel::Gruen);
    EXPECT_EQ(brush(7), Pinsel::Tuerkis);
    EXPECT_TRUE(z.aktiv("PSHWERT"));
    EXPECT_EQ(panel.NOTEN(), "343");

    // a missing area 4 empties the sums and disables "Ergebnis"
    panel.UPDATE("0", "0", 4, 30);
    EXPECT_TRUE(cell(18).isEmpty());
    EXPECT_TRUE(cell(7).isEmpty());
    EXPECT_FALSE(z.aktiv("PSHWERT"));
}

TEST_F(Gp2PanelTest, BlockTwoColoursAndTheOralExaminationOffer)
{
    struct Case {
        double a2, a3, a4;
        std::array<Pinsel, 3> colours;
        std::array<bool, 3> offered;
    };
    const Case cases[] = {
        // 5, 4, 4: one 5 is tolerated, shown orange
        {120, 180, 180, {Pinsel::Orange, Pinsel::Gruen, Pinsel::Gruen}, {false, false, false}},
        // 5, 5, 4: red 5s, orange 4; areas 2 and 3 are offered the oral examination
        {120, 120, 180, {Pinsel::Rot, Pinsel::Rot, Pinsel::Orange}, {true, true, false}},
        // 5, 5, 6: nothing can help
        {120, 120, 60, {Pinsel::Rot, Pinsel::Rot, Pinsel::Rot}, {false, false, false}},
    };
    for (const Case& c : cases) {
        areas(240, c.a2, c.a3, c.a4);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(brush(9 + k), c.colours[k]) << c.a2 << " " << c.a3 << " " << c.a4 << " " << k;
            EXPECT_EQ(pages.offered[2 + k], c.offered[k]) << c.a2 << " " << c.a3 << " " << k;
        }
    }

    // another regulation: Block 2 with exactly 37,5 points offers all three
    panel.cneu = "VO2013";
    panel.UPDATE("240", "80", 1, 50);
    panel.UPDATE("150", "50", 2, 10);
    panel.UPDATE("150", "50", 3, 10);
    panel.UPDATE("150", "50", 4, 5);
    EXPECT_EQ(cell(18), "37,500");
    EXPECT_TRUE(pages.offered[2] && pages.offered[3] && pages.offered[4]);

    // an incomplete area 2 offers nothing
    panel.tabok[1] = false;
    panel.UPDATE("150", "50", 4, 5);
    EXPECT_FALSE(pages.offered[2] || pages.offered[3] || pages.offered[4]);
}

TEST_F(Gp2PanelTest, HeldOralExaminationsAreClearedOnlyAfterAsking)
{
    panel.tabok[4] = true; // area 2 held
    areas(240, 120, 120, 180);
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_TRUE(pages.offered[2] && pages.offered[3] && pages.offered[4]);

    // area 1 drops below half while it is edited: No keeps the points and is not asked again
    ui->replies.push_back(ui::Reply::No);
    panel.UPDATE("120", "40", 1, 50);
    EXPECT_TRUE(ui->shown("Anfrage", "(Systementwurf)"));
    EXPECT_TRUE(pages.cleared.empty());
    panel.UPDATE("100", "33,33", 1, 50);
    EXPECT_EQ(ui->boxes.size(), 1u);

    // the next candidate, whose area 1 is incomplete as it stands: Yes clears all three
    panel.zuruecksetzen();
    panel.tabok = {true, true, true, true, false, true, false};
    pages.complete = false;
    ui->replies.push_back(ui::Reply::Yes);
    areas(240, 120, 120, 180);
    EXPECT_TRUE(ui->shown("Anfrage", "(Fu-/Sys-Analyse)"));
    EXPECT_EQ(pages.cleared[2], 1);
    EXPECT_EQ(pages.cleared[4], 1);
    EXPECT_TRUE(
        ui->shown("", "Die bereits durchgeführten mündl.Ergänzungsprüfungen wurden gelöscht."));
}

TEST_F(Gp2PanelTest, WisoExemptRowAndTheWarningColumn)
{
    panel.lwiso = true;
    areas(240, 210, 180, 0);
    for (int c : {17, 33, 4, 43, 11})
        EXPECT_EQ(cell(c), "x") << c;
    EXPECT_EQ(panel.NOTEN(), "34x");
    EXPECT_EQ(brush(11), Pinsel::Gruen); // the "x" counts neither as 5 nor as 6
    EXPECT_EQ(cell(6), "53,000");
    EXPECT_EQ(cell(7), "58,889"); // 53 / 0,9
    EXPECT_EQ(cell(70), "WISO befreit");
    EXPECT_TRUE(pages.offered.count(2) && !pages.offered[2]);

    // 87 on the 300 scale lacks 3 points to 90: shown on red
    panel.UPDATE("87", "29", 3, 10);
    EXPECT_EQ(cell(22), "3");
    EXPECT_EQ(brush(22), Pinsel::Rot);
    panel.UPDATE("90", "30", 3, 10);
    EXPECT_EQ(cell(22), "");
    EXPECT_EQ(brush(22), Pinsel::Weiss);
}
