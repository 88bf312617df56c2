// The move-out of repeaters' chains and of a run killed in the middle: a chain (the records whose
// time index begins with the same 22 characters) moves whole with its tables; a killed run's
// protocol holds the chains it finished, and the next start takes it back so that every record
// and table stands in one place only.
#include "moveout_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/support/candidate_table_checks.h"
#include "examdesk/tools/Auslagerung_Journal.h"
#include "support/run_context.h"

#include "../../platform/xbase/table_test_util.h"

#include <QDirIterator>

#include <string>
#include <unistd.h>

using toolstest::kandidat;
using toolstest::Satz;

namespace
{

class MoveOutChain : public toolstest::MoveOutTest
{
  protected:
    // Hans passed his repeat (attempt _01) after failing his first attempt (_00); Ida's chain
    // begins like his but is another chain, not passed; Jan passed alone.
    std::vector<Satz> ketten()
    {
        return {
            kandidat("2021WI", "020",
                     {{"NAME", "Hans"},
                      {"AVNR", "88"},
                      {"OK", "F"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "20200101_101010_000001_00"}}),
            kandidat("2021WI", "021",
                     {{"NAME", "Ida"},
                      {"AVNR", "89"},
                      {"OK", "F"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "20200101_101010_000002_00"}}),
            kandidat("2021WI", "022",
                     {{"NAME", "Hans"},
                      {"AVNR", "88"},
                      {"OK", "T"},
                      {"JAHR_G", "2021WI"},
                      {"WH", "21"},
                      {"TINDEX", "20200101_101010_000001_01"}}),
            kandidat("2021WI", "023",
                     {{"NAME", "Jan"},
                      {"AVNR", "90"},
                      {"OK", "T"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "20200101_101010_000003_00"}}),
        };
    }
    // Jan passed alone and moves; Karl's chain (his failed first attempt and his repeat, which
    // points at it) and Mia stay behind him, so that the pack renumbers them.
    std::vector<Satz> bleibendeKette()
    {
        return {
            kandidat("2021WI", "030",
                     {{"NAME", "Jan"},
                      {"AVNR", "90"},
                      {"OK", "T"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "20200101_101010_000003_00"}}),
            kandidat("2022SO", "031",
                     {{"NAME", "Karl"},
                      {"AVNR", "91"},
                      {"PERSNR", "F91_000"},
                      {"OK", "F"},
                      {"JAHR_G", "2022SO"},
                      {"ZU1", "T"},
                      {"ZU2", "T"},
                      {"TINDEX", "20200101_101010_000004_00"}}),
            kandidat("2022SO", "032",
                     {{"NAME", "Lange, Mia"},
                      {"AVNR", "92"},
                      {"PERSNR", "F92_000"},
                      {"OK", "F"},
                      {"JAHR_G", "2022SO"},
                      {"TINDEX", "20200101_101010_000005_00"}}),
            kandidat("2022SO", "033",
                     {{"NAME", "Karl"},
                      {"AVNR", "91"},
                      {"PERSNR", "F91_001"},
                      {"OK", "F"},
                      {"JAHR_G", "2022WI"},
                      {"WH", "21"},
                      {"VRECNO", "2"},
                      {"TINDEX", "20200101_101010_000004_01"}}),
        };
    }
    // What is wrong with the chain pointers of the candidate table ("" when nothing): a record
    // whose VRECNO names no record, or one of another person.
    std::string verweisFehler()
    {
        const QStringList avnr = column("AVNR"), vrecno = column("VRECNO"), name = column("NAME");
        for (qsizetype i = 0; i < vrecno.size(); ++i) {
            const int v = vrecno[i].toInt();
            if (v <= 0)
                continue;
            if (v > avnr.size())
                return name[i].toStdString() + " points at no record (" + std::to_string(v) + ")";
            if (avnr[v - 1] != avnr[i])
                return name[i].toStdString() + " points at " + name[v - 1].toStdString();
        }
        return {};
    }
    // The candidate table's index files that are not marked as in the middle of a change and
    // disagree with the table (as every other workstation would read them).
    QStringList unmarkiertFalsch()
    {
        QStringList unmarkiert;
        for (const QString& f : kandidatentest::kandidatenIndexe(dp))
            if (!testsupport::context().engine().indexInterrupted(f))
                unmarkiert << f;
        return testsupport::context().engine().indexesDisagreeing(dp + "PRUEFUNG.DBF", unmarkiert);
    }
    QString protokoll() const
    {
        return edk::fromAnsi(importstest::readAll(ziel() + "Prot_TorvexAuslagern_Bestanden.txt"));
    }
};

// Both attempts of a repeater move, with the tables of either; another chain that begins with
// the same characters but not with the same 22 stays with its table.
TEST_F(MoveOutChain, ARepeatersChainMovesWhole)
{
    makeCandidates(ketten());
    const QString hans = tab("1", "Hans", "88"), ida = tab("1", "Ida", "89");
    for (const QString& f : {hans, ida})
        makeTab(f);
    ASSERT_TRUE(run()) << ui->log().join("\n").toStdString();
    EXPECT_EQ(column("PNR"), QStringList({"021"}));
    EXPECT_EQ(column("PNR", ziel() + "PRUEFUNG.DBF"), QStringList({"020", "022", "023"}));
    const QString rel = QStringLiteral("2021WI/Tabellen/1_EnGeb/");
    EXPECT_TRUE(QFile::exists(ziel() + rel + hans));
    EXPECT_FALSE(QFile::exists(tabDir + hans));
    EXPECT_TRUE(QFile::exists(tabDir + ida));
    EXPECT_FALSE(QFile::exists(ziel() + rel + ida));
    EXPECT_TRUE(protokoll().contains("V**************V\r\n\r\nDer Datensatz >1< vom Prüfling Hans"))
        << protokoll().toStdString();
    EXPECT_FALSE(QFile::exists(dp + "AUSLAGERUNG.LAUF"));
}

// A move-out killed while it copies the second chain's table: its protocol already names the
// first chain, and the next start takes the run back, says so, and leaves every record and table
// in the data path once, nothing of them in the move-out folder.
TEST_F(MoveOutChain, AMoveOutKilledInTheMiddleIsTakenBackByTheNextStart)
{
    makeCandidates(ketten());
    const QString hans = tab("1", "Hans", "88"), jan = tab("1", "Jan", "90");
    for (const QString& f : {hans, jan})
        makeTab(f);
    const std::string janKopie =
        QFile::encodeName(ziel() + "2021WI/Tabellen/1_EnGeb/~" + jan + ".tmp").toStdString();
    EXPECT_EXIT(
        {
            table_test::ScopedFaultHook h([&](std::string_view s) {
                if (s == "copy.write:" + janKopie)
                    ::_exit(9);
                return false;
            });
            run();
            ::_exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    // The protocol is written as the run goes.
    EXPECT_TRUE(protokoll().contains("vom Prüfling Hans")) << protokoll().toStdString();

    // The next start.
    ui->boxes.clear();
    EXPECT_TRUE(edk::tools::auslagerungNachholen(testsupport::context(), nullptr));
    EXPECT_TRUE(ui->shown("Auslagerung zurückgenommen", "wurde nicht zu Ende geführt"))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(column("PNR"), QStringList({"020", "021", "022", "023"}));
    for (const QString& f : {hans, jan})
        EXPECT_EQ(importstest::readAll(tabDir + f), "Tabelle " + f.toUtf8()) << f.toStdString();
    QStringList draussen;
    for (QDirIterator it(ziel(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        draussen << it.next().mid(ziel().size());
    EXPECT_EQ(draussen, QStringList({"Prot_TorvexAuslagern_Bestanden.txt"}));
    EXPECT_TRUE(protokoll().contains("zurückgenommen"));
    EXPECT_TRUE(QDir(tabDir).entryList({"*.AUS~"}, QDir::Files).isEmpty());
    EXPECT_FALSE(QFile::exists(dp + "AUSLAGERUNG.LAUF"));

    // And the move-out then moves both chains.
    ASSERT_TRUE(QDir(ziel()).removeRecursively());
    ASSERT_TRUE(run()) << ui->log().join("\n").toStdString();
    EXPECT_EQ(column("PNR"), QStringList({"021"}));
}

// The chains that stay behind a moved record point at their own earlier attempts after the pack
// (the run renumbers them), and the chain check that follows finds no pointer to correct.
TEST_F(MoveOutChain, TheChainsThatStayPointAtTheirOwnEarlierAttemptsAfterThePack)
{
    makeCandidates(bleibendeKette());
    ASSERT_TRUE(run()) << ui->log().join("\n").toStdString();
    EXPECT_EQ(column("PNR"), QStringList({"031", "032", "033"}));
    EXPECT_EQ(verweisFehler(), "");
    EXPECT_EQ(column("VRECNO").value(2), "1");
    EXPECT_FALSE(ui->shown("Satzfolge korrigieren", "VRECNO"))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(unmarkiertFalsch().isEmpty()) << unmarkiertFalsch().join(",").toStdString();
}

// The period that decides whether a passed record is old enough is its Teil-2 period, or its
// Teil-1 period where it has none: a record of this year without a Teil-2 period stays.
TEST_F(MoveOutChain, TheTeil2PeriodDecidesOrTheTeil1PeriodWhereItIsEmpty)
{
    struct Fall {
        const char *jahr, *jahrG, *pnr;
        bool zieht;
    };
    const Fall faelle[] = {
        {"2024SO", "", "040", false},       // this year, no Teil 2 yet
        {"2020SO", "", "041", true},        // old, no Teil 2
        {"2020SO", "2022SO", "042", false}, // old Teil 1, Teil 2 after the period
        {"2024SO", "2021WI", "043", true},  // Teil 2 in the period decides
    };
    std::vector<Satz> saetze;
    for (const Fall& f : faelle)
        saetze.push_back(kandidat(
            f.jahr, f.pnr,
            {{"NAME", QStringLiteral("Fall ") + f.pnr},
             {"AVNR", f.pnr},
             {"OK", "T"},
             {"JAHR_G", f.jahrG},
             {"TINDEX", QStringLiteral("20200101_101010_000") + f.pnr + QStringLiteral("_00")}}));
    makeCandidates(saetze);
    ASSERT_TRUE(run()) << ui->log().join("\n").toStdString();
    const QStringList daheim = column("PNR"), draussen = column("PNR", ziel() + "PRUEFUNG.DBF");
    for (const Fall& f : faelle) {
        EXPECT_EQ(draussen.contains(f.pnr), f.zieht) << f.pnr;
        EXPECT_EQ(daheim.contains(f.pnr), !f.zieht) << f.pnr;
    }
}

// A move-out killed after its pack, as it removes the set-aside originals: every index file of
// the candidate table that is not marked agrees with it (another workstation may read it at
// once), and the next start finishes the run with the chain pointers in step.
TEST_F(MoveOutChain, AMoveOutKilledAfterItsPackLeavesNoIndexFileStaleUnmarked)
{
    makeCandidates(bleibendeKette());
    const QString jan = tab("1", "Jan", "90");
    makeTab(jan);
    EXPECT_EXIT(
        {
            table_test::ScopedFaultHook h([&](std::string_view s) {
                if (s.starts_with("moveout.remove:") && s.ends_with(".AUS~"))
                    ::_exit(9);
                return false;
            });
            run();
            ::_exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    EXPECT_EQ(column("PNR"), QStringList({"031", "032", "033"}));
    EXPECT_TRUE(unmarkiertFalsch().isEmpty()) << unmarkiertFalsch().join(",").toStdString();

    ui->boxes.clear();
    EXPECT_TRUE(edk::tools::auslagerungNachholen(testsupport::context(), nullptr));
    EXPECT_TRUE(ui->shown("Auslagerung abgeschlossen", "")) << ui->log().join("\n").toStdString();
    EXPECT_EQ(column("PNR"), QStringList({"031", "032", "033"}));
    EXPECT_EQ(verweisFehler(), "");
    EXPECT_FALSE(QFile::exists(tabDir + jan + ".AUS~"));
    EXPECT_FALSE(QFile::exists(dp + "AUSLAGERUNG.LAUF"));
}

// A move-out killed after its record said it was to be finished and before the records left
// the candidate table: the next start packs them out and brings the chain pointers in step.
TEST_F(MoveOutChain, AMoveOutKilledBeforeItsPackIsFinishedWithTheChainPointersInStep)
{
    makeCandidates(bleibendeKette());
    EXPECT_EXIT(
        {
            // The first step of the pack once the run's record says it is to be finished.
            table_test::ScopedFaultHook h([&](std::string_view s) {
                if (s.starts_with("pack") &&
                    importstest::readAll(dp + "AUSLAGERUNG.LAUF").contains("FERTIG"))
                    ::_exit(9);
                return false;
            });
            run();
            ::_exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    ui->boxes.clear();
    EXPECT_TRUE(edk::tools::auslagerungNachholen(testsupport::context(), nullptr));
    EXPECT_TRUE(ui->shown("Auslagerung abgeschlossen", "")) << ui->log().join("\n").toStdString();
    EXPECT_EQ(column("PNR"), QStringList({"031", "032", "033"}));
    EXPECT_EQ(verweisFehler(), "");
    EXPECT_TRUE(unmarkiertFalsch().isEmpty()) << unmarkiertFalsch().join(",").toStdString();
}

} // namespace
