// The task tables the DBF import takes over with the candidates it brings in: from the period
// folders beside the copy, only those of the records that are in the table, by the key of the
// group area's services, never overwriting.
#include "dbf_fixture.h"
#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/support/stoer_engine.h"

#include "common/tables/Tabellenschluessel.h"

#include <QTreeWidget>

#include "ui_DBFIn_wnd.h"

using namespace edk::imports;
using namespace importstest;
using dbftest::D;
using dbftest::ImportsDbf;
using dbftest::ketteGenannt;
using dbftest::versuch;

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

namespace
{

// A stored candidate whose exam numbers a returning row may meet: Teil 1 2022SO 90, Teil 2
// 2022SO 60.
const Satz kAlt = {{"AVNR", "A1"}, {"NAME", "Alt"},      {"JAHR", "2022SO"},
                   {"PNR", "90"},  {"JAHR_G", "2022SO"}, {"PNR_G", "60"}};

// Kurt's chain (his first attempt holding the Teil-2 number `pnrG` of 2022SO) and Nils's, each a
// first attempt and its Teil-2 repeat, in the move-out folder's table.
std::vector<Satz> kurtUndNils(const QString& pnrG)
{
    return {versuch("K1", "Kurt", "80", "2022SO", pnrG),
            versuch("K1", "Kurt", "80", "2022WI", "61", "21", "1"),
            versuch("N4", "Nils", "91", "2022SO", "91"),
            versuch("N4", "Nils", "91", "2022WI", "91", "21", "3")};
}

// The task tables of Kurt and Nils under the keys of `gruppen`, below a period folder: Teil 1 of
// 2022SO, Teil 2 of 2022WI and, with `teil2So`, Teil 2 of 2022SO.
QStringList kurtsUndNilsTabellen(const edk::groups::Services& gruppen, bool teil2So)
{
    QStringList tabellen;
    for (const auto& [name, avnr] : {std::pair{"Kurt", "K1"}, std::pair{"Nils", "N4"}}) {
        const QString key = gruppen.taskTableKey(name, avnr);
        tabellen << "2022SO/Tabellen/1_EnGeb/22SO1GP1_" + key + ".TAB";
        if (teil2So)
            tabellen << "2022SO/Tabellen/1_EnGeb/22SO1GP2_" + key + ".TAB";
        tabellen << "2022WI/Tabellen/1_EnGeb/22WI1GP2_" + key + ".TAB";
    }
    return tabellen;
}

} // namespace

// A repeater's chain (one AVNR and time-index stem) comes back whole with its task tables or
// stays out whole, each of its rows named in the protocol with the chain; a lone record refused
// keeps only itself out.
TEST_F(ImportsDbf, AChainComesBackWholeWithItsTablesOrStaysOutWhole)
{
    zeitraumOrdner(dp);
    makePruefung({kAlt});
    struct Fall {
        const char* name;
        QString avnr, person;
        QList<int> zeilen;    // its rows in the file
        QList<int> abgelehnt; // those refused themselves
        bool zurueck;
    };
    const Fall faelle[] = {
        {"first attempt refused (its Teil-2 number is taken)", "K1", "Kurt", {1, 2}, {1}, false},
        {"repeat refused (a line break in a one-line field)", "L2", "Lena", {3, 4}, {4}, false},
        {"lone record refused", "M3", "Mia", {5}, {5}, false},
        {"whole good chain", "N4", "Nils", {6, 7}, {}, true},
    };
    Satz lenaWieder = versuch("L2", "Lena", "71", "2022WI", "71", "21", "3");
    lenaWieder["ORT"] = "Ort\nZwei";
    pyDbf(aus + "KOPIE.DBF", "fp",
          {versuch("K1", "Kurt", "80", "2022SO", "60"),
           versuch("K1", "Kurt", "80", "2022WI", "61", "21", "1"),
           versuch("L2", "Lena", "71", "2022SO", "71"), lenaWieder,
           versuch("M3", "Mia", "90", "2022SO", "55"), versuch("N4", "Nils", "91", "2022SO", "91"),
           versuch("N4", "Nils", "91", "2022WI", "91", "21", "6")});
    // Each person's tables of Teil 1 and of both Teil-2 periods beside the file.
    const auto tabellen = [&](const Fall& f) {
        const QString key = gruppen.taskTableKey(f.person, f.avnr);
        return QStringList{"2022SO_KOPIE/Tabellen/1_EnGeb/22SO1GP1_" + key + ".TAB",
                           "2022SO_KOPIE/Tabellen/1_EnGeb/22SO1GP2_" + key + ".TAB",
                           "2022WI_KOPIE/Tabellen/1_EnGeb/22WI1GP2_" + key + ".TAB"};
    };
    for (const Fall& f : faelle)
        for (const QString& t : tabellen(f))
            writeAll(aus + t, t.toUtf8());
    const DbfLaufErgebnis r = alleMitTabellen(gruppen);
    ASSERT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
    const QStringList p = protokoll(r.protokoll);
    const QJsonArray daheim = dbfread(dp + "PRUEFUNG.DBF");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        int saetze = 0;
        for (const QJsonValue& v : daheim)
            saetze += v.toObject()["AVNR"].toString() == f.avnr;
        EXPECT_EQ(saetze, f.zurueck ? f.zeilen.size() : 0) << p.join("\n").toStdString();
        for (const QString& t : tabellen(f)) {
            const QString hier = dp + t.left(6) + t.mid(t.indexOf('/'));
            EXPECT_EQ(QFile::exists(hier), f.zurueck) << t.toStdString();
            EXPECT_EQ(readAll(aus + t), t.toUtf8()) << t.toStdString();
        }
        ketteGenannt(p, f.avnr, f.person, f.zeilen, f.abgelehnt, f.zurueck);
    }
    // The closing box counts persons where it says Prüflinge (a chain is one person), the
    // protocol rows where it says Datensätze.
    EXPECT_TRUE(ui->shown("Import beendet",
                          "Es wurden 1 zugehörige Teil1- und 2 zugehörige Teil2-Tabellen "
                          "importiert.\r\n3 Prüflinge wurden nicht importiert, ihre Tabellen "
                          "nicht übernommen."))
        << ui->log().join("\n").toStdString();
    EXPECT_TRUE(p.contains("Es wurden 7 einzulesende Datensätze gefunden."));
    EXPECT_TRUE(p.contains("Davon wurden 2 Datensätze importiert."));
}

// A chain's row whose write fails on the row-by-row road (through the window) takes the chain out
// whole: the rows of it written before are taken back (marked as deleted), its later rows stay
// out, its tables stay in the move-out folder, and the protocol names each of its rows with the
// chain; another chain comes back whole, and the closing box counts one person not taken. When a
// row cannot be taken back, a box and the protocol say plainly that its record is left in the
// data path, without its tables.
TEST_F(ImportsDbf, AChainWhoseRowCannotBeWrittenIsTakenBackWhole)
{
    zeitraumOrdner(dp);
    struct Fall {
        const char* name;
        int durch;        // appends that go through before one fails
        int loeschungen;  // marks as deleted that fail
        int fehlt;        // the row whose write fails
        QStringList kurt; // Kurt's records in the data path afterwards (WH)
        int importiert;   // rows counted as taken in
    };
    const Fall faelle[] = {
        {"the first attempt's write fails", 0, 0, 1, {}, 2},
        {"the repeat's write fails", 1, 0, 2, {}, 2},
        {"the repeat's write and the take-back of the first attempt fail", 1, 1, 2, {""}, 3},
    };
    pyDbf(aus + "KOPIE.DBF", "fp", kurtUndNils("62"));
    const QStringList tabellen = kurtsUndNilsTabellen(gruppen, false);
    const QString kurtKey = gruppen.taskTableKey("Kurt", "K1");
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        tables::DATABASECLOSE(context);
        makePruefung({kAlt});
        for (const QString& t : tabellen) {
            QFile::remove(dp + t);
            writeAll(aus + t.left(6) + "_KOPIE" + t.mid(6), t.toUtf8());
        }
        // Through the window: the file chosen, "alle Daten übernehmen", "Ausführen".
        DBFIN_WND w(context, nullptr, gruppen);
        ASSERT_TRUE(w.SETUP());
        ui->paths = {aus + "KOPIE.DBF"};
        w.PSHDATEI();
        w.form().RB1->click();
        ASSERT_TRUE(w.form().PSHOK->isEnabled());
        StoerEngine e(context.engine());
        e.s.appendsDurch = f.durch;
        e.s.appends = 1;
        e.s.loeschungen = f.loeschungen;
        context.setEngine(&e);
        ui->boxes.clear();
        ui->replies.clear(); // every box takes its default: the tables come along
        geoeffnet.clear();
        w.form().PSHOK->click();
        context.setEngine(nullptr);
        // The protocol, opened for the user at the end.
        ASSERT_EQ(geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
        const QStringList p = protokoll(geoeffnet.front());
        QStringList kurt, nils;
        for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF")) {
            const QJsonObject s = v.toObject();
            if (s["AVNR"].toString() == "K1")
                kurt << s["WH"].toString();
            if (s["AVNR"].toString() == "N4")
                nils << s["WH"].toString();
        }
        EXPECT_EQ(kurt, f.kurt) << p.join("\n").toStdString();
        EXPECT_EQ(nils, (QStringList{"", "21"}));
        for (const QString& t : tabellen)
            EXPECT_EQ(QFile::exists(dp + t), !t.contains(kurtKey)) << t.toStdString();
        EXPECT_FALSE(std::any_of(p.begin(), p.end(), [&](const QString& l) {
            return l.contains(kurtKey) && l.contains("übernommen");
        })) << p.join("\n").toStdString();
        const QString fehlt = QString::number(f.fehlt);
        // The row's line names why it could not be appended.
        EXPECT_TRUE(std::any_of(p.begin(), p.end(), [&](const QString& l) {
            return l.startsWith("Datensatz " + fehlt +
                                " konnte nicht angehängt werden, nicht zugefügt. Grund: ") &&
                   l.size() > 70;
        })) << p.join("\n").toStdString();
        const QString folge = " nicht zugefügt: die Wiederholer-Folge der Datensätze 1, 2 "
                              "(AVNummer K1) wird nur ganz übernommen, Datensatz " +
                              fehlt +
                              " konnte nicht angehängt werden. Die Folge bleibt mit ihren "
                              "Tabellen in der Auslagerung.";
        for (const int z : {1, 2}) {
            const QString zeile = "Datensatz " + QString::number(z) + ", AVNummer K1 ** Kurt";
            const bool bleibt = !f.kurt.isEmpty() && z == 1;
            EXPECT_EQ(std::count_if(p.begin(), p.end(),
                                    [&](const QString& l) { return l.startsWith(zeile + folge); }),
                      bleibt ? 0 : 1)
                << zeile.toStdString() << "\n"
                << p.join("\n").toStdString();
        }
        const QString links = "Datensatz 1, AVNummer K1 ** Kurt bleibt in Satz 2 der Datenbank "
                              "PRUEFUNG.DBF: die Wiederholer-Folge der Datensätze 1, 2 (AVNummer "
                              "K1) wird nur ganz übernommen, Datensatz 2 konnte nicht angehängt "
                              "werden, und Satz 2 konnte nicht wieder gelöscht werden";
        EXPECT_EQ(
            std::any_of(p.begin(), p.end(), [&](const QString& l) { return l.startsWith(links); }),
            !f.kurt.isEmpty())
            << p.join("\n").toStdString();
        EXPECT_EQ(ui->shown("Fehler", links), !f.kurt.isEmpty())
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(ui->shown("Import beendet",
                              "Es wurden 1 zugehörige Teil1- und 1 zugehörige Teil2-Tabellen "
                              "importiert.\r\n1 Prüflinge wurden nicht importiert, ihre Tabellen "
                              "nicht übernommen."))
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(p.contains("Davon wurden " + QString::number(f.importiert) +
                               " Datensätze importiert."));
    }
}

// After the way back every repeat links to its predecessor's record in the data path (the same
// AVNR, the attempt before), whatever numbers the move-out folder's table gave them.
TEST_F(ImportsDbf, ARepeatLinksToItsPredecessorsRecordAfterTheWayBack)
{
    zeitraumOrdner(dp);
    const Satz erster = versuch("N4", "Nils", "91", "2022SO", "91");
    const Satz zweiter = versuch("N4", "Nils", "91", "2022WI", "92", "21", "2");
    Satz dritter = versuch("N4", "Nils", "91", "2023SO", "93", "22", "3");
    dritter["TINDEX"] = "20200101_101010_000004_02";
    struct Fall {
        const char* name;
        std::vector<Satz> gespeichert; // the data path before
        QList<int> gewaehlt;           // the chosen rows of the file, in list order
        int wiederholungen;            // the repeats in the data path after it
        bool ohneVorgaenger = false;   // the first repeat's predecessor is nowhere
    };
    const Satz bea = {{"AVNR", "B1"}, {"NAME", "Bea"}};
    const Fall faelle[] = {
        {"the chain in list order", {kAlt, bea}, {2, 3, 4}, 2},
        {"the repeats listed before their predecessors", {kAlt}, {4, 3, 2}, 2},
        {"the first attempt stored already", {bea, kAlt, erster}, {3, 4}, 2},
        {"the first attempt neither chosen nor stored", {kAlt}, {3}, 1, true},
    };
    pyDbf(aus + "KOPIE.DBF", "fp", {{{"AVNR", "X9"}, {"NAME", "Xaver"}}, erster, zweiter, dritter});
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        tables::DATABASECLOSE(context);
        makePruefung(f.gespeichert);
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        std::vector<DbfZeile> gewaehlt;
        for (const int z : f.gewaehlt)
            for (const DbfZeile& zeile : m.gewaehlt())
                if (zeile.recno == uint32_t(z))
                    gewaehlt.push_back(zeile);
        ASSERT_EQ(gewaehlt.size(), size_t(f.gewaehlt.size()));
        ui->boxes.clear();
        ui->replies = {ui::Reply::No};
        const DbfLaufErgebnis r =
            DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, false, gewaehlt}, gruppen);
        ASSERT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
        const QJsonArray daheim = dbfread(dp + "PRUEFUNG.DBF");
        int wiederholungen = 0;
        for (const QJsonValue& v : daheim) {
            const QJsonObject s = v.toObject();
            const QString wh = s["WH"].toString();
            if (s["AVNR"].toString() != "N4" || wh.isEmpty())
                continue;
            ++wiederholungen;
            const int vor = s["VRECNO"].toString().toInt();
            // A link to a record that is not there is dropped, and the protocol says so.
            if (f.ohneVorgaenger && wh == "21") {
                EXPECT_EQ(vor, 0);
                EXPECT_TRUE(edk::fromAnsi(readAll(r.protokoll))
                                .contains("Der vorherige Satz 2 der Datei ist nicht im "
                                          "Datenbestand, der Verweis auf ihn wurde gelöscht."));
                continue;
            }
            ASSERT_TRUE(vor >= 1 && vor <= daheim.size()) << wh.toStdString();
            const QJsonObject v2 = daheim[vor - 1].toObject();
            EXPECT_EQ(v2["AVNR"].toString().toStdString(), "N4") << wh.toStdString();
            // The attempt before: the first for the first repeat, the first repeat for the second.
            EXPECT_EQ(v2["WH"].toString().toStdString(), wh == "21" ? "" : "21")
                << wh.toStdString();
        }
        EXPECT_EQ(wiederholungen, f.wiederholungen);
    }
}

// The way back in its window, as the user takes it: the move-out folder's table chosen, "alle
// Daten übernehmen", "Ausführen", the questions answered by their defaults. The repeater's chain
// comes back with its tables; the chain whose first attempt's number another candidate holds now
// stays out whole with its tables, and the protocol names it.
TEST_F(ImportsDbf, TheWayBackInItsWindowBringsTheGoodChainAndNamesTheOneThatStays)
{
    zeitraumOrdner(dp);
    makePruefung({kAlt});
    const QString ordner = aus + "20240517_143012_GPAuslagerung_Abschluss_bis_2022WI/";
    pyDbf(ordner + "PRUEFUNG.DBF", "fp", kurtUndNils("60"));
    const QStringList tabellen = kurtsUndNilsTabellen(gruppen, true);
    for (const QString& t : tabellen)
        writeAll(ordner + t, t.toUtf8());
    DBFIN_WND w(context, nullptr, gruppen);
    ASSERT_TRUE(w.SETUP());
    Ui::DBFIn_wnd& f = w.form();
    ui->paths = {ordner + "PRUEFUNG.DBF"};
    w.PSHDATEI();
    ASSERT_EQ(f.LISTVIEW1->topLevelItemCount(), 4);
    f.RB1->click();
    ASSERT_TRUE(f.PSHOK->isEnabled());
    ui->boxes.clear();
    ui->replies.clear();
    f.PSHOK->click();
    // The protocol, opened for the user at the end.
    ASSERT_EQ(geoeffnet.size(), 1) << ui->log().join("\n").toStdString();
    const QStringList p = protokoll(geoeffnet.front());
    EXPECT_TRUE(ui->shown("Import beendet",
                          "Es wurden 1 zugehörige Teil1- und 2 zugehörige Teil2-Tabellen "
                          "importiert.\r\n1 Prüflinge wurden nicht importiert, ihre Tabellen "
                          "nicht übernommen."))
        << ui->log().join("\n").toStdString();
    QStringList daheim;
    for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
        daheim << v.toObject()["NAME"].toString() + "/" + v.toObject()["WH"].toString();
    EXPECT_EQ(daheim, (QStringList{"Alt/", "Nils/", "Nils/21"}));
    for (const QString& t : tabellen)
        EXPECT_EQ(QFile::exists(dp + t), t.contains("Nils")) << t.toStdString();
    for (const int z : {1, 2})
        EXPECT_TRUE(p.contains("Datensatz " + QString::number(z) +
                               ", AVNummer K1 ** Kurt nicht zugefügt: die Wiederholer-Folge der "
                               "Datensätze 1, 2 (AVNummer K1) wird nur ganz übernommen, Datensatz "
                               "1 ist abgelehnt. Die Folge bleibt mit ihren Tabellen in der "
                               "Auslagerung."))
            << p.join("\n").toStdString();
    bildSpeichern(w, "dbf_import_way_back.png");
}
