// A weighting whose group does not add up to 100 % produces no result in the capture windows:
// the Teil-1 window sets up no page for such a period, the Teil-2 window loads no candidate of
// it; the box names the group. A sound weighting of the same shape is the control.
#include "examdesk/capture_gp1/ErfassungGP1.h"
#include "examdesk/capture_gp2/ErfassungGP2.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"

using testsupport::context;

using namespace gp2test;
using capturetest::Fields;

namespace
{

class CaptureWeighting : public Teil2Daten
{
  protected:
};

struct Case {
    const char* name;
    const char*
        weight; // Teil 1: group 3's first sub-area (with 30 + 30); Teil 2: area 1's (with 25)
    bool refused;
    const char* text; // part of the refusal box
};

} // namespace

TEST_F(CaptureWeighting, Teil1WindowSetsUpNoPageOfAFaultyPeriod)
{
    const Case cases[] = {
        {"sound", "40", false, ""},
        {"group 3 at 90", "30", true, "Gruppe 3 (Sicherheit) sind 90 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fields def = teil1Definition();
        def["G31"] = QString::fromLatin1(c.weight);
        makeTable(dp + "2024SO/24SO_WICHTUNG.DBF", tables::DBSTRUC_WICHTUNG(),
                  {def, teil2Definition()});
        ui->boxes.clear();
        edk::gp1::Gp1Services d;
        d.hinweis = [](const QString&, const QString&) {};
        edk::gp1::ErfassungGP1 w(context(), d);
        EXPECT_EQ(w.SETUP("2024SO"), !c.refused);
        EXPECT_EQ(ui->shown("Fehler: Gruppe 3 ist ungleich 100%", QString::fromUtf8(c.text)),
                  c.refused)
            << ui->log().join("\n").toStdString();
        // A period chosen later is refused the same way: the pages keep their set-up.
        ui->boxes.clear();
        w.UPDATEZEIT("2024SO");
        EXPECT_EQ(ui->shown("Fehler: Gruppe 3 ist ungleich 100%"), c.refused);
    }
}

TEST_F(CaptureWeighting, Teil2WindowLoadsNoCandidateOfAFaultyPeriod)
{
    Fields rec{{"JAHR_G", "2024SO"}, {"PNR_G", "5"},        {"NAME", "Berger, Anna"},
               {"P1_G", "Lehrer"},   {"P2_G", "Meister"},   {"P3_G", "Geselle"},
               {"PP", "24"},         {"VERSION", "VO2021"}, {"BERUF", "1"}};
    for (int a = 1; a <= 4; ++a)
        rec[QStringLiteral("G%1_G").arg(a)] =
            bereichssatz(QStringList{"80", "80", "80"} + QStringList(12, QString()) +
                             (a == 1 ? QStringList{"80", "80", "80"} : QStringList{}),
                         false);
    const Case cases[] = {
        {"sound", "75", false, ""},
        {"Kundenauftrag with the Fachgespräch at 125", "100", true,
         "Gruppe 1 (Auftrag) (inkl. Fachgespräch) sind 125 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fields def = teil2Definition();
        def["G11"] = QString::fromLatin1(c.weight);
        makeTable(dp + "2024SO/24SO_WICHTUNG.DBF", tables::DBSTRUC_WICHTUNG(), {def});
        candidates({rec});
        Gp2Services d;
        d.hinweis = [](const QString&, const QString&) {};
        ErfassungGP2 w(context(), d);
        ASSERT_TRUE(w.SETUP("2024SO"));
        ui->boxes.clear();
        w.laden(1);
        EXPECT_EQ(w.SATZNUMMER(), c.refused ? 0 : 1);
        EXPECT_EQ(ui->shown("Fehler: Gruppe 1 ist ungleich 100%", QString::fromUtf8(c.text)),
                  c.refused)
            << ui->log().join("\n").toStdString();
        if (c.refused) {
            // Nothing loaded, so nothing can be computed or saved into the record.
            EXPECT_FALSE(w.z().aktiv("PSHSAVE"));
        }
    }
}
