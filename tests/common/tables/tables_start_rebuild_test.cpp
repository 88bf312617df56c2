// The start's index check on a candidate table that holds deleted records and repeaters: any
// missing index file (each in turn, INTIND and the examiners' one included, and four at once)
// gets every index file of its table built in one run, with one pack, one chain check and one
// chain report; afterwards every index file is there and agrees with its table. A re-index cut
// off at any step leaves no index file that opens and disagrees with its table (a running
// workstation would read it wrongly), and the next start leaves every file there and agreeing.
// A start that cannot rebuild because another workstation holds the table says so in one box.
#include "tables_test_env.h"

#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/fault.h"
#include "support/main_window_fake.h"
#include "support/run_context.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace tables;

namespace
{

Engine& engine()
{
    return testsupport::context().engine();
}

// The reports the run shows, kept.
struct Reports : testsupport::FakeMainWindow {
    QStringList shown;
    void showReport(QWidget*, const QString& text) override { shown << text; }
};

class StartRebuild : public ::testing::Test
{
  protected:
    testtables::DataPathEnv env;
    QString dp = env.dp;
    QString pristine = env.dir.path() + QStringLiteral("/pristine/");
    ui::ScopedUi ui;
    Reports reports;

    // A complete data path whose candidate table holds two repeaters and single candidates,
    // three of its records marked as deleted after its index files were built (so the files
    // still hold their keys), and examiners.
    void SetUp() override
    {
        ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        {
            std::unique_ptr<Db> db = engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
            ASSERT_TRUE(db) << engine().lastError().toStdString();
            const struct {
                const char *avnr, *name, *jahr, *pnr, *jahrG, *wh;
            } rows[] = {
                {"A-1", "Adam, Karl", "2023WI", "11", "2024SO", ""},
                {"A-2", "Bauer, Jan", "2023WI", "12", "2024SO", ""},
                {"A-3", "Clas, Eva", "2023WI", "13", "2024SO", ""},
                {"A-1", "Adam, Karl", "2023WI", "11", "2025SO", "12"},
                {"A-4", "Dorn, Udo", "2023WI", "14", "2024WI", ""},
                {"A-2", "Bauer, Jan", "2023WI", "12", "2025WI", "12"},
                {"A-5", "Ernst, Ida", "2023WI", "15", "2024WI", ""},
                {"A-6", "Fink, Ole", "2023WI", "16", "2024WI", ""},
                {"A-7", "Gast, Uwe", "2023WI", "17", "2024WI", ""},
                {"A-8", "Horn, Pia", "2023WI", "18", "2024WI", ""},
                {"A-9", "Ilg, Tom", "2023WI", "19", "2024WI", ""},
                {"A-10", "Jahn, Lisa", "2023WI", "20", "2024WI", ""},
            };
            for (const auto& r : rows) {
                ASSERT_TRUE(db->appendBlank()) << db->lastError().toStdString();
                ASSERT_TRUE(db->putStr("AVNR", r.avnr) && db->putStr("NAME", r.name) &&
                            db->putStr("JAHR", r.jahr) && db->putStr("PNR", r.pnr) &&
                            db->putStr("JAHR_G", r.jahrG) && db->putStr("PNR_G", r.pnr) &&
                            db->putStr("PLZ", "80331") && db->putStr("WH", r.wh) &&
                            db->putDate("DATUM", QDate(2024, 5, 2)) && db->flush())
                    << db->lastError().toStdString();
            }
            EXPECT_TRUE(db->close());
        }
        {
            std::unique_ptr<Db> db = engine().open(dp + "PRUEFER.DBF", Share::Exclusive);
            ASSERT_TRUE(db) << engine().lastError().toStdString();
            for (const char* n : {"Weber, Otto", "Arndt, Lea", "Kranz, Udo"})
                ASSERT_TRUE(db->appendBlank() && db->putStr("PRNAME", n) &&
                            db->putStr("GRUPPE", "1") && db->flush());
            EXPECT_TRUE(db->close());
        }
        ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, {}, {}, false));
        DATABASECLOSE(testsupport::context());
        {
            // Deleted with the index files kept current (as the program deletes): the files
            // agree with the table, and a pack renumbers the records behind them.
            std::unique_ptr<Db> db = engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
            ASSERT_TRUE(db);
            for (const QString& o : candidateOrders())
                ASSERT_GT(db->attachIndex(dp + o + ".CDX"), 0) << o.toStdString();
            for (uint32_t r : {2u, 5u, 9u})
                ASSERT_TRUE(db->goTo(r) && db->deleteRecord() && db->flush());
            EXPECT_TRUE(db->close());
        }
        ASSERT_EQ(disagreeing(), QStringList());
        QDir().mkpath(pristine);
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(dp + f, pristine + f));
        ui->boxes.clear();
        reports.shown.clear();
    }
    void TearDown() override
    {
        xbase::setFaultHook({});
        DATABASECLOSE(testsupport::context());
    }

    static QStringList candidateOrders()
    {
        QStringList out;
        for (const IndexOrder& o : indexOrders())
            if (o.table == "PRUEFUNG")
                out << o.order;
        return out;
    }
    void restore()
    {
        for (const QString& f : QDir(dp).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(dp + f);
        for (const QString& f : QDir(pristine).entryList(QDir::Files | QDir::Hidden))
            ASSERT_TRUE(QFile::copy(pristine + f, dp + f));
    }
    // The index files of both tables that are missing or disagree with their table (the
    // engine's key-against-record check); a file marked as changing counts as disagreeing.
    QStringList disagreeing()
    {
        QStringList out;
        for (const IndexOrder& o : indexOrders()) {
            const QString path = dp + o.order + ".CDX";
            if (!QFileInfo::exists(path) || engine().indexInterrupted(path) ||
                engine().indexDisagrees(dp + o.table + ".DBF", path))
                out << o.order;
        }
        return out;
    }
    int boxes(const QString& text)
    {
        return int(std::count_if(ui->boxes.begin(), ui->boxes.end(),
                                 [&](const ui::ShownBox& b) { return b.text.contains(text); }));
    }
    int chainReports() const
    {
        return int(std::count_if(reports.shown.begin(), reports.shown.end(), [](const QString& t) {
            return t.contains("Prüfung der Satzfolge bei Wiederholern");
        }));
    }
    // The records of the table that are not marked as deleted.
    uint32_t records(const QString& table)
    {
        std::unique_ptr<Db> db = engine().open(dp + table, Share::Shared, true);
        uint32_t n = 0;
        for (uint32_t r = 1; db && r <= db->recordCount(); ++r)
            n += db->goTo(r) && !db->deleted() ? 1 : 0;
        return n;
    }
};

TEST_F(StartRebuild, AnyMissingIndexFileRebuildsEveryFileOfItsTableInOneRun)
{
    struct Case {
        QStringList removed;
        bool candidates; // a file of the candidate table: pack and chain check
    };
    std::vector<Case> cases;
    for (const IndexOrder& o : indexOrders())
        cases.push_back({{o.order}, o.table == "PRUEFUNG"});
    cases.push_back({{"INNR", "INNRG2", "INNAME", "INAVNR"}, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed.join("+").toStdString());
        restore();
        ui->boxes.clear();
        reports.shown.clear();
        for (const QString& o : c.removed)
            ASSERT_TRUE(QFile::remove(dp + o + ".CDX"));

        EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        DATABASECLOSE(testsupport::context());

        EXPECT_EQ(disagreeing(), QStringList()) << ui->log().join("\n").toStdString();
        EXPECT_EQ(records("PRUEFUNG.DBF"), 9u);
        EXPECT_EQ(boxes("zeitraubend"), c.candidates ? 1 : 0);
        EXPECT_EQ(chainReports(), c.candidates ? 1 : 0);
        EXPECT_EQ(QDir(dp).entryList({"~*"}, QDir::Files | QDir::Hidden), QStringList());
        std::printf("[ start rebuild ] removed %s: chain checks %d, chain reports %d, records %u, "
                    "index files missing or disagreeing %d\n",
                    qPrintable(c.removed.join("+")), boxes("zeitraubend"), chainReports(),
                    records("PRUEFUNG.DBF"), int(disagreeing().size()));
        // Nothing is left for the next start.
        ui->boxes.clear();
        EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
        EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
    }
}

// Index files of other programs in the data path are neither deleted nor rebuilt by a full
// re-index; the imports' own INPERSNR goes.
TEST_F(StartRebuild, AFullReindexDeletesOnlyTheProgramsOwnIndexFiles)
{
    for (const char* foreign : {"FREMD.CDX", "fremd2.cdx", "INPERSNR.CDX"})
        ASSERT_TRUE(QFile::copy(dp + "INNR.CDX", dp + foreign));
    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false));
    EXPECT_TRUE(QFileInfo::exists(dp + "FREMD.CDX"));
    EXPECT_TRUE(QFileInfo::exists(dp + "fremd2.cdx"));
    EXPECT_FALSE(QFileInfo::exists(dp + "INPERSNR.CDX"));
    EXPECT_EQ(disagreeing(), QStringList());
}

// A re-index of one order packs a table with deleted records: every file of the table follows
// the renumbered records.
TEST_F(StartRebuild, AOneOrderReindexThatPacksBuildsEveryFileOfTheTable)
{
    ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, "PRUEFUNG", "INTIND", false))
        << ui->log().join("\n").toStdString();
    DATABASECLOSE(testsupport::context());
    EXPECT_EQ(records("PRUEFUNG.DBF"), 9u);
    EXPECT_EQ(disagreeing(), QStringList());
}

// The full re-index killed at each of its writes and renames (the pack's included): at the cut
// every index file that opens agrees with its table; the next start leaves every file there and
// agreeing, with every record the pack was to keep.
TEST_F(StartRebuild, AReindexKilledAtAnyStepLeavesNoFileThatOpensAndDisagrees)
{
    int n = 1, misread = 0;
    for (;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        ASSERT_LT(n, 1000);
        restore();
        const pid_t pid = fork();
        if (pid == 0) {
            int steps = 0;
            xbase::setFaultHook([&](std::string_view at) {
                if (at != "record.read" && ++steps == n)
                    ::raise(SIGKILL);
                return false;
            });
            _exit(REINDEX(testsupport::context(), nullptr, false) ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

        // At the cut, as a running workstation opens the table: a file it attaches agrees.
        {
            std::unique_ptr<Db> db = engine().open(dp + "PRUEFUNG.DBF", Share::Shared, true);
            ASSERT_TRUE(db) << engine().lastError().toStdString();
            for (const QString& o : candidateOrders()) {
                const QString path = dp + o + ".CDX";
                if (!QFileInfo::exists(path) || engine().indexInterrupted(path))
                    continue;
                std::unique_ptr<Db> alone =
                    engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive, true);
                const bool opens = alone && alone->attachIndex(path) > 0;
                alone.reset();
                if (opens && engine().indexDisagrees(dp + "PRUEFUNG.DBF", path)) {
                    ADD_FAILURE() << o.toStdString() << " opens and disagrees";
                    ++misread;
                }
            }
        }

        // The next start.
        ui->boxes.clear();
        EXPECT_TRUE(DAT_PRUEF(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        DATABASECLOSE(testsupport::context());
        EXPECT_EQ(disagreeing(), QStringList());
        EXPECT_EQ(records("PRUEFUNG.DBF"), 9u);
        EXPECT_EQ(QDir(dp).entryList({"~*", "*.BAK"}, QDir::Files | QDir::Hidden), QStringList());
        if (!WIFSIGNALED(status) || HasFailure())
            break;
    }
    std::printf("[ re-index ] kill points: %d, files misread at the cut: %d\n", n - 1, misread);
    EXPECT_GT(n, 1);
}

// Another workstation holds the candidate table while the start finds an index file missing:
// one box names the table, the reason and what to do, and says that the program ends; the
// table's files are left as they were.
TEST_F(StartRebuild, AStartThatCannotRebuildSaysWhichFileWhyAndWhatToDo)
{
    ASSERT_TRUE(QFile::remove(dp + "INAVNR.CDX"));
    const QByteArray innr = [&] {
        QFile f(dp + "INNR.CDX");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    std::unique_ptr<Db> other = engine().open(dp + "PRUEFUNG.DBF", Share::Shared);
    ASSERT_TRUE(other);

    EXPECT_FALSE(INDEX_PRUEF(testsupport::context(), nullptr));
    ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join("\n").toStdString();
    const ui::ShownBox& box = ui->boxes.front();
    EXPECT_EQ(box.caption, "Indexprüfung beim Programmstart");
    EXPECT_TRUE(box.text.contains(dp + "PRUEFUNG.DBF")) << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("wird von einem anderen Programm benutzt"))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.contains("Beenden Sie das Programm an allen anderen Arbeitsplätzen"));
    EXPECT_TRUE(box.text.contains("Das Programm wird jetzt beendet."));
    QFile f(dp + "INNR.CDX");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), innr);
    EXPECT_TRUE(other->close());

    ui->boxes.clear();
    EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
    DATABASECLOSE(testsupport::context());
    EXPECT_EQ(disagreeing(), QStringList());
}

// A table, memo or index file of the data path that is a link (a member of a group folder links
// INNR.CDX to another member's file) is never written through: the start's index check and
// "Index neu" refuse it with a box that names the link and its target, the target stays byte
// for byte and the link stays a link.
TEST_F(StartRebuild, ALinkedFileOfTheDataPathIsRefusedByTheStartAndIndexNeu)
{
    const QString outside = env.dir.path() + "/outside/";
    QDir().mkpath(outside);
    const struct Run {
        const char* label;
        std::function<bool()> run;
    } runs[] = {
        {"start's index check",
         [&] {
             QFile::remove(dp + "INAVNR.CDX");
             return INDEX_PRUEF(testsupport::context(), nullptr);
         }},
        {"Index neu", [&] { return REINDEX(testsupport::context(), nullptr, false); }},
    };
    for (const char* name : {"PRUEFUNG.DBF", "PRUEFUNG.FPT", "INNR.CDX"}) {
        for (const Run& r : runs) {
            SCOPED_TRACE(std::string(name) + " / " + r.label);
            restore();
            ui->boxes.clear();
            const QString link = dp + name, target = outside + name;
            QFile::remove(target);
            ASSERT_TRUE(QFile::rename(link, target));
            ASSERT_TRUE(QFile::link(target, link));
            const QByteArray before = [&] {
                QFile f(target);
                return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            }();
            EXPECT_FALSE(r.run());
            DATABASECLOSE(testsupport::context());
            const QString log = ui->log().join("\n");
            EXPECT_TRUE(log.contains(link)) << log.toStdString();
            EXPECT_TRUE(log.contains("Verknüpfung auf " + target)) << log.toStdString();
            EXPECT_FALSE(log.contains("an allen anderen Arbeitsplätzen")) << log.toStdString();
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_TRUE(f.readAll() == before) << "the link's target was written";
            QFile::remove(link);
        }
    }
}

} // namespace

// The start reads the candidate table once for all its index files and judges each file as it
// is judged alone: exactly the files whose keys went stale or that do not open are named, in one
// box, and rebuilt; the others are not named.
TEST_F(StartRebuild, TheIndexCheckNamesExactlyTheFilesThatDisagreeEachJudgedAlone)
{
    const struct Fall {
        QStringList stale; // fields changed without their index file: one per order
        QStringList cut;   // index files cut off
        QStringList named; // the files the check names
    } faelle[] = {
        {{}, {}, {}},
        {{"NAME"}, {}, {"INNAME"}},
        {{}, {"INAVNR"}, {"INAVNR"}},
        {{"JAHR", "TINDEX"}, {"INNAME"}, {"INNR", "INNAME", "INTIND"}},
        {{"AVNR", "NAME", "JAHR", "JAHR_G", "TINDEX"}, {}, candidateOrders()},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE((f.stale + f.cut).join(",").toStdString());
        restore();
        {
            std::unique_ptr<Db> db = engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive);
            ASSERT_TRUE(db && db->goTo(3));
            for (const QString& feld : f.stale)
                ASSERT_TRUE(db->putStr(feld, feld == "JAHR" || feld == "JAHR_G" ? "2020SO" : "Xq"));
            ASSERT_TRUE(db->flush());
            EXPECT_TRUE(db->close());
        }
        for (const QString& o : f.cut)
            ASSERT_TRUE(QFile::resize(dp + o + ".CDX", 100));
        QStringList files, alone, expected;
        for (const QString& o : candidateOrders()) {
            files << dp + o + ".CDX";
            if (engine().indexDisagrees(dp + "PRUEFUNG.DBF", files.back()))
                alone << files.back();
            if (f.named.contains(o))
                expected << files.back();
        }
        EXPECT_EQ(alone, expected);
        EXPECT_EQ(engine().indexesDisagreeing(dp + "PRUEFUNG.DBF", files), expected);

        ui->boxes.clear();
        EXPECT_TRUE(INDEX_PRUEF(testsupport::context(), nullptr));
        DATABASECLOSE(testsupport::context());
        EXPECT_EQ(boxes("stimm"), expected.isEmpty() ? 0 : 1) << ui->log().join("\n").toStdString();
        for (const QString& file : files)
            EXPECT_EQ(boxes(file), expected.contains(file) ? 1 : 0) << file.toStdString();
        EXPECT_EQ(disagreeing(), QStringList());
    }
}
