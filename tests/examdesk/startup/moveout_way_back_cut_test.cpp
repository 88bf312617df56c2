// The way back of a moved-out period (the DBF import of the move-out folder's table, row by row,
// with the candidates' task tables taken over from the period folders beside it) under the rules a
// disk follows (disk_tree_power_cut.h), followed by a save of a new candidate: whatever a power
// cut anywhere in the way back or the save leaves, the next start (its data path, table and index
// checks, its clean-up of cut-off runs) finds every record of the move-out folder whole there and
// at most once in the candidate table, every record that stayed once, no record half written,
// every task table whole in the move-out folder and in the data path only beside its record; once
// the way back said it was done, every record and table back in the data path. The way back done
// again after the start (as the user does when the first one was cut off) brings every record
// once and every task table with it. On a sample of the cuts the independent xBase engine reads
// the candidate table with its index files.
#include "../tools/moveout_fixture.h"
#include "examdesk/support/lebende_saetze.h"

#include "../imports/csv_fixture.h"

#include "common/tables/Abbruchreste.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/imports/Dbfimport.h"
#include "examdesk/imports/Dbfimport_Lauf.h"
#include "examdesk/support/candidate_table_checks.h"
#include "examdesk/tools/Auslagerung_Journal.h"

#include "../../platform/xbase/disk_tree_power_cut.h"
#include "../../platform/xbase/peer_engine.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

constexpr const char* kSpaeter = "SPAET1";

class MoveOutWayBackCut : public toolstest::MoveOutTest
{
  protected:
    // A task table of the fixture and whether it moves out (and comes back) with its record.
    struct Tab {
        QString name;
        bool zieht;
    };

    // Of the fixture's candidates (standard()) Anna's passed record with her earlier attempt and
    // Fritz move out and come back; the others stay.
    static bool ziehtAus(const QString& pnr)
    {
        return pnr == "001" || pnr == "002" || pnr == "007";
    }
    std::vector<Tab> tabellen()
    {
        return {{tab("1", "Anna", "123"), true},
                {tab("2", "Anna", "123"), true},
                {tab("2", "Fritz", "77"), true},
                {tab("2", "Anna", "1234"), false}};
    }
    static QByteArray inhalt(const Tab& t) { return "Tabelle " + t.name.toUtf8(); }
    QString rel() const { return tabDir.mid(dp.size()); }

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

    bool speichern(const QString& avnr)
    {
        return kandidatentest::speichern(context, dp, [&](tables::Db& r) {
            return r.putStr("AVNR", avnr) && r.putStr("PNR", "900") &&
                   r.putStr("NAME", "Spaeter, Gespeichert");
        });
    }

    // What is wrong with the task tables ("" when nothing): each whole in the move-out folder; in
    // the data path whole, a moved one only while its record is back among `daheim`, every moved
    // one with `alle`.
    std::string tabellenFehler(const std::multiset<QString>& daheim, bool alle)
    {
        for (const Tab& t : tabellen()) {
            const QString hier = tabDir + t.name, draussen = ziel() + rel() + t.name;
            const std::string n = t.name.toStdString();
            if (t.zieht && importstest::readAll(draussen) != inhalt(t))
                return "the move-out folder's table is not whole: " + n;
            if (QFileInfo::exists(hier) && importstest::readAll(hier) != inhalt(t))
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
        ui->boxes.clear();
        const bool ok = tables::PRUEFDATENPFAD(context, nullptr, dp, "PRUEFUNG.DBF") &&
                        tables::DAT_PRUEF(context, nullptr, {"PRUEFUNG", "PRUEFER"}) &&
                        (tables::removeCutOffLeftovers(dp, context.tempFolder()), true) &&
                        tables::INDEX_PRUEF(context, nullptr) &&
                        edk::tools::auslagerungNachholen(context, nullptr);
        tables::DATABASECLOSE(context);
        if (!ok)
            return "the start refuses the data path: " + ui->log().join(" | ").toStdString();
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
        if (!speichern("SPAET2"))
            return "the candidate table takes no record after the start: " +
                   ui->log().join(" | ").toStdString();
        if (const std::string f = kandidatentest::indexFehler(context, dp, indexe, true, "SPAET2");
            !f.empty())
            return "after a save: " + f;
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
        importstest::writeAll(tabDir + t.name, inhalt(t));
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

    disk_tree_power_cut::TreeDiskLog log;
    bool fertig = false, gespeichert = false;
    log.record(
        root.str(), [](const std::string& n) { return n == "DATEN" || n == "Export"; }, 4096,
        [&] {
            fertig = zurueck();
            log.done();
            if (fertig)
                gespeichert = speichern(kSpaeter);
            log.done();
        });
    ASSERT_TRUE(fertig) << ui->log().join("\n").toStdString();
    ASSERT_TRUE(gespeichert) << ui->log().join("\n").toStdString();

    const bool fremd = QFile::exists(QString::fromStdString(peer_engine::kPeerDir + "/check"));
    int peerChecks = 0;
    const disk_power_cut::Sweep sweep = disk_power_cut::sweepCuts(
        log,
        [&](const disk_power_cut::State& cut) {
            const bool peer =
                fremd && ((cut.ordinal + 1) % 8 == 0 || cut.issued == log.units.size());
            return naechsterStart(*vorher, *draussen, log.reportedDone(0, cut),
                                  log.reportedDone(1, cut), peer, peerChecks);
        },
        {&peerChecks});
    std::printf("[ way back ] power cuts %d (and %d the same), the other engine read the table "
                "after %d, wrong %d\n",
                sweep.states, sweep.same, peerChecks, sweep.wrong);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
    EXPECT_GT(sweep.states, 20);
    if (fremd) {
        EXPECT_GT(peerChecks, 0);
    }
}
