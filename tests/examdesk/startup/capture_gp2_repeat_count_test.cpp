// A repeater whose Systementwurf is examined anew, loaded in the Teil-2 window in a period whose
// weighting has one Systementwurf task line where the first attempt's had two: "Ja" to the
// requirement-count question corrects the stored count and leaves the emptied area empty,
// while a kept area captured under two task lines is still rebuilt from its weighted sums.
#include "common/foundation/RunContext.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/capture_gp2/Window_TC2_PAGE.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using testsupport::context;

namespace
{

class Gp2RepeatCount : public capturetest::CaptureTest
{
};

// Weighted sums of the three examiners, one GGW_G slot.
QString gewSummen(const QString& each)
{
    return each.rightJustified(7) + each.rightJustified(7) + each.rightJustified(7);
}

TEST_F(Gp2RepeatCount, YesToTheCountQuestionLeavesTheReExaminedAreaEmpty)
{
    using namespace gp2test;
    append(dp + "2024SO/24SO_WICHTUNG.DBF", {teil2Definition()}); // one task line per area
    examiners({{{"PRNAME", "Lehrer"}, {"GRUPPE", "1"}},
               {{"PRNAME", "Meister"}, {"GRUPPE", "2"}},
               {{"PRNAME", "Geselle"}, {"GRUPPE", "3"}}});
    const QString kept3 = bereichssatz({"50", "60", "70", "30", "40", "50"}, false);
    const struct {
        const char* what;
        QString g2, g3, g5, anford;
        const char* question; // the tab page asked about
    } cases[] = {
        // the repeat emptied the Systementwurf; its old count and old sums came with the copy
        {"area examined anew", QString(), bereichssatz({"60", "60", "60"}, false), "1 11",
         "111111211", "TAB 2 >Systementwurf<"},
        // a first attempt's Funktions- und Systemanalyse captured under two task lines is
        // rebuilt from its sums as before
        {"area captured under two lines", bereichssatz({"60", "60", "60"}, false), kept3, "",
         "111111121", "TAB 3 >Fu/Sys-Analyse<"},
    };
    int recno = 0;
    for (const auto& c : cases) {
        capturetest::Fields rec{
            {"JAHR_G", "2024SO"},
            {"PNR_G", "7"},
            {"NAME", "Abel"},
            {"P1_G", "Lehrer"},
            {"P2_G", "Meister"},
            {"P3_G", "Geselle"},
            {"PP", "27"},
            {"VERSION", "VO2021"},
            {"WH", c.g5.isEmpty() ? "" : "21"},
            {"G1_G", bereichssatz({"80", "80", "80", "", "", "", "", "", "", "", "", "", "", "", "",
                                   "80", "80", "80"},
                                  true)},
            {"G2_G", c.g2},
            {"G3_G", c.g3},
            {"G4_G", bereichssatz({"70", "70", "70"}, false)},
            {"G5_G", c.g5},
            {"ANFORD", c.anford},
            // the slots of Systementwurf (43) and Fu/Sys-Analyse (64)
            {"GGW_G", QString(42, ' ') + gewSummen("45,00") + gewSummen("55,00")}};
        candidates({rec});
        ++recno;
        ui->boxes.clear();
        candidateServices.pick = [&](QWidget* owner, int, const QString&, bool) {
            owner->setProperty("SUCHRECNO", QString::number(recno));
        };
        edk::gp2::ERFGP2_WND w(context(), testsupport::merkwerte(), groups, candidateServices,
                               nullptr);
        ASSERT_TRUE(w.SETUP("2024SO"));
        w.show();
        ui->replies = {ui::Reply::Yes};
        QTest::mouseClick(w.findChild<QPushButton*>("PSHSUCH"), Qt::LeftButton);
        ASSERT_EQ(w.SATZNUMMER(), recno) << c.what;
        EXPECT_TRUE(ui->shown("Problem", QString::fromUtf8(c.question) +
                                             " hat ein Problem mit der Anzahl der Anforderungen."))
            << c.what;
        const QJsonObject r = dbfRecord("PRUEFUNG", recno, {"G2_G", "G3_G", "ANFORD"});
        EXPECT_EQ(r["ANFORD"].toString(), "111111111") << c.what;
        if (c.g2.isEmpty()) {
            EXPECT_EQ(r["G2_G"].toString().trimmed(), "") << c.what;
            EXPECT_EQ(w.seite(2)->findChild<QLineEdit*>("SLE1")->text(), "") << c.what;
            EXPECT_NE(w.modell().z().text("TABBILD2"), "1") << c.what << ": shown as captured";
        } else {
            EXPECT_TRUE(r["G3_G"].toString().startsWith(" 55 55 55" + QString(36, ' ')))
                << c.what << ": " << r["G3_G"].toString().toStdString();
        }
        w.modell().eingabe().clear();
        w.close();
    }
}

} // namespace
