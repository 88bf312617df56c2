// Export of listed candidates and the service copy: the export name, the hand-over folder with
// its table (62 fields and the memo, read by dbfread) and task tables, the folder made only
// after "Yes", and a service copy that holds exactly the candidate's records.
#include "examdesk/support/candidates_fixture.h"

#include "examdesk/candidates/Pruefling_Export.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/support/schliess_fehler_engine.h"
#include "support/run_context.h"
#include "support/slot_reopening_ui.h"

#include <QFile>

using namespace edk::candidates;
using ui::Reply;

namespace
{

TEST(CandidateExport, NameFollowsTheListState)
{
    struct Case {
        ExportKopf k;
        const char* name;
    } cases[] = {
        {{.kette = true, .ersterName = "Müller, Hans"}, "AUS_MllerHans"},
        {{.periodMode = 1}, "AUS_ALLE_T1"},
        {{.periodMode = 2, .jahr = 2024, .teil2 = true, .wiederholer = true}, "AUS_2024_T2_WH"},
        {{.periodMode = 3, .jahr = 2023, .winter = true, .gruppe = "3"}, "AUS_2023WI_T1_GRP3"},
        {{.periodMode = 3, .jahr = 2023, .gruppe = "../"}, "AUS_2023SO_T1_GRP"}, // cleaned
        {{}, "AUS_"},
    };
    ui::ScopedUi quiet;
    testsupport::context().setUi(&quiet.get());
    for (const Case& c : cases)
        EXPECT_EQ(exportName(nullptr, c.k), QString::fromUtf8(c.name));
}

class CandidateExportRun : public candtest::CandidatesTest
{
  protected:
    std::vector<ListenZeile> rows;
    QString tabellen;
    void SetUp() override
    {
        CandidatesTest::SetUp();
        auto a = kandidat("4711", "Müller, Hans", "2024SO", "01", "", "");
        a["NOTIZ"] = "Notiz für Müller\r\nzweite Zeile";
        auto b = kandidat("47110", "Berg, Bernd", "2024SO", "02", "2025WI", "02");
        auto c = kandidat("4711", "Müller, Hans", "2024SO", "01", "2025WI", "03");
        c["WH"] = "21";
        add("PRUEFUNG", {a, b, c});
        tables::OPENDB(context(), "PRUEFUNG");
        for (uint32_t n = 1; n <= 3; ++n) {
            context().runTables().SERVER_PRUEFUNG->goTo(n);
            rows.push_back(listenZeile(context(), *context().runTables().SERVER_PRUEFUNG, false));
        }
        EXPECT_TRUE(context().runTables().SERVER_PRUEFUNG->close());
        // One task table of Müller in Teil 1; the stand-in answers for the task-table module.
        tabellen = dp + "2024SO/Tabellen/" + context().runTables().BERUFSORDNER[0] + "/";
        QDir().mkpath(tabellen);
        QFile f(tabellen + "24SO1GP1_Planung_1_MllerHans4711.TAB");
        f.open(QIODevice::WriteOnly);
        f.write("table");
        f.close();
        groups.tables = [this](const QString& teil, const QString& period, const QString& name,
                               const QString& avnr) {
            QFileInfoList out;
            if (teil == "1" && period == "2024SO" && name == "Müller, Hans" && avnr == "4711")
                out << QFileInfo(tabellen + "24SO1GP1_Planung_1_MllerHans4711.TAB");
            return out;
        };
    }
};

TEST_F(CandidateExportRun, FolderHoldsTheTableWithMemoAndTheTaskTables)
{
    ui->replies = {Reply::Yes};
    const QString parent = root.file("export");
    const ExportErgebnis r = auslagern(context(), &groups, nullptr, rows, "AUS_2024SO_T1", parent,
                                       QDateTime(QDate(2024, 6, 15), QTime(10, 15, 2)));
    ASSERT_TRUE(r.gelaufen);
    EXPECT_EQ(r.ordner, parent + "/20240615_101502_AUS_2024SO_T1/");
    EXPECT_EQ(r.saetze, 3);
    EXPECT_EQ(r.teil1, 2); // both records of Müller carry the table of 2024SO
    EXPECT_EQ(r.fehler, 0);
    QJsonArray fields;
    const QJsonArray recs = dbfread(r.ordner + "AUS_2024SO_T1.DBF", &fields);
    EXPECT_EQ(fields.size(), 62);
    ASSERT_EQ(recs.size(), 3);
    EXPECT_EQ(val(recs, 0, "NAME"), "Müller, Hans");
    EXPECT_EQ(val(recs, 0, "NOTIZ"), "Notiz für Müller\r\nzweite Zeile");
    EXPECT_TRUE(QFileInfo::exists(r.ordner + "2024SO_AUS_2024SO_T1/Tabellen/" +
                                  testsupport::context().runTables().BERUFSORDNER[0] +
                                  "/24SO1GP1_Planung_1_MllerHans4711.TAB"));
    EXPECT_TRUE(QFileInfo::exists(r.ordner + "AUS_2024SO_T1.FPT"));
}

// While the export's progress window lets events through, or while its box about a table that
// could not be copied waits, another window (the pick list) opens and closes the candidate table
// through its shared slot: the export goes on with its own table and copies every record.
TEST_F(CandidateExportRun, TheExportKeepsItsTableWhileThePickListReopensTheSlot)
{
    const struct Case {
        const char* caption; // of the box during which the slot is reopened
        bool inEvents;
        bool tabelleKaputt; // the task table cannot be copied: a "Problem" box per record
    } cases[] = {{"", true, false}, {"Problem", false, true}};
    const QString tabelle = tabellen + "24SO1GP1_Planung_1_MllerHans4711.TAB";
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        if (c.tabelleKaputt) {
            ASSERT_TRUE(QFile::remove(tabelle));
            ASSERT_TRUE(QDir().mkpath(tabelle));
        }
        const QString parent = root.file(QStringLiteral("export%1").arg(&c - cases));
        ExportErgebnis r;
        {
            testsupport::SlotReopeningUi pickList(QString::fromUtf8(c.caption), ui.get());
            pickList.inEvents = c.inEvents;
            pickList.replies = {Reply::Yes};
            r = auslagern(context(), &groups, nullptr, rows, "AUS_2024SO_T1", parent,
                          QDateTime(QDate(2024, 6, 15), QTime(10, 15, 2)));
            EXPECT_GE(pickList.reopened, 1) << pickList.log().join("\n").toStdString();
        }
        ASSERT_TRUE(r.gelaufen);
        EXPECT_EQ(r.saetze, 3);
        EXPECT_EQ(r.fehler, 0);
        EXPECT_EQ(r.tabellenFehler, c.tabelleKaputt ? 2 : 0);
        const QJsonArray recs = dbfread(r.ordner + "AUS_2024SO_T1.DBF");
        ASSERT_EQ(recs.size(), 3);
        EXPECT_EQ(val(recs, 1, "NAME"), "Berg, Bernd");
        EXPECT_EQ(val(recs, 2, "WH"), "21");
    }
}

TEST_F(CandidateExportRun, NoFolderWithoutYes)
{
    ui->replies = {Reply::No};
    const ExportErgebnis r = auslagern(context(), &groups, nullptr, rows, "AUS_X",
                                       root.file("export"), QDateTime::currentDateTime());
    EXPECT_FALSE(r.gelaufen);
    EXPECT_FALSE(QFileInfo::exists(root.file("export")));
}

// A task table that cannot be copied is a failure of the export: the closing box says so, and the
// deletion of the listed candidates, which would take the table with it, is not offered.
TEST_F(CandidateExportRun, FailedTaskTableCopyIsAFailureAndNothingIsOfferedForDeletion)
{
    // The table's name stands in its folder but is no file that can be copied.
    const QString tabelle = tabellen + "24SO1GP1_Planung_1_MllerHans4711.TAB";
    ASSERT_TRUE(QFile::remove(tabelle));
    ASSERT_TRUE(QDir().mkpath(tabelle));
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP(true, 1, {}, false));
    ASSERT_EQ(w.rows().size(), 3u);
    const QJsonArray vorher = dbfread(dp + "PRUEFUNG.DBF");
    ui->paths = {root.file("export")};
    // Yes to every question: the folder, and whatever deletion would be offered.
    ui->replies = {Reply::Yes, Reply::Yes, Reply::Yes, Reply::Yes};
    w.PSHAUSLAG();
    const QString log = ui->log().join("\n");
    EXPECT_TRUE(ui->shown("Problem", "konnte nicht kopiert werden !")) << log.toStdString();
    // Both records of Müller carry the table.
    EXPECT_TRUE(ui->shown("Fertig", "ACHTUNG: 2 Tabellen der Prüflinge konnten NICHT "
                                    "ausgelagert werden !"))
        << log.toStdString();
    EXPECT_FALSE(ui->shown("Anfrage", "Sollen die ausgelagerten Prüflinge jetzt auch"))
        << log.toStdString();
    EXPECT_EQ(dbfread(dp + "PRUEFUNG.DBF"), vorher);
    EXPECT_TRUE(groups.deleted.isEmpty());
    EXPECT_TRUE(QFileInfo(tabelle).exists());
}

TEST_F(CandidateExportRun, ServiceCopyHoldsOnlyTheCandidatesRecords)
{
    const QString file = root.file("Serv_20240502_101530.DBF");
    EXPECT_EQ(serviceKopie(context(), " 4711 ", file), 2);
    const QJsonArray recs = dbfread(file);
    ASSERT_EQ(recs.size(), 2);
    for (const QJsonValue& v : recs)
        EXPECT_EQ(v.toObject()["AVNR"].toString().trimmed(), "4711");
    const QString text = serviceText("4711", "Müller, Hans", file);
    EXPECT_TRUE(text.contains(kSupportAdresse));
    EXPECT_TRUE(text.contains(file));
    // the steps work on any desktop: no Windows program, no Windows menu
    for (const char* windows : {"Windows", "Explorer", "Senden an"})
        EXPECT_FALSE(text.contains(QLatin1String(windows))) << windows;
    // The copy and its memo file are the run's temp files, which the end of the program removes.
    EXPECT_EQ(context().tempDateien(), (QStringList{file, root.file("Serv_20240502_101530.FPT")}));
    EXPECT_TRUE(text.endsWith("Die Dateien werden beim Beenden des Programms gelöscht."));
    // A copy that cannot be made leaves nothing behind and notes nothing.
    context().tempDateien().clear();
    const QString nirgends = root.file("fehlt/Serv_20240502_101531.DBF");
    EXPECT_EQ(serviceKopie(context(), "4711", nirgends), -1);
    EXPECT_FALSE(QFileInfo::exists(nirgends));
    EXPECT_TRUE(context().tempDateien().isEmpty());
}

} // namespace

namespace
{

TEST_F(CandidateExportRun, ChainViewListsEveryAttemptInTeil2Form)
{
    SUCH_WND w(context(), neighbours(), nullptr);
    ASSERT_TRUE(w.SETUP(true, 1, {}, false));
    int row = -1;
    for (size_t i = 0; i < w.rows().size(); ++i)
        if (w.rows()[i][kRecno - 1] == "1")
            row = int(i);
    ASSERT_GE(row, 0);
    w.listClick(row);
    w.PSHALLPRUEFLING();
    EXPECT_TRUE(w.chainView());
    QStringList recnos, periods;
    for (const ListenZeile& z : w.rows()) {
        recnos << z[kRecno - 1];
        periods << z[kJahr - 1].trimmed();
    }
    EXPECT_EQ(recnos, (QStringList{"1", "3"})) << ui->log().join("\n").toStdString();
    EXPECT_EQ(periods, (QStringList{"", "2025WI"})); // JAHR_G, whatever part was listed
    EXPECT_EQ(exportName(nullptr, {.kette = true, .ersterName = w.rows()[0][kName - 1]}),
              "AUS_MllerHans");
}

} // namespace

namespace
{

// The export's table and the service copy are exclusive opens whose close writes what waited
// for it: a close that fails makes the export incomplete (its listed records are not offered
// for deletion) and leaves no service copy behind.
TEST_F(CandidateExportRun, AFailedCloseOfTheCopyIsNoCompleteExport)
{
    const candtest::SchliessFehlerEngine engine;
    ui->replies = {Reply::Yes};
    const ExportErgebnis r =
        auslagern(context(), &groups, nullptr, rows, "AUS_2024SO_T1", root.file("export"),
                  QDateTime(QDate(2024, 6, 15), QTime(10, 15, 2)));
    EXPECT_TRUE(r.gelaufen);
    EXPECT_GT(r.fehler, 0);
    EXPECT_FALSE(r.vollstaendig());
    const QString file = root.file("Serv_20240502_101530.DBF");
    EXPECT_EQ(serviceKopie(context(), "4711", file), -1);
    EXPECT_FALSE(QFileInfo::exists(file));
}

} // namespace
