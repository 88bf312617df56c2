// The part-2 capture model on a DBF data path: a first attempt and a repeater with kept areas 1
// and 3 loaded, edited and saved (read back by dbfread), the part-1 value offered when it is
// missing, and a refused trade area.
#include "capture_gp2_fixture.h"
#include "common/foundation/RunContext.h"
#include "examdesk/capture_gp2/ErfassungGP2.h"
#include "examdesk/support/stoer_engine.h"

using testsupport::context;

using namespace gp2test;
using capturetest::CaptureTest;
using capturetest::Fields;

namespace
{

// Builds the Teil-2 model on the data path of Teil2Daten, with both of its services replaced by
// recorders. Each test writes its candidate table first, then loads a record with laden, edits it
// through the area pages and reads the saved record back from the table.
class Gp2CoreTest : public Teil2Daten
{
  protected:
    // Each entry is the caption and the text of one notice, joined by "|".
    QStringList notices;
    // Record numbers for which the model asked for a part-1 value by hand; it stays empty while
    // that value is present.
    std::vector<int> manual;
    std::unique_ptr<ErfassungGP2> w;

    void SetUp() override
    {
        // The base class has to run first: it provides the data path with the weighting table of
        // 2024SO and the examiners, the period SETUP is given below.
        Teil2Daten::SetUp();
        Gp2Dienste d;
        d.hinweis = [this](const QString& c, const QString& t) { notices << c + "|" + t; };
        d.gp1Wert = [this](int recno) { manual.push_back(recno); };
        w = std::make_unique<ErfassungGP2>(context(), d);
        ASSERT_TRUE(w->SETUP("2024SO"));
    }
    // Strips trailing blanks only. Leading blanks are column positions in the packed fields, so
    // the comparisons with mid and startsWith depend on them.
    QString field(const QJsonObject& r, const char* name)
    {
        QString s = r[name].toString();
        while (s.endsWith(' '))
            s.chop(1);
        return s;
    }
};

// A record with the given points in the sub-area row and the extra row of each area.
Fields candidate(const QString& pnr, const QStringList& rows)
{
    Fields f{{"JAHR_G", "2024SO"}, {"PNR_G", pnr},       {"NAME", "Kandidat " + pnr},
             {"P1_G", "Lehrer"},   {"P2_G", "Meister"},  {"P3_G", "Geselle"},
             {"PP", "24"},         {"VERSION", "VO2021"}};
    // `rows` needs four entries, one per area. Three points plus twelve blanks fill entries 1 to
    // 15, so area 1's 80s land in the extra row, entries 16 to 18. An empty row splits into a
    // single entry and would shift them; the repeater test overwrites G1_G afterwards.
    for (int a = 1; a <= 4; ++a)
        f[QStringLiteral("G%1_G").arg(a)] =
            bereichssatz(rows[a - 1].split(' ') + QStringList(12, QString()) +
                             (a == 1 ? QStringList{"80", "80", "80"} : QStringList{}),
                         false);
    return f;
}

} // namespace

TEST_F(Gp2CoreTest, FirstAttemptLoadedEditedAndSaved)
{
    candidates({candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"})});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_EQ(w->z().text("TXT27"), "24");
    EXPECT_EQ(w->z().text("TXT122"), "30.März 2021");
    EXPECT_EQ(w->z().text("SLE1"), "Kandidat 1");
    EXPECT_EQ(w->z().text("TXT14"), "120"); // (60 + 20) x 3 x 50 / 100
    EXPECT_EQ(w->z().text("TXT9"), "3");
    EXPECT_FALSE(context().EINGABE_GEAENDERT);
    EXPECT_TRUE(manual.empty());

    // WiSo 25 each: grade 6 turns Block 2 red; then saved
    Bereichsseite& wiso = w->seite(4);
    for (int n : {1, 2, 3}) {
        wiso.feldBetreten(n);
        wiso.getippt(n, "25");
        wiso.feldVerlassen(n);
    }
    EXPECT_EQ(w->z().text("TXT11"), "6");
    EXPECT_EQ(w->z().pinsel("TXT11"), Pinsel::Rot);
    ASSERT_TRUE(context().EINGABE_GEAENDERT);
    ASSERT_TRUE(w->PSHSAVE(true));
    EXPECT_EQ(notices, QStringList{"Speichern|Geänderte Daten wurden gespeichert !"});
    const QJsonObject r = record(1);
    EXPECT_TRUE(field(r, "G4_G").startsWith(" 25 25 25"));
    // Three times 25 is 75, and the area weight of 10 % makes 7,5.
    EXPECT_EQ(field(r, "G4_G").mid(71, 19), "  7,5000  30,0000 6");
    // Areas 1 to 4 own the last four positions. The five before them are blank because the
    // candidate has no ANFORD.
    EXPECT_EQ(field(r, "ANFORD"), "     1111");
    EXPECT_EQ(field(r, "PP_G"), w->z().text("TXT7"));
    EXPECT_FALSE(context().EINGABE_GEAENDERT);
    EXPECT_EQ(w->SATZNUMMER(), 1); // reloaded
    EXPECT_EQ(w->seite(4).z().text("SLE1").trimmed(), "25");
}

TEST_F(Gp2CoreTest, RepeaterKeepsAreasOneAndThree)
{
    Fields rec = candidate("2", {"", "50 50 50", "", "70 70 70"});
    // One position per area: the 1 in the first and third marks areas 1 and 3 as kept.
    rec["G5_G"] = "1 1 ";
    // Text that is no packed record, so any rewriting of a kept area would show after the save.
    rec["G1_G"] = "first attempt 1";
    rec["G3_G"] = "first attempt 3";
    // Values are seven columns wide, three to an area: area 1 from column 0, its extra row from
    // 21, area 2 from 42 and area 3 from 63.
    rec["GGW_G"] = QString("  60,00  60,00  60,00 100,00 100,00 100,00").leftJustified(63, ' ') +
                   "  40,00  50,00  60,00";
    rec["PP"] = "";
    candidates({rec});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    EXPECT_TRUE(w->seite(1).uebernommen());
    EXPECT_TRUE(w->seite(3).uebernommen());
    EXPECT_FALSE(w->seite(2).uebernommen());
    // kept area 1 shows what its page showed: 60 + 100 x 25 / 100 per examiner
    EXPECT_EQ(w->seite(1).z().text("TXT501"), "85,00");
    EXPECT_EQ(w->z().text("TXT16"), "30"); // 150 x 20 / 100
    // no part-1 value and no part-1 points: the manual value is offered
    EXPECT_TRUE(ui->shown("Wichtiger Hinweis", "manuell eintragen"));
    EXPECT_EQ(manual, std::vector<int>{1});

    // Nothing was typed here, so the test raises the unsaved-input flag itself.
    context().EINGABE_GEAENDERT = true;
    ASSERT_TRUE(w->PSHSAVE(true));
    const QJsonObject r = record(1);
    EXPECT_EQ(field(r, "G1_G"), "first attempt 1");
    EXPECT_EQ(field(r, "G3_G"), "first attempt 3");
    EXPECT_EQ(field(r, "GGW_G").mid(63, 21), "  40,00  50,00  60,00");
    // Area 2 is computed anew: 50 points at a sub-area weight of 100 give 50,00 per examiner,
    // while the kept area 3 above holds its old values.
    EXPECT_EQ(field(r, "GGW_G").mid(42, 21), "  50,00  50,00  50,00");
    // Only areas 2 and 4 get a mark; the positions of the kept areas 1 and 3 stay blank.
    EXPECT_EQ(field(r, "ANFORD"), "      1 1");
}

TEST_F(Gp2CoreTest, AnotherTradeAreaIsRefused)
{
    Fields rec = candidate("3", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"});
    rec["BERUF"] = "2";
    candidates({rec});
    w->laden(1);
    EXPECT_EQ(w->SATZNUMMER(), 0);
    EXPECT_TRUE(ui->shown("Fehler", "Fachbereich"));
    // Even with input flagged as unsaved, the save must refuse, since no record is loaded.
    context().EINGABE_GEAENDERT = true;
    EXPECT_FALSE(w->PSHSAVE(true));
}

TEST_F(Gp2CoreTest, SaveOffersAnUnknownExaminerForTheExaminerTable)
{
    Fields rec = candidate("4", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"});
    // This name is missing from the examiner table. As the second examiner he is added with group
    // 2, spelled as in the record although the question shows capitals.
    rec["P2_G"] = "Neuling";
    candidates({rec});
    w->laden(1);
    context().EINGABE_GEAENDERT = true;
    ui->replies = {ui::Reply::Yes};
    ASSERT_TRUE(w->PSHSAVE(true));
    EXPECT_TRUE(ui->shown("Anfrage", "NEULING"));
    QStringList names;
    for (const QJsonValue& v : dbfread("PRUEFER"))
        names << field(v.toObject(), "PRNAME") + "/" + field(v.toObject(), "GRUPPE");
    EXPECT_EQ(names, (QStringList{"Lehrer/1", "Meister/2", "Geselle/3", "Neuling/2"}));
    EXPECT_FALSE(context().EINGABE_GEAENDERT);
}

TEST_F(Gp2CoreTest, FailedFlushIsNotReportedAsSavedAndKeepsTheInput)
{
    candidates({candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"})});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    Bereichsseite& wiso = w->seite(4);
    for (int n : {1, 2, 3}) {
        wiso.feldBetreten(n);
        wiso.getippt(n, "25");
        wiso.feldVerlassen(n);
    }
    importstest::StoerEngine stoer(context().engine());
    stoer.s.flushes = 1;
    context().setEngine(&stoer);
    // The result is kept and checked only after the engine is reset. An assertion leaving the test
    // here would leave the shared context pointing at a local engine that no longer exists.
    const bool saved = w->PSHSAVE(true);
    context().setEngine(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(ui->shown("Fehler beim Speichern",
                          "Die geänderten Daten konnten NICHT gespeichert werden !"));
    EXPECT_TRUE(context().EINGABE_GEAENDERT);
    EXPECT_FALSE(context().DATEN_GEAENDERT);
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_EQ(wiso.z().text("SLE1").trimmed(), "25");
    // the record keeps what it held
    EXPECT_TRUE(field(record(1), "G4_G").startsWith(" 90 90 90"));
    // The candidate was created without PP_G, so a value here would mean that part of the failed
    // save had got through.
    EXPECT_EQ(field(record(1), "PP_G"), "");
    ASSERT_TRUE(w->PSHSAVE(true));
    EXPECT_TRUE(field(record(1), "G4_G").startsWith(" 25 25 25"));
}

TEST_F(Gp2CoreTest, RefusedPointsNeverReachTheResults)
{
    candidates({candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"})});
    w->laden(1);
    ASSERT_EQ(w->SATZNUMMER(), 1);
    Bereichsseite& s = w->seite(4);
    EXPECT_TRUE(zuVielePunkte(s));
    // The refused field counts as 0 and the other two keep their loaded 90: 0 + 90 + 90.
    EXPECT_EQ(s.z().text("TXT141"), "180,00");
    const QString anrechnung = w->z().text("TXT7");
    w->PSHRECHNE(false);
    EXPECT_EQ(w->z().text("TXT7"), anrechnung);
}

TEST_F(Gp2CoreTest, ARowWithAMissingExaminerValueIsSavedOnlyWhenConfirmed)
{
    candidates({candidate("1", {"80 80 80", "70 70 70", "60 60 60", "90 90 90"})});
    w->laden(1);
    Bereichsseite& s = w->seite(3);
    s.feldBetreten(2);
    s.getippt(2, "");
    s.feldVerlassen(2);
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(w->PSHSAVE(true));
    EXPECT_TRUE(ui->shown("Unvollständige Punkte", " Zeile 1"));
    EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
    EXPECT_TRUE(context().EINGABE_GEAENDERT);
    EXPECT_TRUE(field(record(1), "G3_G").startsWith(" 60 60 60"));
    ui->replies = {ui::Reply::Yes};
    ASSERT_TRUE(w->PSHSAVE(true));
    // The confirmed gap stays three blanks in the record, between the first and third examiner's
    // 60; no digit 0 is written.
    EXPECT_TRUE(field(record(1), "G3_G").startsWith(" 60    60"));
}
