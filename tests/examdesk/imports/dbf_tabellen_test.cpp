// The task tables the DBF import takes over with the candidates it brings in: from the period
// folders beside the copy, only those of the records that are in the table, by the key of the
// group area's services, never overwriting.
#include "dbf_fixture.h"

#include "common/tables/Tabellenschluessel.h"

using namespace edk::imports;
using namespace importstest;
using dbftest::D;
using dbftest::ImportsDbf;

// Task tables beside the copy: only the chosen candidates' tables of the installation's trade
// area, matched by the end of the name, never overwriting, counted per part.
TEST_F(ImportsDbf, TaskTablesAreTakenOver)
{
    makePruefung({});
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "12"}, {"NAME", "Muster, Max"}, {"JAHR", "2024SO"}, {"JAHR_G", "../x"}}});
    const QString von = aus + "2024SO_KOPIE/Tabellen/1_EnGeb/";
    const QString nach = dp + "2024SO/Tabellen/1_EnGeb/";
    const QString eigene = "24SO1GP1_1_MusterMax" + D + "12.TAB";
    const QString fremde = "24SO1GP1_1_MusterMax" + D + "123.TAB"; // a longer key
    const QString zweite = "24SO1GP1_2_MusterMax" + D + "12.TAB";
    for (const QString& n : {eigene, fremde, zweite})
        writeAll(von + n, n.toUtf8());
    writeAll(nach + zweite, "bleibt");
    const DbfLaufErgebnis r = alleMitTabellen(gruppen);
    EXPECT_EQ(r.teil1, 1);
    EXPECT_EQ(r.teil2, 0);
    // A table written with the former separator comes in under the current name.
    const QString eigeneNeu = tables::currentTaskTableName(eigene);
    EXPECT_EQ(readAll(nach + eigeneNeu), eigene.toUtf8());
    EXPECT_FALSE(QFile::exists(nach + eigene));
    EXPECT_FALSE(QFile::exists(nach + fremde));
    EXPECT_EQ(readAll(nach + zweite), "bleibt");
    const QStringList p = protokoll(r.protokoll);
    EXPECT_TRUE(p.contains("Übernahme von Tabellen der 1 selektierten Prüflinge"));
    EXPECT_TRUE(p.contains("Im Ordner >" + von + "< sind 3 zugehörige Teil1-Tabellen vorhanden."));
    EXPECT_TRUE(p.contains("Die Tabelle > " + eigeneNeu + " < wurde übernommen."));
    EXPECT_TRUE(
        p.contains("Die Tabelle > " + zweite + " < ist im Zielverzeichnis bereits vorhanden."));
    EXPECT_TRUE(p.contains("Es wurden 1 zugehörige Teil1-Tabellen importiert."));
    EXPECT_FALSE(
        p.contains("Es wurden 0 zugehörige Teil2-Tabellen importiert.")); // "../x" is no period
}

// Only the records that are in the table bring their task tables along, on both roads: a record
// refused for an exam number its period holds already keeps its tables in the move-out folder,
// and the protocol and the closing box name it; the same candidate found already stored (a way
// back done again after a cut-off one) brings the tables of his that are still missing.
TEST_F(ImportsDbf, OnlyTheTakenRecordsBringTheirTaskTables)
{
    for (const bool ganz : {false, true}) {
        SCOPED_TRACE(ganz ? "whole file" : "row by row");
        const std::vector<Satz> vorher = {
            {{"AVNR", "A1"}, {"NAME", "Alt"}, {"JAHR", "2022SO"}, {"PNR", "90"}}};
        const Satz dora = {{"AVNR", "D4"}, {"NAME", "Dora"}, {"JAHR", "2022SO"}, {"PNR", "92"}};
        makePruefung(ganz ? std::vector<Satz>{} : std::vector<Satz>{vorher.front(), dora});
        const QString nach = dp + "2022SO/Tabellen/1_EnGeb/";
        QDir(nach).removeRecursively();
        // Into the whole file the number is taken by the file's own first record.
        std::vector<Satz> kopie = {
            {{"AVNR", "B2"}, {"NAME", "Bert"}, {"JAHR", "2022SO"}, {"PNR", "90"}},
            {{"AVNR", "C3"}, {"NAME", "Cora"}, {"JAHR", "2022SO"}, {"PNR", "91"}},
            dora};
        if (ganz)
            kopie.insert(kopie.begin(), vorher.front());
        pyDbf(aus + "KOPIE.DBF", "fp", kopie);
        const QString von = aus + "2022SO_KOPIE/Tabellen/1_EnGeb/";
        const auto tabelle = [&](const QString& name, const QString& avnr) {
            return "22SO1GP1_" + gruppen.taskTableKey(name, avnr) + ".TAB";
        };
        const QString bert = tabelle("Bert", "B2"), cora = tabelle("Cora", "C3"),
                      doras = tabelle("Dora", "D4");
        for (const QString& n : {bert, cora, doras})
            writeAll(von + n, n.toUtf8());
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        ui->boxes.clear();
        ui->replies = ganz ? std::deque<ui::Reply>{ui::Reply::Yes, ui::Reply::Yes}
                           : std::deque<ui::Reply>{ui::Reply::Yes};
        const DbfLaufErgebnis r = DBFIMPORT_LAUF(
            context, nullptr, {m.datei, true, true, ganz, m.gewaehlt()}, gruppen, [](QWidget*) {});
        ASSERT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
        EXPECT_EQ(r.teil1, 2);
        EXPECT_EQ(readAll(nach + cora), cora.toUtf8());
        EXPECT_EQ(readAll(nach + doras), doras.toUtf8());
        EXPECT_FALSE(QFile::exists(nach + bert));
        EXPECT_TRUE(QFile::exists(von + bert));
        const QStringList p = protokoll(r.protokoll);
        EXPECT_TRUE(p.contains("Der Prüfling Bert (AVNr. B2) wurde nicht importiert, seine "
                               "Tabellen bleiben in der Auslagerung."))
            << p.join("\n").toStdString();
        EXPECT_TRUE(ui->shown("Import beendet",
                              "Es wurden 2 zugehörige Teil1- und 0 zugehörige Teil2-Tabellen "
                              "importiert.\r\n1 Prüflinge wurden nicht importiert, ihre Tabellen "
                              "nicht übernommen."))
            << ui->log().join("\n").toStdString();
    }
}

// The candidates' tables are recognised by the key the group area's services make of name and
// AVNR.
TEST_F(ImportsDbf, TaskTablesAreMatchedByTheKeyOfTheGroupServices)
{
    struct EigenerSchluessel final : edk::groupstest::GroupServicesStub {
        QString taskTableKey(const QString&, const QString& avnr) const override
        {
            return "K_" + avnr.trimmed();
        }
    } schluessel;
    makePruefung({});
    pyDbf(aus + "KOPIE.DBF", "fp", {{{"AVNR", "12"}, {"NAME", "Muster, Max"}, {"JAHR", "2024SO"}}});
    const QString von = aus + "2024SO_KOPIE/Tabellen/1_EnGeb/";
    const QString nach = dp + "2024SO/Tabellen/1_EnGeb/";
    const QString eigene = "24SO1GP1_1_K_12.TAB";
    const QString ueblich = "24SO1GP1_1_MusterMax" + D + "12.TAB";
    for (const QString& n : {eigene, ueblich})
        writeAll(von + n, n.toUtf8());
    const DbfLaufErgebnis r = alleMitTabellen(schluessel);
    EXPECT_EQ(r.teil1, 1);
    EXPECT_EQ(readAll(nach + eigene), eigene.toUtf8());
    EXPECT_FALSE(QFile::exists(nach + ueblich));
}
