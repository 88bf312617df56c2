// The move-out of repeaters' chains and of a run killed in the middle: a chain (the records whose
// time index begins with the same 22 characters) moves whole with its tables; a killed run's
// protocol holds the chains it finished, and the next start takes it back so that every record
// and table stands in one place only.
#include "moveout_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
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

} // namespace
