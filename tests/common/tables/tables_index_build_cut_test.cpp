// The program's runs that build index files, each under the rules a disk follows
// (disk_power_cut.h): the start's rebuild of missing index files, the re-index of the data path,
// and the index files of a copy built anew (the table browser's emptying and filling; the data
// take-over makes the same call of the engine). At every power cut of the family, a workstation
// that opens the candidate table attaches no index file that disagrees with it (a file marked as
// changing is rebuilt, never attached); the next start leaves every index file there and agreeing,
// every record kept. The reorganisation builds its files under working names and swaps them in (its
// power cuts: tables_swap_runs_test.cpp); the move-out's new table gets no index file of its own.
#include "real_tables_fixture.h"

#include "common/tables/Leerungskopie.h"

#include "../../platform/xbase/disk_power_cut.h"
#include "support/case_name.h"

#include <functional>

namespace
{

Engine& engine()
{
    return testsupport::context().engine();
}

QStringList candidateOrders()
{
    QStringList out;
    for (const IndexOrder& o : indexOrders())
        if (o.table == "PRUEFUNG")
            out << o.order;
    return out;
}

// A run that builds index files of the candidate table; `removed`: its files are taken away
// before it (it builds them new), else it builds them over the files that stand.
struct BuildRun {
    const char* label;
    bool removed;
    std::function<bool()> run; // whether it reported success
};

const BuildRun kRuns[] = {
    {"the start's rebuild of missing index files", true,
     [] { return INDEX_PRUEF(testsupport::context(), nullptr); }},
    {"the re-index of the data path", false,
     [] { return REINDEX(testsupport::context(), nullptr, false, {}, {}, false); }},
    {"the index files of a copy built anew", true,
     [] {
         const QString table = tables::dataPath(testsupport::context()) + "PRUEFUNG.DBF";
         std::unique_ptr<Db> db = engine().open(table, Share::Exclusive);
         QString why;
         return db && indexeBauen(*db, eigeneIndexe(testsupport::context(), table), why) &&
                db->close();
     }},
};

class IndexBuildCut : public RealTables, public ::testing::WithParamInterface<BuildRun>
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(DATENPFADEINRICHTEN(testsupport::context(), nullptr))
            << ui->log().join("\n").toStdString();
        fill(dp + "PRUEFUNG.DBF", sampleCandidates());
        ASSERT_TRUE(REINDEX(testsupport::context(), nullptr, false, {}, {}, false));
        DATABASECLOSE(testsupport::context());
        if (GetParam().removed) {
            for (const QString& o : candidateOrders())
                ASSERT_TRUE(QFile::remove(dp + o + ".CDX"));
        }
        ui->boxes.clear();
    }

    // The candidate table's index files that a workstation opening it would attach (there,
    // not marked as changing, opening beside the table) and that disagree with it.
    QStringList attachedDisagreeing()
    {
        QStringList out;
        for (const QString& o : candidateOrders()) {
            const QString path = dp + o + ".CDX";
            if (!QFileInfo::exists(path) || engine().indexInterrupted(path))
                continue;
            std::unique_ptr<Db> alone = engine().open(dp + "PRUEFUNG.DBF", Share::Exclusive, true);
            const bool opens = alone && alone->attachIndex(path) > 0;
            alone.reset();
            if (opens && engine().indexDisagrees(dp + "PRUEFUNG.DBF", path))
                out << o;
        }
        return out;
    }
    // Missing or disagreeing after the start.
    QStringList notAgreeing()
    {
        QStringList out;
        for (const QString& o : candidateOrders()) {
            const QString path = dp + o + ".CDX";
            if (!QFileInfo::exists(path) || engine().indexInterrupted(path) ||
                engine().indexDisagrees(dp + "PRUEFUNG.DBF", path))
                out << o;
        }
        return out;
    }
    uint32_t kept()
    {
        std::unique_ptr<Db> db = engine().open(dp + "PRUEFUNG.DBF", Share::Shared, true);
        uint32_t n = 0;
        for (uint32_t r = 1; db && r <= db->recordCount(); ++r)
            n += db->goTo(r) && !db->deleted() ? 1 : 0;
        return n;
    }
};

TEST_P(IndexBuildCut, NoPowerCutLeavesAnIndexFileThatIsAttachedAndDisagrees)
{
    const uint32_t records = kept();
    disk_power_cut::DiskLog log;
    bool ok = false;
    log.record(dp.chopped(1).toStdString(), 512, [&] {
        ok = GetParam().run();
        DATABASECLOSE(testsupport::context());
        log.done();
    });
    ASSERT_TRUE(ok) << ui->log().join("\n").toStdString();
    const disk_power_cut::Sweep sweep =
        disk_power_cut::sweepCuts(log, [&](const disk_power_cut::State&) -> std::string {
            if (const QStringList wrong = attachedDisagreeing(); !wrong.isEmpty())
                return "attached and disagreeing at the cut: " + wrong.join(", ").toStdString();
            ui->boxes.clear();
            const bool started = DAT_PRUEF(testsupport::context(), nullptr) &&
                                 INDEX_PRUEF(testsupport::context(), nullptr);
            DATABASECLOSE(testsupport::context());
            if (!started)
                return "the next start failed: " + ui->log().join(" | ").toStdString();
            if (const QStringList wrong = notAgreeing(); !wrong.isEmpty())
                return "missing or disagreeing after the start: " + wrong.join(", ").toStdString();
            if (kept() != records)
                return "records lost: " + std::to_string(kept()) + " of " + std::to_string(records);
            return {};
        });
    std::printf("[ %s ] power cuts %d (and %d the same), wrong %d\n", GetParam().label,
                sweep.states, sweep.same, sweep.wrong);
    EXPECT_GT(sweep.states, 5);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
}

INSTANTIATE_TEST_SUITE_P(Runs, IndexBuildCut, ::testing::ValuesIn(kRuns), testsupport::ByLabel{});

} // namespace
