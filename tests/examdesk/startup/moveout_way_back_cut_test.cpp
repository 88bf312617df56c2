// The way back of a moved-out period (the DBF import of the move-out folder's table, row by row,
// with the candidates' task tables taken over from the period folders beside it) under the rules a
// disk follows (disk_tree_power_cut.h), followed by a save of a new candidate: whatever a power
// cut anywhere in the way back or the save leaves, the next start (its data path, table and index
// checks, its clean-up of cut-off runs) finds every record of the move-out folder whole there and
// at most once in the candidate table, every record that stayed once, no record half written,
// every task table whole in the move-out folder and in the data path beside its record, never
// without it (the start takes over the tables of a way back cut off before them); once
// the way back said it was done, every record and table back in the data path. The way back done
// again after the start (as the user does when the first one was cut off) brings every record
// once and every task table with it. On a sample of the cuts the independent xBase engine reads
// the candidate table with its index files.
#include "examdesk/support/moveout_cut.h"

#include "../imports/csv_fixture.h"

#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/imports/dbf/Dbfimport_Rueckweg.h"
#include "platform/xbase/file_swap.h"

#include "../../platform/xbase/table_test_util.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

class MoveOutWayBackCut : public toolstest::MoveOutCutTest
{
  protected:
    // A task table of the fixture and whether it moves out (and comes back) with its record.
    struct Tab {
        QString name;
        bool zieht;
    };

    // The candidates that move out (ziehtAus) come back; the others stay.
    std::vector<Tab> tabellen()
    {
        return {{tab("1", "Anna", "123"), true},
                {tab("2", "Anna", "123"), true},
                {tab("2", "Fritz", "77"), true},
                {tab("2", "Anna", "1234"), false}};
    }

    // The records of the table `file` not marked as deleted, as "PNR|NAME|JAHR|note"; nothing
    // when the table does not open or a record cannot be read.
    std::optional<std::multiset<QString>> datensaetze(const QString& file)
    {
        return testsupport::lebendeSaetze(context.engine(), file, {"PNR", "NAME", "JAHR"});
    }

    // The way back: every record of the move-out folder's table chosen, the task tables taken
    // over. True when it said it was done.
    bool zurueck()
    {
        edk::imports::DbfImport m{context};
        m.dateiWahl(nullptr, ziel() + "PRUEFUNG.DBF");
        m.rb1();
        ui->replies = {ui::Reply::Yes, ui::Reply::Yes, ui::Reply::Yes};
        const bool ok = edk::imports::DBFIMPORT_LAUF(context, nullptr,
                                                     {m.datei, true, true, false, m.gewaehlt()},
                                                     groups, [](QWidget*) {})
                            .beendet;
        tables::DATABASECLOSE(context);
        return ok;
    }

    // What is wrong with the task tables ("" when nothing): each whole in the move-out folder; in
    // the data path whole, a moved one only while its record is back among `daheim` and always
    // when it is, every moved one with `alle`.
    std::string tabellenFehler(const std::multiset<QString>& daheim, bool alle)
    {
        for (const Tab& t : tabellen()) {
            const QString hier = tabDir + t.name, draussen = ziel() + rel() + t.name;
            const std::string n = t.name.toStdString();
            if (t.zieht && importstest::readAll(draussen) != inhalt(t.name))
                return "the move-out folder's table is not whole: " + n;
            if (QFileInfo::exists(hier) && importstest::readAll(hier) != inhalt(t.name))
                return "half written in the data path: " + n;
            if (!t.zieht) {
                if (!QFileInfo::exists(hier))
                    return "a staying table is lost: " + n;
                continue;
            }
            // The record the table belongs to: Anna's passed one, or Fritz.
            const QString wer = t.name.contains("Fritz") ? "007|" : "001|";
            const bool satzDa = std::any_of(daheim.begin(), daheim.end(),
                                            [&](const QString& s) { return s.startsWith(wer); });
            if (QFileInfo::exists(hier) && !satzDa)
                return "a table came back without its record: " + n;
            if (satzDa && !QFileInfo::exists(hier))
                return "a record came back without its table: " + n;
            if (alle && !QFileInfo::exists(hier))
                return "a table did not come back with its record: " + n;
        }
        return {};
    }

    // What is wrong with the candidate table ("" when nothing): the staying records once, the
    // moved ones at most once (every one with `alle`), no record of no one.
    static std::string saetzeFehler(const std::multiset<QString>& daheim,
                                    const std::multiset<QString>& vorher, bool alle)
    {
        for (const QString& s : vorher) {
            const size_t d = daheim.count(s);
            const std::string satz = s.left(s.indexOf('|')).toStdString();
            if (d > 1)
                return "record " + satz + " doubled";
            if (!ziehtAus(s.left(3)) && d != 1)
                return "record " + satz + " of those that stay is lost";
            if (alle && d != 1)
                return "record " + satz + " is not back";
        }
        for (const QString& s : daheim)
            if (!vorher.count(s))
                return "a record half written or of no one: " + s.toStdString();
        return {};
    }

    // The next start on the data path as a power cut left it, its checks, the way back done again
    // when the first had not said it was done, a save, and what they find wrong ("" when nothing).
    std::string naechsterStart(const std::multiset<QString>& vorher,
                               const std::multiset<QString>& draussenVorher, bool fertig,
                               bool gespeichert, bool fremd, int& peerChecks)
    {
        if (const std::string f = startFehler(); !f.empty())
            return f;
        // The start finishes a way back cut off before its tables.
        if (!edk::imports::rueckwegNachholen(context, nullptr, groups) ||
            QFile::exists(dp + "RUECKWEG.LAUF"))
            return "the start leaves the way back's record: " + ui->log().join(" | ").toStdString();
        if (datensaetze(ziel() + "PRUEFUNG.DBF") != draussenVorher)
            return "the move-out folder's table changed";
        std::optional<std::multiset<QString>> daheim = datensaetze(dp + "PRUEFUNG.DBF");
        if (!daheim)
            return "the candidate table cannot be read after the start";
        const bool spaeter = daheim->erase("900|Spaeter, Gespeichert||") == 1;
        if (gespeichert && !spaeter)
            return "the saved record is lost";
        if (const std::string f = saetzeFehler(*daheim, vorher, fertig); !f.empty())
            return f;
        if (const std::string f = tabellenFehler(*daheim, fertig); !f.empty())
            return f;
        const QStringList indexe = kandidatentest::kandidatenIndexe(dp);
        if (const std::string f =
                kandidatentest::indexFehler(context, dp, indexe, spaeter, kSpaeter);
            !f.empty())
            return f;
        if (!fertig) {
            if (!zurueck())
                return "the way back done again after the start does not end: " +
                       ui->log().join(" | ").toStdString();
            daheim = datensaetze(dp + "PRUEFUNG.DBF");
            if (!daheim)
                return "the candidate table cannot be read after the way back done again";
            daheim->erase("900|Spaeter, Gespeichert||");
            if (const std::string f = saetzeFehler(*daheim, vorher, true); !f.empty())
                return "after the way back done again: " + f;
            if (const std::string f = tabellenFehler(*daheim, true); !f.empty())
                return "after the way back done again: " + f;
        }
        if (const std::string f = speichernNachDemStart(indexe); !f.empty())
            return f;
        if (!fremd)
            return {};
        ++peerChecks;
        QStringList namen;
        for (const QString& i : indexe)
            namen << QFileInfo(i).fileName();
        std::string bericht;
        if (peer_engine::peerCheckTable(dp.chopped(1), "PRUEFUNG.DBF", "DBFCDX", namen, bericht) !=
            0)
            return "the other engine's check of the candidate table: " + bericht;
        return {};
    }

    // Three candidates moved out with their task tables, then the way back killed as it takes the
    // first task table over (its records already in the data path).
    void ausgelagertUndRueckwegVorDenTabellenAbgebrochen()
    {
        importstest::zeitraumOrdner(dp);
        makeCandidates(standard());
        for (const Tab& t : tabellen())
            importstest::writeAll(tabDir + t.name, inhalt(t.name));
        ASSERT_TRUE(run() && ui->shown("Fertig", "Es wurden 3 Prüflings-Datensätze ausgelagert."))
            << ui->log().join("\n").toStdString();
        tables::DATABASECLOSE(context);
        const std::string hier = QFile::encodeName(tabDir).toStdString();
        EXPECT_EXIT(
            {
                table_test::ScopedFaultHook h([&](std::string_view s) {
                    if (s.starts_with("copy.") && s.find(hier) != std::string_view::npos)
                        ::_exit(9);
                    return false;
                });
                zurueck();
                ::_exit(0);
            },
            ::testing::ExitedWithCode(9), "");
    }
};

} // namespace

// The move-out of 2021WI, then its way back recorded step by step (the records appended with
// their index entries, the task tables copied in), then a save of a new candidate, cut by a power
// cut before any write that reached the data path or the move-out folder, keeping any part of
// what no sync had brought to the disk.
TEST_F(MoveOutWayBackCut, TheWayBackAndASaveAfterItCutByAPowerCutLoseNothingAndTakeNothingTwice)
{
    // The way back gives its records periods only where the data path has their weightings.
    importstest::zeitraumOrdner(dp);
    makeCandidates(standard());
    for (const Tab& t : tabellen())
        importstest::writeAll(tabDir + t.name, inhalt(t.name));
    ASSERT_TRUE(tables::DAT_CREATE(context, nullptr, dp + "PRUEFER"));
    ASSERT_TRUE(tables::INDEX_PRUEF(context, nullptr)) << ui->log().join("\n").toStdString();
    tables::DATABASECLOSE(context);
    const std::optional<std::multiset<QString>> vorher = datensaetze(dp + "PRUEFUNG.DBF");
    ASSERT_TRUE(vorher && vorher->size() == 6);
    ASSERT_TRUE(run() && ui->shown("Fertig", "Es wurden 3 Prüflings-Datensätze ausgelagert."))
        << ui->log().join("\n").toStdString();
    tables::DATABASECLOSE(context);
    const std::optional<std::multiset<QString>> draussen = datensaetze(ziel() + "PRUEFUNG.DBF");
    ASSERT_TRUE(draussen && draussen->size() == 3);
    for (const Tab& t : tabellen())
        ASSERT_EQ(QFileInfo::exists(tabDir + t.name), !t.zieht) << t.name.toStdString();

    laufUndSpeichernSchneiden([&] { return zurueck(); }, "way back", "the table",
                              [&](bool fertig, bool gespeichert, bool fremd, int& peerChecks) {
                                  return naechsterStart(*vorher, *draussen, fertig, gespeichert,
                                                        fremd, peerChecks);
                              });
}

// A repeater of Teil 2 keeps his first attempt's Teil-1 period and number: the way back brings
// his whole chain (the failed first attempt and the passed repeat, with the note and the tables
// of both) back, the numbers of one chain not counting against each other.
TEST_F(MoveOutWayBackCut, ARepeatersChainComesBackWholeWithItsTables)
{
    importstest::zeitraumOrdner(dp);
    const QString stamm = "20200101_101010_000001";
    makeCandidates({
        toolstest::kandidat("2021WI", "090",
                            {{"NAME", "Hans"},
                             {"AVNR", "88"},
                             {"OK", "F"},
                             {"JAHR_G", "2021SO"},
                             {"PNR_G", "090"},
                             {"ZU1", "T"},
                             {"ZU2", "T"},
                             {"TINDEX", stamm + "_00"}}),
        toolstest::kandidat("2021WI", "090",
                            {{"NAME", "Hans"},
                             {"AVNR", "88"},
                             {"OK", "T"},
                             {"JAHR_G", "2021WI"},
                             {"PNR_G", "090"},
                             {"WH", "21"},
                             {"VRECNO", "1"},
                             {"NOTIZ", "Notiz von Hans"},
                             {"TINDEX", stamm + "_01"}}),
    });
    const QString hans1 = tab("1", "Hans", "88"), hans2 = tab("2", "Hans", "88");
    for (const QString& t : {hans1, hans2})
        importstest::writeAll(tabDir + t, inhalt(t));
    ASSERT_TRUE(run() && ui->shown("Fertig", "Es wurden 2 Prüflings-Datensätze ausgelagert."))
        << ui->log().join("\n").toStdString();
    tables::DATABASECLOSE(context);
    ASSERT_TRUE(zurueck()) << ui->log().join("\n").toStdString();
    const std::optional<std::multiset<QString>> daheim = datensaetze(dp + "PRUEFUNG.DBF");
    ASSERT_TRUE(daheim);
    EXPECT_EQ(daheim->count("090|Hans|2021WI|"), 1u);
    EXPECT_EQ(daheim->count("090|Hans|2021WI|Notiz von Hans"), 1u);
    for (const QString& t : {hans1, hans2})
        EXPECT_EQ(importstest::readAll(tabDir + t), inhalt(t)) << t.toStdString();
}

// The way back killed as it takes the first task table over, its records in the data path: the
// next start finds it, takes the missing tables over beside their records and says so in a box;
// the tables of a record that did not come back stay in the move-out folder.
TEST_F(MoveOutWayBackCut, AWayBackKilledBeforeItsTablesIsFinishedByTheNextStart)
{
    ASSERT_NO_FATAL_FAILURE(ausgelagertUndRueckwegVorDenTabellenAbgebrochen());
    const std::optional<std::multiset<QString>> daheim = datensaetze(dp + "PRUEFUNG.DBF");
    ASSERT_TRUE(daheim && daheim->size() == 6);
    ASSERT_FALSE(QFileInfo::exists(tabDir + tab("1", "Anna", "123")));

    ui->boxes.clear();
    EXPECT_TRUE(startFehler().empty());
    EXPECT_TRUE(edk::imports::rueckwegNachholen(context, nullptr, groups));
    EXPECT_TRUE(ui->shown("Rückführung abgeschlossen",
                          "Es wurden 1 zugehörige Teil1- und 2 zugehörige Teil2-Tabellen "
                          "importiert."))
        << ui->log().join("\n").toStdString();
    EXPECT_EQ(tabellenFehler(*daheim, true), "");
    EXPECT_FALSE(QFile::exists(dp + "RUECKWEG.LAUF"));
}

// The way back killed as it takes the first task table over, then a start while another
// workstation's run has the candidate table or the move-out folder's table (an "Index neu" holds
// it for itself; a pack has the table's name away for its swap): that start names the passing
// cause, keeps the record and takes no table over; the next start, once the run has ended,
// takes the tables over and removes the record.
TEST_F(MoveOutWayBackCut, AWayBackCutOffWhileItsTableIsHeldWaitsForTheStartThatCanFinishIt)
{
    ASSERT_NO_FATAL_FAILURE(ausgelagertUndRueckwegVorDenTabellenAbgebrochen());
    const QString journal = dp + "RUECKWEG.LAUF";
    const QByteArray aufgezeichnet = importstest::readAll(journal);
    ASSERT_FALSE(aufgezeichnet.isEmpty());
    const std::optional<std::multiset<QString>> daheim = datensaetze(dp + "PRUEFUNG.DBF");
    ASSERT_TRUE(daheim && daheim->size() == 6);
    ASSERT_TRUE(startFehler().empty()) << ui->log().join("\n").toStdString();

    const QString tabelle = dp + "PRUEFUNG.DBF";
    const QString gepackt = dp + "~PK1_0_PRUEFUNG.DBF.BAK";
    struct Fall {
        const char* was;
        std::function<std::function<void()>()> halten; // holds; gives the run's end
    };
    const Fall faelle[] = {
        {"another workstation's Index neu holds the candidate table",
         [&]() -> std::function<void()> {
             auto db = std::shared_ptr<tables::Db>(
                 context.engine().open(tabelle, tables::Share::Exclusive));
             EXPECT_TRUE(db && db->isOpen());
             return [db] { db->closeUnchanged(); };
         }},
        {"another workstation's pack has the candidate table's name away for its swap",
         [&]() -> std::function<void()> {
             auto record = std::make_shared<xbase::SwapRecord>();
             xbase::Error err;
             std::vector<xbase::SwapPair> paare(1);
             paare[0].target = QFile::encodeName(tabelle).toStdString();
             paare[0].temp = QFile::encodeName(dp + "~PK1_0_PRUEFUNG.DBF").toStdString();
             paare[0].backup = QFile::encodeName(gepackt).toStdString();
             EXPECT_TRUE(record->create(paare[0].target, err) &&
                         record->write(xbase::SwapRecord::Stage::Swapping, paare, err))
                 << err.message;
             EXPECT_TRUE(QFile::rename(tabelle, gepackt));
             return [record, tabelle, gepackt] {
                 EXPECT_TRUE(QFile::rename(gepackt, tabelle));
                 record->remove();
             };
         }},
        {"another workstation's run holds the move-out folder's table",
         [&]() -> std::function<void()> {
             auto db = std::shared_ptr<tables::Db>(
                 context.engine().open(ziel() + "PRUEFUNG.DBF", tables::Share::Exclusive));
             EXPECT_TRUE(db && db->isOpen());
             return [db] { db->closeUnchanged(); };
         }},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.was);
        importstest::writeAll(journal, aufgezeichnet);
        for (const Tab& t : tabellen())
            if (t.zieht)
                QFile::remove(tabDir + t.name);
        const std::function<void()> ende = f.halten();
        ui->boxes.clear();
        EXPECT_FALSE(edk::imports::rueckwegNachholen(context, nullptr, groups));
        EXPECT_TRUE(ui->shown("Rückführung nicht abgeschlossen", "ist gerade belegt."))
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(ui->shown("Rückführung nicht abgeschlossen", "an einem anderen Arbeitsplatz"))
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(ui->shown("Rückführung nicht abgeschlossen",
                              "der nächste Programmstart übernimmt sie."))
            << ui->log().join("\n").toStdString();
        EXPECT_FALSE(ui->log().join("\n").contains("kann nicht gelesen werden"))
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(QFile::exists(journal));
        EXPECT_FALSE(QFileInfo::exists(tabDir + tab("1", "Anna", "123")));
        tables::DATABASECLOSE(context);
        ende();

        ui->boxes.clear();
        EXPECT_TRUE(startFehler().empty()) << ui->log().join("\n").toStdString();
        EXPECT_TRUE(edk::imports::rueckwegNachholen(context, nullptr, groups))
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(ui->shown("Rückführung abgeschlossen",
                              "Es wurden 1 zugehörige Teil1- und 2 zugehörige Teil2-Tabellen "
                              "importiert."))
            << ui->log().join("\n").toStdString();
        EXPECT_EQ(tabellenFehler(*daheim, true), "");
        EXPECT_FALSE(QFile::exists(journal));
    }
}
