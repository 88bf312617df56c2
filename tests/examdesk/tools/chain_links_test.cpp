// The repeat links (VRECNO) after every run that packs or moves candidate records: each run
// meets chains that straddle records it removes or moves, and afterwards every link names the
// same person's previous attempt (same AVNR, same time-index stem, the attempt right before) and
// no link to an attempt that is still there is lost. The tables are read back with
// python3-dbfread, the links checked by AV number and time index, never by record number.
#include "moveout_fixture.h"

#include "common/tables/Tabellen_Reorg.h"
#include "examdesk/candidates/Pruefling_Export.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Pruefling_Loeschen.h"
#include "examdesk/imports/dbf/Dbfimport.h"
#include "examdesk/imports/dbf/Dbfimport_Lauf.h"
#include "examdesk/tools/Tabellenbrowser.h"

#include <functional>

using toolstest::kandidat;
using toolstest::Satz;

namespace
{

// The time index of attempt `versuch` of chain `stamm` (one digit).
QString zeitindex(int stamm, int versuch)
{
    return QStringLiteral("20200101_101010_00000%1_0%2").arg(stamm).arg(versuch);
}

// Three people, chains mixed with records that the runs remove or move: Carl's chain of three
// (locked where superseded) stays; Anna's chain (passed in 2021WI) moves out; Bert and Dora,
// single and old, go.
std::vector<Satz> gemischt()
{
    const auto satz = [](const QString& name, const QString& avnr, int stamm, int versuch,
                         const QString& jahrG, const QString& ok, const QString& vor) {
        Satz s =
            kandidat(jahrG.left(4) == "2023" ? "2022SO" : jahrG, avnr + QString::number(versuch),
                     {{"NAME", name},
                      {"AVNR", avnr},
                      {"OK", ok},
                      {"JAHR_G", jahrG},
                      {"PNR_G", avnr + QString::number(versuch)},
                      {"TINDEX", zeitindex(stamm, versuch)}});
        if (versuch > 0) {
            s["WH"] = QStringLiteral("2") + QString::number(versuch);
            s["VRECNO"] = vor;
        }
        return s;
    };
    std::vector<Satz> s = {
        satz("Carl", "13", 3, 0, "2022SO", "F", ""),  // 1
        satz("Bert", "12", 2, 0, "2019SO", "T", ""),  // 2
        satz("Dora", "14", 4, 0, "2019SO", "T", ""),  // 3
        satz("Carl", "13", 3, 1, "2022WI", "F", "1"), // 4
        satz("Anna", "11", 1, 0, "2020SO", "F", ""),  // 5
        satz("Anna", "11", 1, 1, "2021WI", "T", "5"), // 6
        satz("Carl", "13", 3, 2, "2023SO", "F", "4"), // 7
    };
    for (const int gesperrt : {0, 3, 4})
        s[size_t(gesperrt)]["ZU1"] = s[size_t(gesperrt)]["ZU2"] = "T";
    return s;
}

class ChainLinks : public toolstest::MoveOutTest
{
  protected:
    // What is wrong with the links of the table at `datei` (read by python3-dbfread, in record
    // order: every run packs, so no record marked as deleted shifts the numbers), one line each: a
    // link to a record that is not the same person's attempt right before, and a repeat whose
    // attempt before is there but not linked. Also the number of links (so that no case passes by
    // having none).
    QStringList falscheVerweise(const QString& datei, int& verweise)
    {
        const QJsonArray s = dbfread(datei);
        const auto feld = [&](qsizetype i, const char* f) {
            return s[i].toObject().value(QLatin1String(f)).toString();
        };
        const auto wer = [&](qsizetype i) {
            return feld(i, "AVNR") + QLatin1Char('/') + feld(i, "TINDEX");
        };
        QStringList falsch;
        verweise = 0;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QString tindex = feld(i, "TINDEX");
            const int versuch = tindex.right(2).toInt();
            const int v = feld(i, "VRECNO").toInt();
            if (v > 0) {
                ++verweise;
                const QString soll =
                    feld(i, "AVNR") + QLatin1Char('/') + tindex.left(22) +
                    QStringLiteral("_%1").arg(versuch - 1, 2, 10, QLatin1Char('0'));
                if (v > s.size() || wer(v - 1) != soll)
                    falsch << wer(i) + " -> " +
                                  (v > s.size() ? QStringLiteral("Satz %1").arg(v) : wer(v - 1));
                continue;
            }
            for (qsizetype j = 0; versuch > 0 && j < s.size(); ++j)
                if (feld(j, "AVNR") == feld(i, "AVNR") &&
                    feld(j, "TINDEX").left(22) == tindex.left(22) &&
                    feld(j, "TINDEX").right(2).toInt() == versuch - 1)
                    falsch << wer(i) + " -> 0, its attempt before is " + wer(j);
        }
        return falsch;
    }

    // A row of the candidate window's list for the data path's record `satz`.
    edk::candidates::ListenZeile zeile(uint32_t satz)
    {
        const QJsonObject r = dbfread(dp + "PRUEFUNG.DBF")[qsizetype(satz - 1)].toObject();
        edk::candidates::ListenZeile z(edk::candidates::kRecno);
        z[edk::candidates::kName - 1] = r.value("NAME").toString();
        z[edk::candidates::kAvnr - 1] = r.value("AVNR").toString();
        z[edk::candidates::kRecno - 1] = QString::number(satz);
        return z;
    }

    // The DBF import of every row of `datei` into the data path, row by row or (`ganz`) the
    // whole file replacing the table (its replacement confirmed); every other question answered
    // by its default.
    bool zurueck(const QString& datei, bool ganz)
    {
        edk::imports::DbfImport m{testsupport::context()};
        m.dateiWahl(nullptr, datei);
        m.rb1();
        ui->replies = ganz ? std::deque<ui::Reply>{ui::Reply::Yes} : std::deque<ui::Reply>{};
        const edk::imports::DbfLaufErgebnis r = edk::imports::DBFIMPORT_LAUF(
            testsupport::context(), nullptr, {m.datei, true, true, ganz, m.gewaehlt()}, groups,
            [](QWidget*) {});
        return r.beendet;
    }
};

// Every run that packs or moves candidate records, on the mixed chains; where the run writes a
// file for the records to travel in, that file's links are checked too, and then the way back.
TEST_F(ChainLinks, EveryRunThatPacksOrMovesRecordsKeepsEachLinkOnTheSamePerson)
{
    auto& c = testsupport::context();
    const auto markiert = [](std::vector<Satz> s) {
        s[1]["*"] = s[2]["*"] = "1"; // Bert and Dora marked as deleted
        return s;
    };
    struct Fall {
        const char* name;
        std::function<std::vector<Satz>()> saetze;
        std::function<bool()> lauf;
        int verweise;    // links in the data path afterwards
        QString datei{}; // a file written for the records to travel in, checked as well
        int dateiVerweise = 0;
    };
    const QString ausgelagert = ziel() + "PRUEFUNG.DBF";
    const QString export_ = basis + "/F7/";
    const Fall faelle[] = {
        {"F7 list deletion", gemischt,
         [&] {
             ui->replies = {ui::Reply::Yes};
             return edk::candidates::loescheListe(c, &groups, nullptr, {zeile(2), zeile(3)});
         },
         3},
        {"F7 single deletion", gemischt,
         [&] {
             ui->replies = {ui::Reply::Yes};
             return edk::candidates::loescheSatz(c, &groups, nullptr, 2, zeitindex(2, 0), "12");
         },
         3},
        {"Index neu after deletions", [&] { return markiert(gemischt()); },
         [&] { return tables::REINDEX(c, nullptr, false); }, 3},
        {"tools: candidates entered twice",
         [] {
             std::vector<Satz> s = gemischt();
             s[1]["AVNR"] = "13"; // Bert's record is a later one of Carl's first number
             return s;
         },
         [&] {
             ui->replies = {ui::Reply::Yes};
             return edk::tools::doppelteLoeschen(c, nullptr);
         },
         3},
        {"tools: periods deleted", gemischt,
         [&] {
             ui->replies = {ui::Reply::Yes};
             return edk::tools::zeitraeumeLoeschen(c, nullptr, {2019, false, true, false, ""},
                                                   abbruch);
         },
         3},
        {"reorganisation", [&] { return markiert(gemischt()); },
         [&] { return tables::REORG(c, nullptr, "PRUEFUNG"); }, 3},
        {"reorganisation sorted by Teil-2 period", [&] { return markiert(gemischt()); },
         [&] { return tables::REORG(c, nullptr, "PRUEFUNG", {}, false, true); }, 3},
        {"table browser: a deletion, packed at its close", gemischt,
         [&] {
             edk::tools::Tabellenbrowser b(c, nullptr, dp + "PRUEFUNG.DBF", false);
             b.setPosition(1); // Bert
             const bool ok = b.deleteSatz();
             b.schliessen();
             return ok;
         },
         3},
        {"move-out, way back through the table browser (emptied, the file appended)", gemischt,
         [&] {
             if (!run())
                 return false;
             edk::tools::Tabellenbrowser b(c, nullptr, dp + "PRUEFUNG.DBF", false);
             const bool ok = b.appendDbf(ausgelagert, true);
             b.schliessen();
             return ok;
         },
         1, ausgelagert, 1},
        {"move-out, way back row by row", gemischt,
         [&] { return run() && zurueck(ausgelagert, false); }, 3, ausgelagert, 1},
        {"move-out, way back as the whole file", gemischt,
         [&] { return run() && zurueck(ausgelagert, true); }, 1, ausgelagert, 1},
        {"F7 export, its import into another data path", gemischt,
         [&] {
             // Listed repeats first: the file's order is not the data path's.
             const std::vector<edk::candidates::ListenZeile> liste = {zeile(7), zeile(6), zeile(1),
                                                                      zeile(4), zeile(5)};
             ui->replies = {ui::Reply::Yes};
             const edk::candidates::ExportErgebnis r =
                 edk::candidates::auslagern(c, &groups, nullptr, liste, "AUS_F7", export_,
                                            QDateTime(QDate(2024, 5, 2), QTime(10, 0)));
             if (!r.vollstaendig())
                 return false;
             const QString anderer = root.path() + "/ANDERER/";
             QDir().mkpath(anderer);
             tables::DATABASECLOSE(c);
             tables::setDataPath(c, anderer);
             dp = anderer;
             makeCandidates({});
             return zurueck(r.ordner + "AUS_F7.DBF", false);
         },
         3, export_ + "20240502_100000_AUS_F7/AUS_F7.DBF", 3},
    };
    const QString dpVorher = dp;
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        tables::DATABASECLOSE(c);
        tables::setDataPath(c, dpVorher);
        dp = dpVorher;
        QDir(basis).removeRecursively();
        QDir().mkpath(basis);
        makeCandidates(f.saetze());
        makeExaminers({});
        ui->boxes.clear();
        ASSERT_TRUE(f.lauf()) << ui->log().join("\n").toStdString();
        tables::DATABASECLOSE(c);
        // The chain check asks with "Nein" as its default: it is not what puts the links right.
        for (const ui::ShownBox& b : ui->boxes)
            EXPECT_FALSE(b.caption == "Satzfolge korrigieren" && b.reply == ui::Reply::Yes);
        int n = 0;
        if (!f.datei.isEmpty()) {
            EXPECT_EQ(falscheVerweise(f.datei, n), QStringList()) << "in the file";
            EXPECT_EQ(n, f.dateiVerweise) << "in the file";
        }
        EXPECT_EQ(falscheVerweise(dp + "PRUEFUNG.DBF", n), QStringList());
        EXPECT_EQ(n, f.verweise);
    }
}

// A repeat whose link names another person's record (left by an older run): deleting the repeat
// opens its own previous attempt (found by its chain) and leaves the other person's locked
// Teil 2 locked.
TEST_F(ChainLinks, DeletingARepeatNeverOpensAnotherPersonsLockedRecord)
{
    std::vector<Satz> s = gemischt();
    s[6]["VRECNO"] = "5"; // Carl's last repeat names Anna's locked first attempt
    makeCandidates(s);
    ui->replies = {ui::Reply::Yes};
    ASSERT_TRUE(edk::candidates::loescheSatz(testsupport::context(), &groups, nullptr, 7,
                                             zeitindex(3, 2), "13"));
    tables::DATABASECLOSE(testsupport::context());
    const QJsonArray r = dbfread(dp + "PRUEFUNG.DBF");
    ASSERT_EQ(r.size(), 6);
    const auto zu = [&](qsizetype i) {
        return r[i].toObject().value("ZU1").toString() + r[i].toObject().value("ZU2").toString();
    };
    EXPECT_EQ(r[4].toObject().value("NAME").toString(), "Anna");
    EXPECT_EQ(zu(4), "TT"); // Anna's first attempt stays locked
    EXPECT_EQ(r[3].toObject().value("NAME").toString(), "Carl");
    EXPECT_EQ(zu(3), "TF"); // Carl's repeat before the deleted (Teil-2) one is open again
}

} // namespace
