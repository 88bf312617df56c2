// The export of the listed candidates from the candidate window, with "Ja" to deleting them
// afterwards, under the rules a disk follows (disk_tree_power_cut.h: a file's bytes reach the disk
// by its own sync, each folder's names by that folder's own sync): whatever a power cut anywhere
// in the run leaves, the next start (its data path, table and index checks) finds every listed
// candidate and every task table of theirs in the data path or whole in the hand-over folder,
// never in neither place; once the closing box said the records were moved out, the hand-over
// folder holds every one of them and every task table whole; once the deletion was over, none of
// them is left in the candidate table; a candidate left in it keeps his task tables in the data
// path. The independent xBase engine reads the hand-over folder's
// table on a sample of the cuts where it holds a record alone.
#include "examdesk/support/candidates_fixture.h"
#include "examdesk/support/lebende_saetze.h"
#include "examdesk/support/power_cut_sweep.h"

#include "common/tables/Abbruchreste.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/support/candidate_table_checks.h"

#include "../../platform/xbase/disk_tree_power_cut.h"
#include "../../platform/xbase/peer_engine.h"

#include <QDirIterator>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>
#include <set>
#include <string>

using ui::Reply;

namespace
{

// The task-table module as the program has it for the deletion: a deleted candidate's tables are
// removed from the data path.
class RemovingGroups final : public edk::groupstest::GroupServicesStub
{
  public:
    void candidateDeleted(QWidget* owner, const CandidateTables& c) override
    {
        edk::groups::TABELLENNACHLOESCHEN(testsupport::context(), owner,
                                          {c.name, c.avnr, c.period1, c.period2});
    }
};

// Answers as the scripted user does and tells `onBox` of each box shown.
class WatchingUi final : public ui::ScriptedUi
{
  public:
    std::function<void(const QString& caption)> onBox;
    Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
              ui::Buttons buttons, Reply defaultReply) override
    {
        const Reply r = ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
        if (onBox)
            onBox(caption);
        return r;
    }
};

class CandidateExportDiskCut : public candtest::CandidatesTest
{
  protected:
    RemovingGroups removing;
    QString tabDir;
    QStringList tabs;                // the listed candidates' task tables, by file name
    QHash<QString, QString> avnrDer; // the AVNR of each task table's candidate

    void SetUp() override
    {
        CandidatesTest::SetUp();
        // The start looks for the current period's folder in the data path.
        tabDir = removing.taskTableFolder("24SO");
        ASSERT_FALSE(tabDir.isEmpty());
        ASSERT_TRUE(QDir().mkpath(tabDir));
        auto a = kandidat("4711", "Müller, Hans", "2024SO", "01", "", "");
        a["NOTIZ"] = "Notiz für Müller";
        add("PRUEFUNG", {a, kandidat("4712", "Berg, Bernd", "2024SO", "02", "2025WI", "02")});
        for (const auto& [name, avnr] :
             {std::pair{"Müller, Hans", "4711"}, {"Berg, Bernd", "4712"}})
            for (const char* gp : {"24SO1GP1_", "24SO1GP1_Planung_"}) {
                tabs << QString::fromLatin1(gp) + removing.taskTableKey(name, avnr) + ".TAB";
                avnrDer[tabs.back()] = QString::fromLatin1(avnr);
            }
        for (const QString& t : tabs)
            importstest_write(tabDir + t, inhalt(t));
    }

    static QByteArray inhalt(const QString& tab) { return "Tabelle " + tab.toUtf8(); }
    static void importstest_write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static std::optional<QByteArray> bytesOf(const QString& file)
    {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    }

    QString exportBase() const { return root.file("export"); }
    // The hand-over folder the run makes (the time is the pinned "today").
    QString ordner() const { return exportBase() + "/20240502_101530_AUS_ALLE_T1/"; }

    // The records of the table `file` not marked as deleted, as "AVNR|NAME|note"; nothing when
    // the table does not open or a record cannot be read.
    std::optional<std::multiset<QString>> datensaetze(const QString& file)
    {
        return testsupport::lebendeSaetze(context().engine(), file, {"AVNR", "NAME"});
    }

    // What is wrong with the task tables as a cut left them: each whole in the data path or in
    // the hand-over folder; in the hand-over folder whole once the export said it was done; in
    // the data path no more once the deletion was over; in the data path while its candidate
    // (AVNR in `lebend`) is in the candidate table.
    std::string tabellenFehler(bool fertig, bool geloescht, const QSet<QString>& lebend)
    {
        const QString kopien =
            ordner() + "2024SO_AUS_ALLE_T1/Tabellen/" + QDir(tabDir).dirName() + "/";
        for (const QString& t : tabs) {
            const std::optional<QByteArray> daheim = bytesOf(tabDir + t),
                                            kopie = bytesOf(kopien + t);
            if (daheim && *daheim != inhalt(t))
                return "a task table in the data path is damaged: " + t.toStdString();
            const bool kopieGanz = kopie && *kopie == inhalt(t);
            if (!daheim && !kopieGanz)
                return "a task table is lost: " + t.toStdString();
            if (fertig && !kopieGanz)
                return "a task table is not whole in the hand-over folder after the export said "
                       "it was done: " +
                       t.toStdString();
            if (geloescht && daheim)
                return "a task table is left in the data path after the deletion: " +
                       t.toStdString();
            if (lebend.contains(avnrDer.value(t)) && !daheim)
                return "a candidate in the table is left without his task table: " +
                       t.toStdString();
        }
        return {};
    }

    // The next start on the data path as the cut left it, and what it finds wrong.
    std::string naechsterStart(const std::multiset<QString>& vorher, bool fertig, bool geloescht,
                               bool fremd, int& peerChecks)
    {
        ui->boxes.clear();
        const bool ok = tables::PRUEFDATENPFAD(context(), nullptr, dp, "PRUEFUNG.DBF") &&
                        tables::DAT_PRUEF(context(), nullptr, {"PRUEFUNG", "PRUEFER"}) &&
                        (tables::removeCutOffLeftovers(dp, context().tempFolder()), true) &&
                        tables::INDEX_PRUEF(context(), nullptr);
        tables::DATABASECLOSE(context());
        if (!ok)
            return "the start refuses the data path: " + ui->log().join(" | ").toStdString();
        const std::optional<std::multiset<QString>> daheim = datensaetze(dp + "PRUEFUNG.DBF");
        if (!daheim)
            return "the candidate table cannot be read after the start";
        const std::optional<std::multiset<QString>> draussen =
            datensaetze(ordner() + "AUS_ALLE_T1.DBF");
        if (fertig && !draussen)
            return "the hand-over folder's table cannot be read after the export said it was "
                   "done";
        bool alleinDraussen = false;
        QSet<QString> lebend;
        for (const QString& s : *daheim)
            lebend.insert(s.section(QLatin1Char('|'), 0, 0));
        for (const QString& s : vorher) {
            const size_t d = daheim->count(s), z = draussen ? draussen->count(s) : 0;
            if (d + z == 0)
                return "candidate " + s.toStdString() + " is in neither the table nor the export";
            if (fertig && z != 1)
                return "candidate " + s.toStdString() +
                       " is not in the export after it said it was done";
            if (geloescht && d != 0)
                return "candidate " + s.toStdString() + " is left after the deletion";
            alleinDraussen = alleinDraussen || d == 0;
        }
        if (daheim->size() > vorher.size())
            return "a record of no one in the candidate table";
        if (const std::string t = tabellenFehler(fertig, geloescht, lebend); !t.empty())
            return t;
        if (const std::string f = kandidatentest::indexFehler(
                context(), dp, kandidatentest::kandidatenIndexe(dp), false, {});
            !f.empty())
            return f;
        if (!fremd || !alleinDraussen)
            return {};
        ++peerChecks;
        std::string bericht;
        if (peer_engine::peerCheckTable(ordner().chopped(1), "AUS_ALLE_T1.DBF", "DBFCDX", {},
                                        bericht) != 0)
            return "the other engine's check of the hand-over folder's table: " + bericht;
        return {};
    }
};

} // namespace

// The export of every listed candidate through the candidate window into a new hand-over folder
// (the folder, its table with memo file, the task tables' folders and copies), the closing box,
// "Ja" to the deletion (the records deleted, their task tables removed, the table packed and its
// indexes rebuilt), recorded step by step and cut by a power cut before any write that reached
// the data path or the export folder, keeping any part of what no sync had brought to the disk.
TEST_F(CandidateExportDiskCut, AnExportWithItsDeletionCutByAPowerCutLosesNoCandidate)
{
    const std::optional<std::multiset<QString>> vorher = datensaetze(dp + "PRUEFUNG.DBF");
    ASSERT_TRUE(vorher && vorher->size() == 2);
    ASSERT_TRUE(QDir().mkpath(exportBase()));
    tables::DATABASECLOSE(context());

    disk_tree_power_cut::TreeDiskLog log;
    WatchingUi watching;
    watching.onBox = [&](const QString& caption) {
        if (caption == QLatin1String("Fertig"))
            log.done();
    };
    bool geloescht = false;
    context().setUi(&watching);
    log.record(
        root.str(), [](const std::string& n) { return n == "DATEN" || n == "export"; }, 4096,
        [&] {
            edk::candidates::SUCH_WND w(context(), {.groups = &removing, .merkwerte = &merkwerte},
                                        nullptr);
            if (!w.SETUP(true, 1, {}, false) || w.rows().size() != 2)
                return;
            watching.paths = {exportBase()};
            // The folder, the deletion offered after the closing box, the deletion's own
            // question.
            watching.replies = {Reply::Yes, Reply::Yes, Reply::Yes};
            w.PSHAUSLAG();
            geloescht = watching.shown("Fertig", "Es wurden 2 Prüflings-Datensätze ausgelagert.") &&
                        watching.replies.empty();
            log.done();
        });
    context().setUi(&ui.get());
    ASSERT_TRUE(geloescht) << watching.log().join("\n").toStdString();
    ASSERT_TRUE(QFileInfo::exists(ordner() + "AUS_ALLE_T1.DBF"))
        << watching.log().join("\n").toStdString();

    testsupport::pruefeStromausfaelle(
        log, "export", "the export table",
        [&](const disk_power_cut::State& cut, bool fremd, int& peerChecks) {
            return naechsterStart(*vorher, log.reportedDone(0, cut), log.reportedDone(1, cut),
                                  fremd, peerChecks);
        },
        [&](const disk_power_cut::State& cut) {
            return size_t(log.reportedDone(0, cut)) + 2 * size_t(log.reportedDone(1, cut));
        });
}
