// Every run that writes through an exclusive open ends with that open's close, where what waited
// for it (the memo, table and index files) reaches the disk. A close that fails there is told as
// the run tells a failed write: the run reports no success, and nothing it relied on (a copy, the
// records moved out, a period's folder, the table replaced) is removed after it.
#include "browser_fixture.h"

#include "common/tables/Reindex.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"

#include <QDir>
#include <functional>

using namespace edk::tools;
using toolstest::kandidat;

namespace
{

class CloseFailures : public browsertest::Browser
{
  protected:
    // The records of `file`, deleted ones included, as its header counts them.
    uint32_t saetze(const QString& file)
    {
        auto db = testsupport::context().engine().open(file, tables::Share::Shared, true);
        return db ? db->recordCount() : 0;
    }
    QStringList kopien() const
    {
        return QDir(dp).entryList({"*.sich", "*.sich.tmp"}, QDir::Files | QDir::Hidden);
    }
    // The browser's "append from another DBF" through its window; `leeren` empties it first.
    void anhaengen(const QString& file, const QString& quelle, bool leeren)
    {
        STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
        ui->replies = {ui::Reply::Yes, leeren ? ui::Reply::Yes : ui::Reply::No};
        ui->paths = {quelle};
        w.APPEND_DBF();
        w.close();
    }
};

const QStringList kAlt{"Müller", "Schmidt", "Bauer"};

} // namespace

// One row per run: the close of the run's exclusive open named by `datei` fails after the run's
// writes. The run names the failure in a box (`fehler`), shows no success (`erfolg`), and
// `bleibt` checks that what it relied on is still there.
TEST_F(CloseFailures, EachRunThatWritesAloneReportsAFailedCloseAndRemovesNothingAfterIt)
{
    struct Fall {
        const char* name;
        std::function<QString()> vorbereiten; // the data; gives the path end of the failing close
        std::function<void()> lauf;
        QString fehler; // in the log of the boxes
        QString erfolg; // a caption that must not be shown
        std::function<void()> bleibt;
    };
    QString file, quelle;
    // The re-index of the candidate table, with or without the chain check it hands its records to.
    const auto reindexiert = [&](const char* name, bool chains) {
        return Fall{name,
                    [&] {
                        makeCandidates({kandidat("2024SO", "001")});
                        return dp + "PRUEFUNG.DBF";
                    },
                    [chains] {
                        EXPECT_FALSE(tables::REINDEX(testsupport::context(), nullptr, false, {}, {},
                                                     chains));
                    },
                    "Fehler bei Indizierung",
                    "",
                    [] {}};
    };
    const Fall faelle[] = {
        {"the browser empties the table and appends another",
         [&] {
             file = standard("fp", "cp850");
             quelle = make("O.DBF", "fp", "cp850", R"({"NAME": "Neu1"}, {"NAME": "Neu2"})");
             return QStringLiteral("/T.DBF");
         },
         // Its flush brought the new table to the disk and its copies went while it still held
         // the table: the close's failure is told, and nothing is reported appended.
         [&] { anhaengen(file, quelle, true); }, "konnte nicht vollständig gespeichert werden", "",
         [&] {
             EXPECT_EQ(column("NAME", file), QStringList({"Neu1", "Neu2"}));
             EXPECT_TRUE(kopien().isEmpty());
         }},
        {"the browser appends another table through its converted copy",
         [&] {
             file = standard("fp", "cp850");
             // ZAHL as text: the copy converts it before the append.
             quelle = fremd("O2.DBF", "NAME C(10); ZAHL C(5); NOTIZ M", "fp", "cp850",
                            R"({"NAME": "Neu1", "ZAHL": "12"})");
             return QStringLiteral("/ANHANG.DBF");
         },
         [&] { anhaengen(file, quelle, false); }, "konnten nicht angehängt werden", "",
         [&] { EXPECT_EQ(column("NAME", file), kAlt); }},
        {"the browser packs the table it marked records in",
         [&] {
             file = standard("fp", "cp850");
             return QStringLiteral("/T.DBF");
         },
         [&] {
             STDDATAWINDOW w(testsupport::context(), nullptr, file, false);
             w.GOTOP();
             ui->replies = {ui::Reply::Yes};
             w.DELETE_SATZ();
             w.close();
         },
         "Die gepackte Tabelle", "",
         [&] {
             EXPECT_EQ(column("NAME", file), QStringList({"Schmidt", "Bauer"}));
         }},
        {"the move-out closes its new table",
         [&] {
             makeCandidates(
                 {kandidat(
                      "2021WI", "001",
                      {{"NAME", "Anna"}, {"OK", "T"}, {"JAHR_G", "2021WI"}, {"TINDEX", "T-A"}}),
                  kandidat("2024SO", "002", {{"NAME", "Bert"}})});
             QDir().mkpath(root.path() + "/Export");
             return QStringLiteral("_bis_2021WI/PRUEFUNG.DBF");
         },
         [&] {
             ui->replies = {ui::Reply::Yes};
             ui->paths = {root.path() + "/Export"};
             EXPECT_FALSE(auslagern(testsupport::context(), groups, nullptr,
                                    {2021, true, false, false, ""}, abbruch));
         },
         "konnte nicht vollständig gespeichert werden", "Fertig",
         [&] {
             // The move-out is taken back: Anna's record stays, and no copy of it is left.
             EXPECT_EQ(saetze(dp + "PRUEFUNG.DBF"), 2u);
             EXPECT_EQ(column("PNR"), QStringList({"001", "002"}));
             EXPECT_TRUE(ui->shown("Auslagerung zurückgenommen", "ist zurückgenommen"));
         }},
        {"the duplicates run packs the candidate table",
         [&] {
             makeCandidates({kandidat("2024SO", "001", {{"AVNR", "1"}}),
                             kandidat("2024SO", "002", {{"AVNR", "1"}})});
             return dp + "PRUEFUNG.DBF";
         },
         [&] {
             ui->replies = {ui::Reply::Yes};
             EXPECT_FALSE(doppelteLoeschen(testsupport::context(), nullptr));
         },
         "konnte nicht vollständig gespeichert werden", "Fertig !", [] {}},
        {"the periods run removes records before their folders",
         [&] {
             makeCandidates({kandidat("2019SO", "001"), kandidat("2024SO", "002")});
             QDir().mkpath(dp + "2019SO/sub");
             return dp + "PRUEFUNG.DBF";
         },
         [&] {
             ui->replies = {ui::Reply::Yes, ui::Reply::Yes};
             EXPECT_FALSE(zeitraeumeLoeschen(testsupport::context(), nullptr,
                                             {2019, false, false, false, ""}, abbruch));
         },
         "es wurde kein Zeitraum entfernt", "",
         [&] { EXPECT_TRUE(QDir(dp + "2019SO/sub").exists()); }},
        reindexiert("the re-index closes the table it built the index files of", false),
        reindexiert("the re-index hands the table's records on to the chain check at its close",
                    true),
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        const QString schliessen = f.vorbereiten();
        toolstest::FaultEngine engine;
        engine.faults.failExclusiveClose = schliessen;
        ui->boxes.clear();
        f.lauf();
        const QString log = ui->log().join("\n");
        EXPECT_GT(engine.faults.closesFailed, 0) << log.toStdString();
        EXPECT_TRUE(log.contains(f.fehler)) << log.toStdString();
        if (!f.erfolg.isEmpty()) {
            EXPECT_FALSE(ui->shown(f.erfolg)) << log.toStdString();
        }
        f.bleibt();
    }
}
