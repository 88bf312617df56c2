// The pass flag OK follows the parts it is decided from: every save that writes a part's points
// or result (the Teil-1 capture, the Teil-2 capture, the Teil-1 value typed by hand) stores the
// verdict of the record as it leaves it, whether that takes a pass away or gives one. Each
// record's Teil 2 is first stored by the Teil-2 capture's own save; a dbf reader checks the
// flag afterwards.
#include "common/foundation/RunContext.h"
#include "examdesk/capture_gp1/ErfassungGP1.h"
#include "examdesk/capture_gp2/ErfassungGP2.h"
#include "examdesk/capture_gp2/Window_GP1ZU.h"
#include "examdesk/capture_gp2/capture_gp2_fixture.h"

#include <QLineEdit>

using testsupport::context;

using namespace gp2test;
using capturetest::Fields;

namespace
{

class Bestehensschreiber : public Teil2Daten
{
  protected:
    void SetUp() override
    {
        Teil2Daten::SetUp();
        // Teil 2 counts 70 of the 100 points (areas 35/14/14/7), Teil 1 the other 30: every
        // area at 50 % gives 35, which passes with a Teil-1 credit of 27 and fails with 9.
        std::unique_ptr<tables::Db> db = context().engine().open(
            dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF"), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->isOpen() && db->goTo(2));
        ASSERT_EQ(db->str(QStringLiteral("TEIL")).trimmed(), QStringLiteral("2"));
        const char* gewichte[] = {"35", "14", "14", "7"};
        for (int a = 1; a <= 4; ++a)
            ASSERT_TRUE(db->putStr(QStringLiteral("GW%1").arg(a), QLatin1String(gewichte[a - 1])));
        EXPECT_TRUE(db->close());
    }

    // A candidate of 2024SO in both parts: every examiner gives every Teil-2 area (and the
    // Fachgespräch) `prozent`, area 2 `bereich2`; Teil 1 credit `pp` without Teil-1 points.
    static Fields satz(int prozent, int bereich2, const QString& pp)
    {
        Fields f = kandidat2024("1", "Kandidat");
        const QString p = QString::number(prozent);
        for (int a = 1; a <= 4; ++a) {
            const QString v = a == 2 ? QString::number(bereich2) : p;
            QStringList e{v, v, v};
            if (a == 1)
                e += QStringList(12, QString()) + QStringList{p, p, p};
            f[QStringLiteral("G%1_G").arg(a)] = bereichssatz(e, false);
        }
        f["PP"] = pp;
        f["PP100"] = QString::number(pp.toDouble() * 100 / 30);
        return f;
    }

    std::unique_ptr<ErfassungGP2> teil2Fenster()
    {
        Gp2Services d;
        d.hinweis = [](const QString&, const QString&) {};
        auto m = std::make_unique<ErfassungGP2>(context(), d);
        EXPECT_TRUE(m->SETUP("2024SO"));
        m->laden(1);
        EXPECT_EQ(m->SATZNUMMER(), 1) << ui->log().join("\n").toStdString();
        return m;
    }
    QString ok() { return dbfRecord("PRUEFUNG", 1, {"OK"})["OK"].toString(); }
};

} // namespace

TEST_F(Bestehensschreiber, EverySaveDecidesTheFlagFromTheStoredPartsBothWays)
{
    enum class Schreiber { Teil1Erfassung, Teil2Erfassung, Teil1Wert };
    struct Fall {
        const char* name;
        int bereich2;   // area 2's percentage before the save
        const char* pp; // the Teil-1 credit before the save
        bool vorher;    // the verdict before the save
        Schreiber schreiber;
        int bereich;      // the Teil-2 area typed into (Teil2Erfassung)
        const char* wert; // what is typed: every Teil-1 entry, every entry of the area, the value
        bool nachher;     // the verdict the save leaves
    };
    const Fall faelle[] = {
        // 30 % of the Teil-1 credit 30: 9; 90 %: 27.
        {"Teil-1 capture, pass taken away", 50, "27", true, Schreiber::Teil1Erfassung, 0, "30",
         false},
        {"Teil-1 capture, pass given", 50, "9", false, Schreiber::Teil1Erfassung, 0, "90", true},
        {"Teil-2 capture, pass taken away", 50, "27", true, Schreiber::Teil2Erfassung, 2, "20",
         false},
        {"Teil-2 capture, an area typed 0/0/0", 50, "27", true, Schreiber::Teil2Erfassung, 3, "0",
         false},
        {"Teil-2 capture, pass given", 20, "27", false, Schreiber::Teil2Erfassung, 2, "50", true},
        {"Teil-1 value by hand, pass taken away", 50, "27", true, Schreiber::Teil1Wert, 0, "9",
         false},
        {"Teil-1 value by hand, pass given", 50, "9", false, Schreiber::Teil1Wert, 0, "27", true},
    };
    auto speichern = [this](const Fall& f) {
        const QString wert = QString::fromLatin1(f.wert);
        switch (f.schreiber) {
        case Schreiber::Teil1Erfassung: {
            auto m = teil1Fenster(context());
            teil1Tippen(*m, wert);
            EXPECT_TRUE(m->PSHSAVE(false));
            break;
        }
        case Schreiber::Teil2Erfassung: {
            auto w = teil2Fenster();
            bereichTippen(w->seite(f.bereich), wert);
            EXPECT_TRUE(w->PSHSAVE(false));
            break;
        }
        case Schreiber::Teil1Wert: {
            tables::Satzstand geladen = geladenGP2(context(), 1);
            edk::gp2::GP1ZU_WND dlg(context(), nullptr, geladen);
            dlg.findChild<QLineEdit*>("SLE1")->setText(wert);
            dlg.PSHSAVE();
            break;
        }
        }
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        makeTable(dp + QStringLiteral("PRUEFUNG.DBF"), tables::DBSTRUC_PRUEFUNG(), {});
        candidates({satz(50, f.bereich2, QString::fromLatin1(f.pp))});
        {
            // Teil 2 stored as its capture stores it, the flag with it.
            auto w = teil2Fenster();
            w->eingabe().mark();
            ASSERT_TRUE(w->PSHSAVE(false)) << ui->log().join("\n").toStdString();
        }
        ASSERT_EQ(ok(), f.vorher ? "T" : "F");
        ui->boxes.clear();
        speichern(f);
        EXPECT_EQ(ok(), f.nachher ? "T" : "F") << ui->log().join("\n").toStdString();
    }
}

// Reloaded, a record whose Teil 2 has no result (an area typed 0/0/0) shows no total and no
// pass: the total field stays empty on white.
TEST_F(Bestehensschreiber, ATeil2WithoutResultShowsNoGreenTotalWhenReloaded)
{
    candidates({satz(50, 50, "27")});
    {
        auto w = teil2Fenster();
        EXPECT_EQ(w->z().pinsel("TXT28"), Pinsel::Gruen);
        bereichTippen(w->seite(3), "0");
        ASSERT_TRUE(w->PSHSAVE(false));
    }
    auto w = teil2Fenster();
    EXPECT_EQ(w->z().text("TXT7"), "");
    EXPECT_EQ(w->z().text("TXT28"), "");
    EXPECT_NE(w->z().pinsel("TXT28"), Pinsel::Gruen);
    EXPECT_FALSE(w->panel().lok);
    EXPECT_EQ(ok(), "F");
}
