#include "tools_fixture.h"

#include "common/foundation/Funktionen_Low_Datei.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"
#include "support/run_context.h"

#include <QDir>

using namespace edk::tools;
using toolstest::kandidat;
using toolstest::Satz;

namespace
{

class MoveOut : public toolstest::ToolsTest
{
  protected:
    QString basis, tabDir;

    void SetUp() override
    {
        ToolsTest::SetUp();
        basis = root.path() + QStringLiteral("/Export");
        QDir().mkpath(basis);
        tabDir = dp + QStringLiteral("2021WI/Tabellen/1_EnGeb/");
        QDir().mkpath(tabDir);
        importstest::writeAll(tabDir + "Liesmich.txt", "x");
    }
    QString tab(const QString& part, const QString& name, const QString& avnr)
    {
        return QStringLiteral("21WI1GP") + part + QLatin1Char('_') +
               edk::groups::TABELLENSCHLUESSEL(name, avnr) + QStringLiteral(".TAB");
    }
    void makeTab(const QString& file)
    {
        importstest::writeAll(tabDir + file, "Tabelle " + file.toUtf8());
    }
    QString ziel() const
    {
        return basis + QStringLiteral("/20240502_101530_GPAuslagerung_Abschluss_bis_2021WI/");
    }
    // Runs the move-out for 2021WI with every question answered Yes.
    bool run()
    {
        ui->replies = {ui::Reply::Yes};
        ui->paths = {basis};
        return auslagern(testsupport::context(), groups, nullptr, {2021, true, false, false, ""});
    }
    std::vector<Satz> standard()
    {
        return {
            kandidat("2021WI", "001",
                     {{"NAME", "Anna"},
                      {"AVNR", "123"},
                      {"OK", "T"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "T-A"},
                      {"WH", "21"},
                      {"NOTIZ", "Notiz von Anna"}}),
            kandidat("2020SO", "002",
                     {{"NAME", "Anna"},
                      {"AVNR", "123"},
                      {"OK", "F"},
                      {"JAHR_G", "2020SO"},
                      {"TINDEX", "T-A"}}),
            kandidat("2022SO", "003",
                     {{"NAME", "Carl"}, {"OK", "T"}, {"JAHR_G", "2022SO"}, {"TINDEX", "T-C"}}),
            kandidat("2020SO", "004", {{"NAME", "Dora"}, {"OK", "T"}, {"JAHR_G", "2020SO"}}),
            kandidat("2020SO", "005",
                     {{"NAME", "Emil"},
                      {"OK", "T"},
                      {"JAHR_G", "2020SO"},
                      {"TINDEX", "T-A"},
                      {"*", ""}}),
            kandidat("2021WI", "006",
                     {{"NAME", "Anna"},
                      {"AVNR", "1234"},
                      {"OK", "F"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "T-F"}}),
            kandidat("", "007",
                     {{"NAME", "Fritz"},
                      {"AVNR", "77"},
                      {"OK", "T"},
                      {"JAHR_G", "2021WI"},
                      {"TINDEX", "T-G"}}),
        };
    }
};

TEST_F(MoveOut, LinkedGroupsMoveWithTheirTablesAndMemo)
{
    makeCandidates(standard());
    const QString annaT1 =
        QStringLiteral("21WI1GP1_") + edk::groups::TABELLENSCHLUESSEL("Anna", "123") + ".TAB";
    const QString annaT2 = tab("2", "Anna", "123");
    const QString other = tab("2", "Anna", "1234"); // a longer contract number: not Anna/123's
    const QString empty = QStringLiteral("21WI1GP2_LEER.TAB");
    for (const QString& f : {annaT1, annaT2, other, empty})
        makeTab(f);
    ASSERT_TRUE(run());

    // The time-index rebuild packed the deleted record first: Fritz is record 6 from then on.
    EXPECT_EQ(column("PNR"), QStringList({"003", "004", "006"}));
    const QString neu = ziel() + "PRUEFUNG.DBF";
    EXPECT_EQ(column("PNR", neu), QStringList({"001", "002", "007"}));
    EXPECT_EQ(column("NOTIZ", neu), QStringList({"Notiz von Anna", "", ""}));
    EXPECT_EQ(column("WH", neu), QStringList({"21", "", ""}));
    EXPECT_EQ(importstest::readAll(neu).at(29), '\x02'); // OEM mark like the candidate table

    const QString rel = QStringLiteral("2021WI/Tabellen/1_EnGeb/");
    EXPECT_TRUE(QFile::exists(ziel() + rel + annaT2));
    EXPECT_FALSE(QFile::exists(tabDir + annaT2));
    EXPECT_TRUE(QFile::exists(tabDir + other));
    EXPECT_TRUE(QFile::exists(tabDir + empty));
    EXPECT_FALSE(QFile::exists(ziel() + rel + other));

    const QString protokoll =
        edk::fromAnsi(importstest::readAll(ziel() + "Prot_TorvexAuslagern_Bestanden.txt"));
    const QString expected =
        "Protokoll zur Auslagerung bestandenen Datensätze der Prüflingsdatenbank\r\n"
        "02.05.2024 Zeit:10:15:30\r\nZielordner: " +
        ziel() +
        "\r\nZiel-Datei:PRUEFUNG.DBF\r\n\r\n"
        "\r\nV**************V\r\n"
        "\r\nDer Datensatz >1< vom Prüfling Anna mit AVNr. 123(2021WI)(2021WI) WH >12 OK TInd > T-A"
        "                      < wurde kopiert, suche Tabellen\r\n"
        "Tabelle " +
        tabDir + annaT1 +
        " wurde kopiert und im Stammordner gelöscht\r\n"
        "Tabelle " +
        tabDir + annaT2 +
        " wurde kopiert und im Stammordner gelöscht\r\n"
        "2 Tabellen gefunden.\r\n"
        "\r\nDer Datensatz >2< vom Prüfling Anna mit AVNr. 123(2020SO)(2020SO)   TInd > T-A"
        "                      < wurde kopiert, suche Tabellen\r\n"
        "keine Tabellen gefunden.\r\n"
        "\r\n=**************=\r\n"
        "\r\nDer Datensatz >6< vom Prüfling Fritz mit AVNr. 77(      )(2021WI)  OK TInd > T-G"
        "                      < wurde kopiert, suche Tabellen\r\n"
        "keine Tabellen gefunden.\r\n"
        "\r\nEs wurden 3 Prüflings-Datensätze ausgelagert.\r\n"
        "Es wurden 1 zugehörige Teil1-Tabellen ausgelagert.\r\n"
        "Es wurden 1 zugehörige Teil2-Tabellen ausgelagert.\r\n";
    EXPECT_EQ(protokoll, expected);
    EXPECT_TRUE(ui->shown(QStringLiteral("Fertig"),
                          QStringLiteral("Es wurden 3 Prüflings-Datensätze ausgelagert.")));
    EXPECT_EQ(testsupport::context().settings().ImExportPath, basis + "/");
}

TEST_F(MoveOut, FailedCopyKeepsTheGroupAndTakesCopiesBack)
{
    makeCandidates(standard());
    const QString annaT2 = tab("2", "Anna", "123");
    makeTab(annaT2);
    toolstest::FaultEngine engine;
    engine.faults.failPutField = QStringLiteral("NOTIZ");
    ASSERT_TRUE(run());
    // Every group failed on its memo: everything is where it was, nothing in the new table.
    EXPECT_EQ(column("PNR"), QStringList({"001", "002", "003", "004", "006", "007"}));
    EXPECT_TRUE(column("PNR", ziel() + "PRUEFUNG.DBF").isEmpty());
    EXPECT_TRUE(QFile::exists(tabDir + annaT2));
    EXPECT_FALSE(QFile::exists(ziel() + "2021WI/Tabellen/1_EnGeb/" + annaT2));
    const QString protokoll =
        edk::fromAnsi(importstest::readAll(ziel() + "Prot_TorvexAuslagern_Bestanden.txt"));
    EXPECT_TRUE(protokoll.contains("bleiben in der Prüflingsdatenbank."))
        << protokoll.toStdString();
    EXPECT_TRUE(protokoll.contains("Es wurden 0 Prüflings-Datensätze ausgelagert."));
}

TEST_F(MoveOut, RefusalsChangeNothing)
{
    makeCandidates(standard());
    EXPECT_FALSE(
        auslagern(testsupport::context(), groups, nullptr, {2022, false, false, false, ""}));
    EXPECT_TRUE(ui->shown(QStringLiteral("Das geht nicht !"),
                          QStringLiteral("Die letzten 2 Jahre können hier nicht ausgelagert werden!"
                                         "Wählen Sie einen Zeitraum unter >2022")));
    ui->replies = {ui::Reply::No};
    EXPECT_FALSE(
        auslagern(testsupport::context(), groups, nullptr, {2021, true, false, false, ""}));
    ui->replies = {ui::Reply::Yes};
    EXPECT_FALSE(auslagern(testsupport::context(), groups, nullptr,
                           {2021, true, false, false, ""})); // no folder chosen
    EXPECT_TRUE(ui->shown(QStringLiteral("Problem"),
                          QStringLiteral("kein gültiges Unterverzeichnis gewählt, Abbruch")));
    toolstest::FaultEngine engine;
    engine.faults.failCreate = true;
    EXPECT_FALSE(run());
    EXPECT_TRUE(ui->shown(QStringLiteral("Problem"),
                          QStringLiteral("Die Datei konnte nicht erzeugt werden !")));
    EXPECT_EQ(column("PNR").size(), 6); // the deleted record was packed by the index rebuild only
}

} // namespace
