// The DBF import: choosing copies written by python3-dbf (FoxPro with FPT, dBase III with DBT,
// dBase III without memo), the row-by-row and whole-file roads, the examiner table (the task-table
// take-over: dbf_tabellen_test.cpp).
#include "common/foundation/Funktionen_Low_Datei.h"
#include "dbf_fixture.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/support/stoer_engine.h"

#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Tabellenschluessel.h"
#include "platform/xbase/fault.h"

#include <QTreeWidget>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ui_DBFIn_wnd.h"

using namespace edk::imports;
using namespace importstest;
using dbftest::ImportsDbf;

namespace
{

TEST_F(ImportsDbf, ChoosingChecksMemoFileNamesAndLists)
{
    const std::vector<Satz> saetze = {
        {{"AVNR", "A1"}, {"NAME", "Eins"}, {"BERUF", "8"}, {"WH", "21"}},
        {{"AVNR", "A2"}, {"NAME", "Zwei"}, {"*", "1"}},
        {{"AVNR", "A3"}, {"NAME", "Drei"}, {"BERUF", "9"}}};
    pyDbf(aus + "fp/KOPIE.DBF", "fp", saetze);
    pyDbf(aus + "db3/KOPIE.DBF", "db3", saetze);
    pyDbf(aus + "ohnefpt/KOPIE.DBF", "fp", saetze);
    QFile::remove(aus + "ohnefpt/KOPIE.FPT");
    pyDbf(aus + "ohnedbt/KOPIE.DBF", "db3", saetze);
    QFile::remove(aus + "ohnedbt/KOPIE.DBT");
    // Visual FoxPro marks its memo file in the table flags (byte 28), as this program's engine
    // writes it; python3-dbf leaves the flag off, so it is set here.
    pyDbf(aus + "vfpohnefpt/KOPIE.DBF", "vfp", saetze);
    {
        QFile f(aus + "vfpohnefpt/KOPIE.DBF");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(28));
        ASSERT_EQ(f.write("\x02", 1), 1);
    }
    for (const char* memo :
         {"vfpohnefpt/KOPIE.FPT", "vfpohnefpt/KOPIE.fpt", "vfpohnefpt/kopie.fpt"})
        QFile::remove(aus + memo);
    pyDbf(aus + "extra/KOPIE.DBF", "fp", saetze, "XYZ C(5)");
    writeAll(aus + "kaputt/KOPIE.DBF", "\x03\x01");

    struct Fall {
        const char* datei;
        int zeilen;
        const char* box; // caption|text part
    } faelle[] = {
        {"fp/KOPIE.DBF", 2, nullptr},
        {"db3/KOPIE.DBF", 2, nullptr},
        {"ohnefpt/KOPIE.DBF", 0,
         "gravierender Fehler|KOPIE.FPT\r\nist im selben Ordner nicht vorhanden."},
        {"ohnedbt/KOPIE.DBF", 0,
         "gravierender Fehler|KOPIE.DBT\r\nist im selben Ordner nicht vorhanden."},
        {"vfpohnefpt/KOPIE.DBF", 0,
         "gravierender Fehler|KOPIE.FPT\r\nist im selben Ordner nicht vorhanden."},
        {"extra/KOPIE.DBF", 0, "Hinweis|entspricht nicht der Struktur der Stammdatei > Andere >"},
        {"kaputt/KOPIE.DBF", 0, "Fehler|Lese-Fehler der Datenbankstruktur !"},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.datei);
        DbfImport m{context};
        ui->boxes.clear();
        m.dateiWahl(nullptr, aus + f.datei);
        EXPECT_EQ(int(m.zeilen.size()), f.zeilen);
        if (f.box) {
            const QStringList b = QString::fromUtf8(f.box).split('|');
            EXPECT_TRUE(ui->shown(b[0], b[1])) << ui->log().join('\n').toStdString();
            EXPECT_FALSE(m.rbAktiv);
        } else {
            EXPECT_EQ(m.txt101, "2"); // the deleted record is neither listed nor counted
            EXPECT_EQ(m.zeilen[0].e,
                      (QStringList{"Eins", "A1", "      ", "     ", "      ", "     ", "1", "2",
                                   testsupport::context().runTables().BERUFSLISTE[7]}));
            EXPECT_EQ(m.zeilen[1].e[8], "unbekannt");
            EXPECT_EQ(m.zeilen[1].recno, 3u);
            EXPECT_TRUE(m.rb1An && m.rbAktiv && m.chk1Aktiv);
            EXPECT_TRUE(ui->shown("Hinweis", "entspricht der Struktur der Stammdatei > "));
        }
    }
    m.dateiWahl(nullptr, aus + "x.dbx");
    EXPECT_TRUE(ui->shown("Fehler", "Falsche Datei " + aus + "x.dbx"));
}

TEST_F(ImportsDbf, SortingByColumns)
{
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "B"}, {"NAME", "Zett"}, {"JAHR", "2024SO"}, {"PNR", "002"}},
           {{"AVNR", "A"}, {"NAME", "Ahorn"}, {"JAHR", "2024SO"}, {"PNR", "001"}},
           {{"AVNR", "C"}, {"NAME", "Mitte"}, {"JAHR", "2023WI"}, {"PNR", "009"}}});
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    auto namen = [&] {
        QStringList n;
        for (const DbfZeile& z : m.zeilen)
            n << z.e[0];
        return n;
    };
    for (const auto& [spalte, text, folge] :
         {std::tuple{0, "Name", QStringList{"Ahorn", "Mitte", "Zett"}},
          {1, "Ausb.Vertrags-Nr.", QStringList{"Ahorn", "Zett", "Mitte"}},
          {3, "Jahr+PrüfNr.T1", QStringList{"Mitte", "Ahorn", "Zett"}},
          {8, "Jahr+PrüfNr.T1", QStringList{"Mitte", "Ahorn", "Zett"}}}) {
        m.spaltenKlick(spalte);
        EXPECT_EQ(m.txt103, QString::fromUtf8(text)) << spalte;
        EXPECT_EQ(namen(), folge) << spalte;
    }
}

// Row by row: a duplicate is reported, a record of the same AVNR with other periods is taken
// with its warning, an empty PERSNR is completed, a value that does not fit is named.
TEST_F(ImportsDbf, RowByRowSkipsDuplicatesAndCompletes)
{
    makePruefung(
        {{{"AVNR", "A1"}, {"NAME", "Eins"}, {"JAHR", "2024SO"}, {"PNR", "001"}, {"PERSNR", "C1"}}});
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}, {"JAHR", "2024SO"}, {"PNR", "001"}},
           {{"AVNR", "A1 "}, {"NAME", "Eins"}, {"JAHR", "2025SO"}, {"PNR", "001"}},
           {{"AVNR", "B2"}, {"NAME", "Zwei"}, {"VERSION", "VO2008"}, {"JAHR", "2024SO"}}});
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    ui->replies = {ui::Reply::No}; // no task tables
    const edk::ScopedJetzt uhr{QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3))};
    const DbfLaufErgebnis r =
        DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, false, m.gewaehlt()}, gruppen);
    EXPECT_TRUE(r.beendet);
    EXPECT_EQ(r.gefunden, 3);
    EXPECT_EQ(r.importiert, 2);
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 3);
    EXPECT_EQ(recs[1].toObject()["JAHR"].toString(), "2025SO");
    EXPECT_EQ(recs[1].toObject()["VERSION"].toString(), "VO2021");
    // (the final re-index links records 1 and 2 of one AVNR into a chain of its own)
    EXPECT_EQ(recs[2].toObject()["PERSNR"].toString(), "D0000000003_000");
    EXPECT_EQ(recs[2].toObject()["VERSION"].toString(), "VO2008");
    // The new records' TINDEX: day (no DATUM in the row: today), time, the row in the file.
    EXPECT_EQ(recs[1].toObject()["TINDEX"].toString(), "20250307_090503_000002_00");
    EXPECT_EQ(recs[2].toObject()["TINDEX"].toString(), "20250307_090503_000003_00");
    const QStringList p = protokoll(r.protokoll);
    EXPECT_EQ(p[0], "Protokoll zum Import von Prüflingen aus einer Auslagerungsdatei");
    EXPECT_EQ(p[2], "Datenbank: PRUEFUNG.DBF Import-Dateiname: " + aus + "KOPIE.DBF");
    EXPECT_TRUE(p.contains(
        "Der Prüfling Eins mit AVNR > A1 ist schon in Satz 1 vorhanden, nicht zugefügt."));
    EXPECT_TRUE(p.contains("1 Datensätze mit AVNummer A1 ** Eins zwar gefunden, aber darin keine "
                           "inhaltlich identischen Daten."));
    EXPECT_TRUE(p.contains("Die Personal-Nr. wurde ergänzt >D0000000002_000"));
    EXPECT_TRUE(p.contains("Die Personal-Nr. wurde ergänzt >D0000000003_000"));
    EXPECT_TRUE(p.contains("Es wurden 3 einzulesende Datensätze gefunden."));
    EXPECT_TRUE(p.contains("Davon wurden 2 Datensätze importiert."));
    EXPECT_TRUE(ui->shown("Stopp", "Stopp vor Reindex"));
    EXPECT_TRUE(
        ui->shown("Import beendet",
                  "Es wurden 0 zugehörige Teil1- und 0 zugehörige Teil2-Tabellen importiert."));
}

// Without the data path's order of its duplicate check (INAVNR another order's copy, a file with
// a second name, or missing) the row-by-row run into the shared table still finds the candidate
// stored already (through an index of its own), and adds no second record of it.
TEST_F(ImportsDbf, RowByRowWithoutTheDuplicateOrderAddsNoDuplicate)
{
    const QString avnr = dp + "INAVNR.CDX";
    const struct {
        const char* what;
        std::function<void()> make;
    } damages[] = {
        {"INNAME.CDX copied over INAVNR.CDX",
         [&] { ASSERT_TRUE(QFile::remove(avnr) && QFile::copy(dp + "INNAME.CDX", avnr)); }},
        {"INAVNR.CDX with a second name",
         [&] {
             ASSERT_EQ(::link(QFile::encodeName(avnr).constData(),
                              QFile::encodeName(aus + "INAVNR.CDX").constData()),
                       0);
         }},
        {"INAVNR.CDX missing", [&] { ASSERT_TRUE(QFile::remove(avnr)); }},
    };
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}, {"JAHR", "2024SO"}, {"PNR", "001"}}});
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        QFile::remove(aus + "INAVNR.CDX");
        makePruefung({{{"AVNR", "A1"},
                       {"NAME", "Eins"},
                       {"JAHR", "2024SO"},
                       {"PNR", "001"},
                       {"PERSNR", "C1"}}});
        {
            std::unique_ptr<tables::Db> db =
                context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Exclusive);
            ASSERT_TRUE(db && db->createIndex(dp + "INNAME.CDX", "Upper(NAME)", {}));
            EXPECT_TRUE(db->close());
        }
        d.make();
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        ui->boxes.clear();
        ui->replies = {ui::Reply::No};
        const DbfLaufErgebnis r =
            DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, false, m.gewaehlt()}, gruppen);
        EXPECT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
        EXPECT_TRUE(protokoll(r.protokoll)
                        .contains("Der Prüfling Eins mit AVNR > A1 ist schon in Satz 1 "
                                  "vorhanden, nicht zugefügt."));
        EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF").size(), 1) << "a duplicate was added";
    }
    QFile::remove(aus + "INAVNR.CDX");
}

// Rows whose group fields hold an examiner entry the capture would refuse are named with field and
// value and not taken: into the shared table the other rows go on; a table that is to be replaced
// by the marked rows stays as it was.
TEST_F(ImportsDbf, RowWithExaminerEntriesTheCaptureRefusesIsNamedAndNotTaken)
{
    const QString wiso = QStringLiteral("F") + QString(70, QLatin1Char(' '));
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}, {"G2", "8a0 6x 58"}},
           {{"AVNR", "B2"}, {"NAME", "Zwei"}, {"G1_G", "060150060"}, {"G4_G", wiso}},
           {{"AVNR", "C3"}, {"NAME", "Drei"}, {"G1", "090080070"}, {"G4_G", wiso}}});
    const QString a1 = "Datensatz 1, AVNummer A1 ** Eins: Feld G2 Prüferwert 1 Wert >8a0<, Feld "
                       "G2 Prüferwert 2 Wert >6x< unzulässig, nicht zugefügt.";
    const QString b2 = "Datensatz 2, AVNummer B2 ** Zwei: Feld G1_G Prüferwert 2 Wert >150< "
                       "unzulässig, nicht zugefügt.";
    for (const bool leeren : {false, true}) {
        SCOPED_TRACE(leeren);
        makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
        const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
        DbfImport m{context};
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        ui->boxes.clear();
        ui->replies = leeren ? std::deque<ui::Reply>{ui::Reply::Yes} // replace the table
                             : std::deque<ui::Reply>{ui::Reply::No}; // no task tables
        const DbfLaufErgebnis r = DBFIMPORT_LAUF(
            context, nullptr, {m.datei, true, false, leeren, m.gewaehlt()}, gruppen, {});
        const QStringList p = protokoll(r.protokoll);
        EXPECT_TRUE(p.contains(a1)) << p.join('\n').toStdString();
        EXPECT_EQ(p.contains(b2), !leeren); // the run ends at the first refused row
        if (leeren) {
            EXPECT_FALSE(r.beendet);
            EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
            EXPECT_TRUE(ui->shown("Fehler", "Datensatz 1 enthält unzulässige Punkte, die Datenbank "
                                            "PRUEFUNG.DBF bleibt unverändert."));
            EXPECT_TRUE(QDir(dp).entryList({"PRUEFUNG_IMP*"}).isEmpty());
            continue;
        }
        EXPECT_TRUE(r.beendet);
        EXPECT_EQ(r.gefunden, 3);
        EXPECT_EQ(r.importiert, 1);
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 2);
        EXPECT_EQ(recs[1].toObject()["AVNR"].toString(), "C3");
        EXPECT_EQ(recs[1].toObject()["G1"].toString(), "090080070");
        EXPECT_EQ(recs[1].toObject()["G4_G"].toString(), "F"); // the WiSo exemption is no entry
        EXPECT_TRUE(p.contains("Davon wurden 1 Datensätze importiert."));
    }
}

// A source that can no longer be opened when the run starts ends the run with the error: nothing
// is taken over, the target stays as it was and no closing box reports a finished import.
TEST_F(ImportsDbf, ASourceThatCannotBeOpenedEndsTheRowByRowRun)
{
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    pyDbf(aus + "KOPIE.DBF", "fp", {{{"AVNR", "A1"}, {"NAME", "Eins"}}});
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
    writeAll(aus + "KOPIE.DBF", "kein dBase");
    const DbfLaufErgebnis r =
        DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, false, m.gewaehlt()}, gruppen);
    EXPECT_FALSE(r.beendet);
    EXPECT_TRUE(ui->shown("Fehler", "konnte nicht eingelesen werden !"));
    EXPECT_FALSE(ui->shown("Stopp"));
    EXPECT_FALSE(ui->shown("Import beendet"));
    EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
}

// Rows taken one by one into the shared target are appended under one file lock that the run
// keeps from row to row, not one lock per row; it is given up at the end.
TEST_F(ImportsDbf, RowByRowAppendsUnderOneFileLock)
{
    makePruefung({});
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}},
           {{"AVNR", "B2"}, {"NAME", "Zwei"}},
           {{"AVNR", "C3"}, {"NAME", "Drei"}}});
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    StoerEngine e(context.engine());
    context.setEngine(&e);
    SperrenBeiBox zaehler(e.s, QStringLiteral("Stopp"));
    zaehler.replies = {ui::Reply::No}; // no task tables
    context.setUi(&zaehler);
    const DbfLaufErgebnis r =
        DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, false, m.gewaehlt()}, gruppen);
    context.setUi(&ui.get());
    context.setEngine(nullptr);
    EXPECT_EQ(r.importiert, 3);
    EXPECT_EQ(zaehler.gezaehlt, 1);
    EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF").size(), 3);
    EXPECT_TRUE(tabelleFrei(context, dp + "PRUEFUNG.DBF"));
}

// The whole file replaces the target only after its count checks; a failed append leaves the
// target byte-identical.
TEST_F(ImportsDbf, WholeFileIsSwappedInOnlyWhenComplete)
{
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}, {"WH", "21"}}, {{"AVNR", "B2"}, {"NAME", "Zwei"}}});
    for (const bool stoeren : {true, false}) {
        SCOPED_TRACE(stoeren);
        makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
        const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        StoerEngine e(context.engine());
        if (stoeren)
            context.setEngine(&e);
        int geloescht = 0;
        const TabellenLoeschen loeschen = [&](QWidget*) { ++geloescht; };
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        const DbfLaufErgebnis r = DBFIMPORT_LAUF(
            context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen, loeschen);
        context.setEngine(nullptr);
        if (stoeren) {
            EXPECT_FALSE(r.beendet);
            EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
            EXPECT_EQ(geloescht, 0);
            EXPECT_TRUE(ui->shown("Fehler", "konnte nicht eingelesen werden !"));
            EXPECT_TRUE(QDir(dp).entryList({"PRUEFUNG_IMP*"}).isEmpty());
        } else {
            EXPECT_TRUE(r.beendet);
            const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
            ASSERT_EQ(recs.size(), 2);
            EXPECT_EQ(recs[0].toObject()["PERSNR"].toString(), "DA1_001");
            EXPECT_EQ(recs[1].toObject()["PERSNR"].toString(), "DB2_000");
            EXPECT_EQ(recs[0].toObject()["VERSION"].toString(), "VO2021");
            EXPECT_EQ(geloescht, 1);
            EXPECT_TRUE(QFile::exists(dp + "PRUEFUNG.DBF.BAK"));
        }
    }
}

// A file taken over whole whose date and logical fields are text (as a spreadsheet saves them):
// a text that names a date or a logical arrives in its field by the rules of every import; a
// record with one that names none stays out, named. Written by python3-dbf, read back with
// dbfread.
TEST_F(ImportsDbf, WholeFileConvertsTextIntoTheFieldsType)
{
    pydbftest::pyDbf(aus + "KOPIE.DBF", "fp",
                     {{{"AVNR", "A1"}, {"NAME", "Eins"}, {"GEBDATUM", "17.03.2004"}, {"ZU1", "T"}},
                      {{"AVNR", "B2"}, {"NAME", "Zwei"}, {"GEBDATUM", "kein Datum"}},
                      {{"AVNR", "C3"}, {"NAME", "Drei"}, {"GEBDATUM", "20050101"}, {"ZU1", "F"}}},
                     {}, {}, QStringLiteral("cp850"), {{"GEBDATUM", "C(10)"}, {"ZU1", "C(1)"}});
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    const TabellenLoeschen loeschen = [](QWidget*) {};
    ui->replies = {ui::Reply::Yes, ui::Reply::No};
    const DbfLaufErgebnis r = DBFIMPORT_LAUF(
        context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen, loeschen);
    EXPECT_TRUE(r.beendet) << ui->log().join('\n').toStdString();
    QStringList gespeichert;
    for (const QJsonValue& v : dbfread(dp + "PRUEFUNG.DBF"))
        gespeichert << QStringList{v.toObject()["AVNR"].toString(),
                                   v.toObject()["GEBDATUM"].toString(),
                                   v.toObject()["ZU1"].toVariant().toString()}
                           .join('|');
    EXPECT_EQ(gespeichert, QStringList({"A1|2004-03-17|T", "C3|2005-01-01|F"}));
    EXPECT_EQ(r.importiert, 2);
    const QString protokoll = edk::fromAnsi(readAll(r.protokoll));
    EXPECT_TRUE(protokoll.contains(
        "Datensatz 2, AVNummer B2 ** Zwei nicht zugefügt: Feld GEBDATUM: Wert >kein Datum< passt "
        "nicht in ein Feld vom Typ D"))
        << protokoll.toStdString();
}

// While the whole file is copied into the new table, another workstation (a second process)
// tries to open the candidate table and change a name: it is refused, so no write of it ends up
// in the table the swap sets aside; the import's records are the table afterwards.
TEST_F(ImportsDbf, WholeFileImportHoldsTheTargetFromItsCheckToItsSwap)
{
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}}, {{"AVNR", "B2"}, {"NAME", "Zwei"}}});
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    // 0: refused, 1: the other process wrote its name, -1: the copy was never reached.
    int andere = -1;
    xbase::setFaultHook([&](std::string_view at) {
        if (andere >= 0 || (at != "batch.records" && at != "append.record" &&
                            at != "append.header" && at != "record.write"))
            return false;
        andere = 9; // the child's own steps pass the hook by
        const pid_t pid = fork();
        if (pid == 0) {
            std::unique_ptr<tables::Db> db =
                context.engine().open(dp + "PRUEFUNG.DBF", tables::Share::Shared);
            if (!db || !db->isOpen())
                _exit(0);
            _exit(db->goTo(1) && db->lockRecord() && db->putStr("NAME", "Anderer Platz") &&
                          db->flush()
                      ? 1
                      : 2);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        andere = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
        return false;
    });
    ui->replies = {ui::Reply::Yes, ui::Reply::No};
    const DbfLaufErgebnis r = DBFIMPORT_LAUF(
        context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen, [](QWidget*) {});
    xbase::setFaultHook({});
    EXPECT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
    EXPECT_EQ(andere, 0) << "the other workstation could open the table during the copy";
    const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(recs[0].toObject()["NAME"].toString(), "Eins");
    // The table the swap set aside, under a name dbfread finds its memo file by.
    ASSERT_TRUE(QFile::copy(dp + "PRUEFUNG.DBF.BAK", aus + "ALT.DBF"));
    ASSERT_TRUE(QFile::copy(dp + "PRUEFUNG.FPT.BAK", aus + "ALT.FPT"));
    const QJsonArray alt = dbfread(aus + "ALT.DBF");
    ASSERT_EQ(alt.size(), 1);
    EXPECT_EQ(alt[0].toObject()["NAME"].toString(), "Alt");
}

// Between the swap of the whole file and its closing re-index the new table has no index files
// yet, and the run waits for the user (its boxes, the question about the task tables): another
// workstation (a second process) that opens the candidate table meanwhile is refused, and the
// re-index that ends the run still gets the table to itself.
TEST_F(ImportsDbf, WholeFileImportHoldsTheNewTableFromItsSwapToItsReindex)
{
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}}, {{"AVNR", "B2"}, {"NAME", "Zwei"}}});
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    const QString tabelle = dp + "PRUEFUNG.DBF";
    // The moments of the gap at which the other process could open the table.
    QStringList geoeffnet;
    const auto andererPlatz = [&](const QString& wann) {
        const pid_t pid = fork();
        if (pid == 0) {
            std::unique_ptr<tables::Db> db = context.engine().open(tabelle, tables::Share::Shared);
            _exit(db && db->isOpen() ? 1 : 0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            geoeffnet << wann;
    };
    struct LueckenUi : ui::ScriptedUi {
        std::function<void(const QString&)> bei;
        ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                      ui::Buttons buttons, ui::Reply defaultReply) override
        {
            if (caption == "Stopp" || text.contains("wurde eingelesen"))
                bei(caption);
            return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
        }
    } lueckenUi;
    lueckenUi.bei = andererPlatz;
    lueckenUi.replies = {ui::Reply::Yes, ui::Reply::No};
    context.setUi(&lueckenUi);
    const DbfLaufErgebnis r =
        DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen,
                       [&](QWidget*) { andererPlatz("Tabellen"); });
    context.setUi(&ui.get());
    EXPECT_TRUE(r.beendet) << lueckenUi.log().join("\n").toStdString();
    EXPECT_TRUE(lueckenUi.shown("Stopp", "Stopp vor Reindex"));
    EXPECT_TRUE(geoeffnet.isEmpty()) << "opened during: " << geoeffnet.join(", ").toStdString();
    for (const char* o : {"INNR", "INNRG2", "INNAME", "INAVNR", "INTIND"})
        EXPECT_TRUE(QFileInfo::exists(dp + o + ".CDX")) << o;
    EXPECT_EQ(dbfread(tabelle).size(), 2);
}

// The temporary table of an import that was killed before its swap goes with the next import
// of the whole file; one that another import still holds stays.
TEST_F(ImportsDbf, TheNextWholeFileImportRemovesTheTemporaryTableOfAKilledOne)
{
    pyDbf(aus + "KOPIE.DBF", "fp", {{{"AVNR", "A1"}, {"NAME", "Eins"}}});
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
    ASSERT_TRUE(
        context.engine().create(dp + "PRUEFUNG_IMP1.DBF", tables::DBSTRUC_PRUEFUNG(), false));
    ASSERT_TRUE(
        context.engine().create(dp + "PRUEFUNG_IMP2.DBF", tables::DBSTRUC_PRUEFUNG(), false));
    auto gehalten = context.engine().open(dp + "PRUEFUNG_IMP2.DBF", tables::Share::Exclusive);
    ASSERT_TRUE(gehalten && gehalten->isOpen());
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    ui->replies = {ui::Reply::Yes, ui::Reply::No};
    EXPECT_TRUE(DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen)
                    .beendet)
        << ui->log().join("\n").toStdString();
    gehalten.reset();
    EXPECT_EQ(QDir(dp).entryList({"PRUEFUNG_IMP*"}, QDir::Files),
              (QStringList{"PRUEFUNG_IMP2.DBF", "PRUEFUNG_IMP2.FPT"}));
}

// A whole-file import onto a full disk names the full disk, not a wrong file structure, and
// leaves the target as it was (a small tmpfs as the data path; only as root).
TEST_F(ImportsDbf, AFullDiskIsNamedAsTheCause)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    std::vector<Satz> zeilen;
    for (int i = 0; i < 300; ++i)
        zeilen.push_back({{"AVNR", QString("A%1").arg(i)}, {"NAME", QString("Name %1").arg(i)}});
    pyDbf(aus + "KOPIE.DBF", "fp", zeilen);
    QDir(dp).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dp));
    struct Mount {
        std::string at;
        bool ok;
        ~Mount()
        {
            if (ok)
                ::umount2(at.c_str(), MNT_DETACH);
        }
    } fs{dp.toStdString(),
         ::mount("tmpfs", dp.toUtf8().constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") == 0};
    if (!fs.ok)
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
    const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
    // Fill the disk but for a few blocks.
    {
        QFile f(dp + "FUELLER");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size() && f.flush())
            ;
        f.close();
        f.resize(f.size() - 3 * 4096);
    }
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    ui->replies = {ui::Reply::Yes, ui::Reply::No};
    const DbfLaufErgebnis r =
        DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen);
    tables::DATABASECLOSE(testsupport::context());
    EXPECT_FALSE(r.beendet);
    EXPECT_TRUE(ui->shown("Fehler", "nicht genügend Speicherplatz"))
        << ui->log().join("\n").toStdString();
    EXPECT_FALSE(ui->shown("Fehler", "falsche Dateistruktur"));
    EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
}

// A closing re-index that fails (an index file's name taken by a folder) leaves the run
// unfinished: no "Import beendet", and the box says that the import is not complete.
TEST_F(ImportsDbf, AFailedClosingReindexIsNotReportedAsFinished)
{
    pyDbf(aus + "KOPIE.DBF", "fp", {{{"AVNR", "A1"}, {"NAME", "Eins"}}});
    makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
    for (const char* ext : {".CDX", ".NTX"}) {
        ASSERT_TRUE(QDir().mkpath(dp + "INNAME" + ext));
        writeAll(dp + "INNAME" + ext + "/belegt", "x");
    }
    m.dateiWahl(nullptr, aus + "KOPIE.DBF");
    m.rb1();
    ui->replies = {ui::Reply::Yes, ui::Reply::No};
    const DbfLaufErgebnis r =
        DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen);
    EXPECT_FALSE(r.beendet);
    EXPECT_FALSE(ui->shown("Import beendet"));
    EXPECT_TRUE(ui->shown("Fehler", "Der Import ist nicht abgeschlossen."));
}

// The whole-file import killed before each rename of its swap: the next start's table check
// finds the old table with its own memo file, says which file came back from which copy, and
// leaves no temporary table, copy-named file or swap record of the run.
TEST_F(ImportsDbf, WholeFileImportKilledAtAnyRenameIsUndoneByTheNextStart)
{
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}}, {{"AVNR", "B2"}, {"NAME", "Zwei"}}});
    int wiederhergestellt = 0, n = 1;
    for (;; ++n) {
        SCOPED_TRACE("killed before rename " + std::to_string(n));
        ASSERT_LT(n, 10);
        for (const QString& f : QDir(dp).entryList({"PRUEFUNG*", "~SW_*"}, QDir::Files))
            QFile::remove(dp + f);
        makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
        const QByteArray dbf = readAll(dp + "PRUEFUNG.DBF");
        const QByteArray fpt = readAll(dp + "PRUEFUNG.FPT");
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        m.rb1();
        const pid_t pid = fork();
        if (pid == 0) {
            int schritte = 0;
            xbase::setFaultHook([&](std::string_view at) {
                if (at == "import.rename" && ++schritte == n)
                    ::raise(SIGKILL);
                return false;
            });
            ui->replies = {ui::Reply::Yes, ui::Reply::No};
            _exit(
                DBFIMPORT_LAUF(context, nullptr, {m.datei, true, true, true, m.gewaehlt()}, gruppen)
                        .beendet
                    ? 0
                    : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFSIGNALED(status))
            break; // the run went past its last rename
        ui->boxes.clear();
        EXPECT_TRUE(tables::DAT_PRUEF(context, nullptr, {"PRUEFUNG"}, false))
            << ui->log().join("\n").toStdString();
        tables::DATABASECLOSE(testsupport::context());
        if (ui->shown("Datenbank-Überprüfung", "wiederhergestellt"))
            ++wiederhergestellt;
        EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), dbf);
        EXPECT_EQ(readAll(dp + "PRUEFUNG.FPT"), fpt);
        EXPECT_EQ(QDir(dp).entryList({"PRUEFUNG*", "~*"}, QDir::Files),
                  (QStringList{"PRUEFUNG.DBF", "PRUEFUNG.FPT"}));
    }
    std::printf("[ DBF import ] kill points: %d, restored from a copy: %d\n", n - 1,
                wiederhergestellt);
    EXPECT_GT(n, 2);
    EXPECT_GT(wiederhergestellt, 0);
}

// Emptying with marked rows: the chosen rows (a duplicate among them skipped) replace the target
// through a new table; a row that cannot be written leaves the target byte-identical.
TEST_F(ImportsDbf, MarkedRowsReplaceTheEmptiedTarget)
{
    pyDbf(aus + "KOPIE.DBF", "fp",
          {{{"AVNR", "A1"}, {"NAME", "Eins"}, {"JAHR", "2024SO"}},
           {{"AVNR", "B2"}, {"NAME", "Zwei"}},
           {{"AVNR", "A1"}, {"NAME", "Eins"}, {"JAHR", "2024SO"}},
           {{"AVNR", "C3"}, {"NAME", "Drei"}}});
    struct Fall {
        const char* gestoert; // a field whose write fails
        bool beendet;
    } faelle[] = {{"NAME", false}, {"TINDEX", false}, {"", true}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.gestoert);
        makePruefung({{{"AVNR", "ALT"}, {"NAME", "Alt"}}});
        const QByteArray vorher = readAll(dp + "PRUEFUNG.DBF");
        DbfImport m{context};
        m.dateiWahl(nullptr, aus + "KOPIE.DBF");
        ASSERT_TRUE(m.klick({true, false, true, true, true, true}));
        StoerEngine e(context.engine());
        e.s.feld = QString::fromLatin1(f.gestoert);
        context.setEngine(&e);
        int geloescht = 0;
        const TabellenLoeschen loeschen = [&](QWidget*) { ++geloescht; };
        ui->boxes.clear();
        ui->replies = {ui::Reply::Yes, ui::Reply::No};
        const DbfLaufErgebnis r = DBFIMPORT_LAUF(
            context, nullptr, {m.datei, true, false, true, m.gewaehlt()}, gruppen, loeschen);
        context.setEngine(nullptr);
        EXPECT_TRUE(ui->shown(
            "Achtung !!!", "PRUEFUNG.DBF wird durch die markierten Datensätze der Datei ersetzt."));
        EXPECT_TRUE(QDir(dp).entryList({"PRUEFUNG_IMP*"}).isEmpty());
        EXPECT_EQ(r.beendet, f.beendet);
        if (!f.beendet) {
            EXPECT_EQ(readAll(dp + "PRUEFUNG.DBF"), vorher);
            EXPECT_EQ(geloescht, 0);
            EXPECT_TRUE(ui->shown("Fehler",
                                  "Datensatz 1 konnte nicht angehängt werden, die Datenbank "
                                  "PRUEFUNG.DBF bleibt unverändert."));
            continue;
        }
        const QJsonArray recs = dbfread(dp + "PRUEFUNG.DBF");
        ASSERT_EQ(recs.size(), 2);
        EXPECT_EQ(recs[0].toObject()["AVNR"].toString(), "A1");
        EXPECT_EQ(recs[1].toObject()["AVNR"].toString(), "C3");
        EXPECT_EQ(r.gefunden, 3);
        EXPECT_EQ(r.importiert, 2);
        EXPECT_EQ(geloescht, 1);
        const QStringList p = protokoll(r.protokoll);
        EXPECT_TRUE(p.contains(
            "Der Prüfling Eins mit AVNR > A1 ist schon in Satz 1 vorhanden, nicht zugefügt."));
        EXPECT_TRUE(p.contains("Die Datenbank PRUEFUNG.DBF wurde erzeugt."));
        EXPECT_TRUE(ui->shown("Stopp", "Stopp vor Reindex"));
    }
}

// The examiner table emptied with marked rows: a name already taken by this run is reported,
// the other marked names replace the table, and no task tables are asked about.
TEST_F(ImportsDbf, MarkedExaminersReplaceTheEmptiedTable)
{
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    makePruefung({});
    // "Groß" twice: the index key keeps "ß", so the second is found as taken.
    prueferKopie(aus + "NEU_PRUEFER.DBF",
                 {"Anna Alt", "Bernd Bau", "Anna Alt", "Carla Chor", "Jörg Groß", "Jörg Groß"});
    {
        // A stored examiner who must go.
        std::unique_ptr<tables::Db> t =
            context.engine().open(dp + "PRUEFER.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(t && t->appendBlank() && t->putStr("PRNAME", "Xaver Alt") && t->flush());
    }
    m.dateiWahl(nullptr, aus + "NEU_PRUEFER.DBF");
    ASSERT_FALSE(m.kandidaten);
    ASSERT_TRUE(m.klick({true, false, true, true, true, true}));
    int geloescht = 0;
    const TabellenLoeschen loeschen = [&](QWidget*) { ++geloescht; };
    ui->replies = {ui::Reply::Yes};
    const DbfLaufErgebnis r = DBFIMPORT_LAUF(
        context, nullptr, {m.datei, false, false, true, m.gewaehlt()}, gruppen, loeschen);
    EXPECT_TRUE(r.beendet);
    EXPECT_EQ(r.importiert, 3);
    QStringList namen;
    for (const QJsonValue& v : dbfread(dp + "PRUEFER.DBF"))
        namen << v.toObject()["PRNAME"].toString();
    EXPECT_EQ(namen, (QStringList{"Anna Alt", "Carla Chor", "Jörg Groß"}));
    EXPECT_TRUE(protokoll(r.protokoll)
                    .contains("Der Prüfer Jörg Groß ist schon vorhanden, nicht zugefügt."));
    EXPECT_EQ(geloescht, 0);
    EXPECT_TRUE(protokoll(r.protokoll)
                    .contains("Der Prüfer Anna Alt ist schon vorhanden, nicht zugefügt."));
    EXPECT_TRUE(QDir(dp).entryList({"PRUEFER_IMP*"}).isEmpty());
}

// Into the shared examiner table row by row: only a stored examiner of exactly the row's name is
// a duplicate; a name that begins another stored name ("Meier" beside "Meierhofer") goes in.
TEST_F(ImportsDbf, ExaminerDuplicatesAreWholeNames)
{
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    makePruefung({});
    {
        std::unique_ptr<tables::Db> t =
            context.engine().open(dp + "PRUEFER.DBF", tables::Share::Exclusive);
        ASSERT_TRUE(t && t->appendBlank() && t->putStr("PRNAME", "Meierhofer") &&
                    t->appendBlank() && t->putStr("PRNAME", "Anna Alt") && t->flush());
    }
    // The examiners' index files as the program keeps them.
    ASSERT_TRUE(tables::REINDEX(context, nullptr, false, "PRUEFER", "INPRNAME", false));
    prueferKopie(aus + "NEU_PRUEFER.DBF", {"Meier", "Anna Alt"});
    m.dateiWahl(nullptr, aus + "NEU_PRUEFER.DBF");
    ASSERT_TRUE(m.klick({true, true}));
    const DbfLaufErgebnis r = DBFIMPORT_LAUF(
        context, nullptr, {m.datei, false, false, false, m.gewaehlt()}, gruppen, [](QWidget*) {});
    EXPECT_TRUE(r.beendet) << ui->log().join("\n").toStdString();
    EXPECT_EQ(r.importiert, 1);
    QStringList namen;
    for (const QJsonValue& v : dbfread(dp + "PRUEFER.DBF"))
        namen << v.toObject()["PRNAME"].toString();
    EXPECT_EQ(namen, (QStringList{"Meierhofer", "Anna Alt", "Meier"}));
    EXPECT_TRUE(protokoll(r.protokoll)
                    .contains("Der Prüfer Anna Alt ist schon vorhanden, nicht zugefügt."));
}

TEST_F(ImportsDbf, ExaminersAndTheWindow)
{
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    makePruefung({});
    prueferKopie(aus + "ALT_PRUEFER.DBF", {"Anna Alt", "Bernd Bau"});
    DBFIN_WND w(context, nullptr, gruppen);
    ASSERT_TRUE(w.SETUP());
    Ui::DBFIn_wnd& f = w.form();
    EXPECT_EQ(w.windowTitle(), "DBASE (DBF) Import-Schnittstelle");
    ui->paths = {aus + "ALT_PRUEFER.DBF"};
    w.PSHDATEI();
    EXPECT_FALSE(w.modell().kandidaten);
    EXPECT_EQ(f.LISTVIEW1->topLevelItemCount(), 2);
    EXPECT_EQ(f.LISTVIEW1->headerItem()->text(1), "Gruppe");
    EXPECT_EQ(f.CHK1->text(), "bestehende Prüfer-Datenbank löschen");
    f.RB1->click();
    EXPECT_EQ(f.TXT102->text(), "2");
    EXPECT_TRUE(f.PSHOK->isEnabled());
    w.PSHOK();
    const QJsonArray recs = dbfread(dp + "PRUEFER.DBF");
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(recs[0].toObject()["GRUPPE"].toString(), "4"); // "7" is no group
    EXPECT_TRUE(ui->shown("Import beendet", "Davon wurden 2 Datensätze importiert."));
    EXPECT_EQ(geoeffnet.size(), 1);
    bildSpeichern(w, "dbf_import_window.png");
}

} // namespace
