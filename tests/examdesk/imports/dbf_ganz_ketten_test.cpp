// The way back of a move-out taken over as a whole file (the target emptied, all rows): a
// repeater's chain comes back whole with its task tables or stays out whole, and a repeat links
// to its predecessor's record in the new table, read back with python3-dbfread.
#include "dbf_fixture.h"
#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/shell/Standard_Shell.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include "ui_DBFIn_wnd.h"

using namespace edk::imports;
using namespace importstest;
using dbftest::ImportsDbf;
using dbftest::ketteGenannt;
using dbftest::versuch;

namespace
{

// The move-out folder's table of the cases at `datei`, a record marked as deleted among them
// (the file's record numbers are not the positions of its records).
void kettenKopie(const QString& datei)
{
    Satz lenaWieder = versuch("L2", "Lena", "71", "2022WI", "71", "21", "4");
    lenaWieder["ORT"] = "Ort\nZwei";
    Satz weg = versuch("Z9", "Zora", "99", "2022SO", "99");
    weg["*"] = "1";
    Satz nilsZweiter = versuch("N4", "Nils", "91", "2023SO", "93", "22", "8");
    nilsZweiter["TINDEX"] = "20200101_101010_000004_02";
    pydbftest::pyDbf(datei, "fp",
                     {// 1: holds Teil 2 2022SO 60 first
                      versuch("A1", "Alt", "90", "2022SO", "60"),
                      // 2: marked as deleted in the file
                      weg,
                      // 3, 5: Kurt's first attempt meets Alt's Teil-2 number
                      versuch("K1", "Kurt", "80", "2022SO", "60"),
                      // 4, 6: Lena's repeat holds a line break in a one-line field
                      versuch("L2", "Lena", "71", "2022SO", "71"),
                      versuch("K1", "Kurt", "80", "2022WI", "61", "21", "3"), lenaWieder,
                      // 7, 8, 9: Nils's chain, whole
                      versuch("N4", "Nils", "91", "2022SO", "91"),
                      versuch("N4", "Nils", "91", "2022WI", "92", "21", "7"), nilsZweiter,
                      // 10: a repeat whose predecessor is the deleted record
                      versuch("M3", "Mia", "94", "2022WI", "94", "21", "2")});
}

// The records of the candidate table at `datei` as "AVNR/WH/VRECNO", read by python3-dbfread.
QStringList gelesen(const QJsonArray& saetze)
{
    QStringList out;
    for (const QJsonValue& v : saetze)
        out << v.toObject()["AVNR"].toString() + "/" + v.toObject()["WH"].toString() + "/" +
                   v.toObject()["VRECNO"].toString();
    return out;
}

// What the good chains look like after the pack: Nils's first attempt is record 2, his first
// repeat record 3; Mia's predecessor is nowhere.
const QStringList kZurueck = {"A1//0", "N4//0", "N4/21/2", "N4/22/3", "M3/21/0"};

} // namespace

// One file with the cases side by side, a record marked as deleted among them (the file's record
// numbers are not the positions of its records): each chain comes back whole with its tables,
// links renumbered to the records' places after the pack, or stays out whole, every row named.
TEST_F(ImportsDbf, TheWholeFileBringsAChainBackWholeOrLeavesItOutWhole)
{
    zeitraumOrdner(dp);
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Vorher"}}});
    kettenKopie(aus + "KOPIE.DBF");
    struct Fall {
        const char* name;
        QString avnr, person;
        QList<int> zeilen;    // its rows (positions among the file's records)
        QList<int> abgelehnt; // those refused themselves
        bool zurueck;
    };
    const Fall faelle[] = {
        {"lone first attempt", "A1", "Alt", {1}, {}, true},
        {"first attempt refused (its Teil-2 number is taken)", "K1", "Kurt", {2, 4}, {2}, false},
        {"repeat refused (a line break in a one-line field)", "L2", "Lena", {3, 5}, {5}, false},
        {"whole good chain", "N4", "Nils", {6, 7, 8}, {}, true},
        {"repeat whose predecessor is nowhere", "M3", "Mia", {9}, {}, true},
    };
    const auto tabelle = [&](const Fall& f) {
        return "2022SO_KOPIE/Tabellen/1_EnGeb/22SO1GP1_" + gruppen.taskTableKey(f.person, f.avnr) +
               ".TAB";
    };
    for (const Fall& f : faelle)
        writeAll(aus + tabelle(f), tabelle(f).toUtf8());
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    ui->replies = {ui::Reply::Yes, ui::Reply::No};
    const DbfLaufErgebnis r = DBFIMPORT_LAUF(
        context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen, [](QWidget*) {});
    ASSERT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
    EXPECT_EQ(r.gefunden, 9);
    EXPECT_EQ(r.importiert, 5);
    const QStringList p = protokoll(r.protokoll);
    const QJsonArray daheim = dbfread(dp + "PRUEFUNG.DBF");
    EXPECT_EQ(gelesen(daheim), kZurueck) << p.join("\n").toStdString();
    EXPECT_TRUE(p.contains("Datensatz 9, AVNummer M3 ** Mia: Zum Wiederholer-Satz (AVNummer M3, "
                           "Zeitindex 20200101_101010_000003_01) ist kein vorheriger Satz seiner "
                           "Folge im Datenbestand, der Verweis wurde gelöscht."))
        << p.join("\n").toStdString();
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString hier = dp + "2022SO" + tabelle(f).mid(tabelle(f).indexOf('/'));
        EXPECT_EQ(QFile::exists(hier), f.zurueck);
        EXPECT_EQ(readAll(aus + tabelle(f)), tabelle(f).toUtf8());
        // Every row of a chain that stays out names the chain and why it stays, as the row-by-row
        // road names it.
        ketteGenannt(p, f.avnr, f.person, f.zeilen, f.abgelehnt, f.zurueck);
    }
}

// The way back as the user takes it in the window, the main window its owner: the move-out
// folder's table chosen, "bestehende Prüflings-Datenbank löschen" and "alle Daten übernehmen"
// ticked, "Ausführen", the replacement confirmed and every later question answered by its
// default. The good chains come back with their links, the chain with a refused row stays out.
TEST_F(ImportsDbf, TheWholeFileWayBackInItsWindowKeepsChainsWhole)
{
    zeitraumOrdner(dp);
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Vorher"}}});
    const QString ordner = aus + "20240517_143012_GPAuslagerung_Abschluss_bis_2022WI/";
    kettenKopie(ordner + "PRUEFUNG.DBF");
    edk::shell::STANDARDSHELLWINDOW hauptfenster(context);
    DBFIN_WND w(context, &hauptfenster, gruppen);
    ASSERT_TRUE(w.SETUP());
    Ui::DBFIn_wnd& f = w.form();
    ui->paths = {ordner + "PRUEFUNG.DBF"};
    w.PSHDATEI();
    ASSERT_EQ(f.LISTVIEW1->topLevelItemCount(), 9);
    f.CHK1->click();
    f.RB1->click();
    ASSERT_TRUE(f.PSHOK->isEnabled());
    ui->boxes.clear();
    ui->replies = {ui::Reply::Yes}; // replace the table
    f.PSHOK->click();
    const QStringList protokolle = QDir(temp).entryList({"Prot_Dat_IMP_*"});
    ASSERT_EQ(protokolle.size(), 1) << ui->log().join("\n").toStdString();
    const QStringList p = protokoll(temp + protokolle.front());
    EXPECT_TRUE(ui->shown("Import beendet")) << ui->log().join("\n").toStdString();
    EXPECT_EQ(gelesen(dbfread(dp + "PRUEFUNG.DBF")), kZurueck) << p.join("\n").toStdString();
    ketteGenannt(p, "K1", "Kurt", {2, 4}, {2}, false);
    bildSpeichern(w, "dbf_import_whole_file_way_back.png");
}
