// The reorganisation and the structure change of a table that another xBase program shares
// (the independent engine's table with its three index files), cut off at each of their steps:
// killed, then the other program appends to the table before this engine opens it again; or
// cut by a power cut that keeps any part of what was not brought to the disk. The next open
// finds every record once with its own note, every index agreeing with the table in both
// engines' checks, the old table or the whole new one, and no file of the run left behind.
#include "real_tables_fixture.h"

#include "../../platform/xbase/disk_power_cut.h"
#include "../../platform/xbase/peer_engine.h"
#include "../../platform/xbase/swap_power_cut.h"

#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/table.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace
{

using namespace peer_engine;

constexpr int kOwn = 30, kPeer = 12;
// The records of the saves after a run and after the start (without a note).
constexpr const char* kLaterName = "Spaeter 9-1";
constexpr const char* kAfterName = "Danach 9-2";

// A run that replaces the table's files.
struct SwapRun {
    const char* label;
    bool addsField;     // a structure change: the new layout has a field more
    bool earlierCopies; // copies of an earlier run stand under the names of the old files
};
const SwapRun kRuns[] = {{"reorganisation", false, false},
                         {"structure change", true, false},
                         {"reorganisation over earlier copies", false, true}};

// The steps of a run a kill or a power cut is put before, from its swap record on (the new
// table made before it is the next reorganisation's to remove): the first write of an index
// file it builds, then each write and sync of its swap record and each rename.
std::function<bool(std::string_view)> swapSteps()
{
    return [building = false](std::string_view step) mutable {
        if (step == "index.write" && !building)
            return building = true;
        return building && (step.starts_with("swap.") || step == "reorg.rename");
    };
}

class SwapRuns : public ::testing::TestWithParam<std::tuple<SwapRun, Format>>
{
  public:
    void SetUp() override
    {
        const auto& [run, format] = GetParam();
        if (!QFile::exists(QString::fromStdString(kPeerDir + "/hload")))
            GTEST_SKIP() << "no independent xBase engine at " << kPeerDir;
        ctx.STANDARDTREIBER = QString::fromLatin1(format.driver);
        folder = dir.str();
        path = folder + "/LOAD.DBF";
        ASSERT_TRUE(makePeerTable(dir, format, false));
        // This program names the files in capitals; the other engine opens them by their names
        // in small letters, which lead to whatever file stands under the capital name.
        std::vector<std::string> names{"LOAD.DBF", std::string("LOAD") + format.memoExt};
        for (const char* n : kIndexNames)
            names.push_back(std::string(n) + format.indexExt);
        for (const auto& up : names) {
            const std::string low = QString::fromStdString(up).toLower().toStdString();
            ASSERT_EQ(::rename((folder + "/" + low).c_str(), (folder + "/" + up).c_str()), 0);
            ASSERT_EQ(::symlink(up.c_str(), (folder + "/" + low).c_str()), 0);
        }
        for (const char* n : kIndexNames) {
            const std::string name = std::string(n) + format.indexExt;
            indexes.push_back(folder + "/" + name);
            options.indexFiles.push_back(name);
        }
        xbase::Table t;
        xbase::Error err;
        ASSERT_TRUE(open(t, xbase::ShareMode::Exclusive, err)) << err.message;
        ASSERT_TRUE(appendOwnRecords(t, kOwn, err)) << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
        if (run.earlierCopies)
            for (const std::string& copy : copies())
                table_test::setFileBytes(QString::fromStdString(folder + "/" + copy),
                                         QByteArray("earlier ") + copy.c_str());
        before = files();
    }

    // The names of the copies a run keeps of the table and its memo file.
    std::vector<std::string> copies() const
    {
        return {"LOAD.DBF.BAK", std::string("LOAD") + std::get<1>(GetParam()).memoExt + ".BAK"};
    }
    void TearDown() override { ctx.STANDARDTREIBER = saved; }

    bool open(xbase::Table& t, xbase::ShareMode mode, xbase::Error& err)
    {
        return table_test::openWithIndexes(t, path, mode, indexes, err, options);
    }

    // The run, with each rename reported to the engine's fault hook as "reorg.rename".
    bool runSwap()
    {
        const SwapRun& run = std::get<0>(GetParam());
        ReorgPlan plan;
        plan.structure = {{"W", 'C', 3, 0}, {"I", 'N', 7, 0}, {"NAME", 'C', 30, 0}};
        if (run.addsField)
            plan.structure.push_back({"ORT", 'C', 20, 0});
        plan.structure.push_back({"NOTIZ", 'M', 10, 0});
        const char* keys[] = {"W+STR(I,7)", "UPPER(NAME)", "STR(I,7)"};
        for (size_t i = 0; i < indexes.size(); ++i)
            plan.indexes.push_back({QString::fromStdString(indexes[i]), keys[i]});
        const auto saved = ctx.renameFile;
        ctx.renameFile = [](const QString& a, const QString& b) {
            return !xbase::failAt("reorg.rename") && QFile::rename(a, b);
        };
        const ReorgOutcome r = reorganiseFile(ctx, nullptr, QString::fromStdString(path), plan);
        ctx.renameFile = saved;
        return r.failed == ReorgStep::None;
    }

    // The regular files of the folder (the other engine's names in small letters aside).
    std::map<QString, QByteArray> files() const
    {
        std::map<QString, QByteArray> out;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            if (!QFileInfo(dir.file(name)).isSymLink())
                out[name] = table_test::fileBytes(dir.file(name));
        return out;
    }
    void restore()
    {
        for (const auto& [name, bytes] : files())
            QFile::remove(dir.file(name));
        for (const auto& [name, bytes] : before)
            table_test::setFileBytes(dir.file(name), bytes);
    }

    // The next open: every record once with its own note (the other engine's too when
    // `peerAppended`), every index agreeing in both engines' checks, the old layout or the
    // new one, and besides the table's files only the copies the run keeps for the user.
    // `peerChecks`: the other engine checks the table too.
    void expectWhole(bool peerAppended, bool peerChecks)
    {
        table_test::rebuildInterrupted(path, indexes);
        {
            xbase::Table t;
            xbase::Error err;
            ASSERT_TRUE(open(t, xbase::ShareMode::Shared, err)) << err.message;
            EXPECT_EQ(keptRecords(t), recordsWritten(kOwn, peerAppended ? kPeer : 0))
                << "records lost or doubled";
            std::vector<xbase::KeyFault> faults;
            EXPECT_TRUE(t.check(err, &faults)) << err.message;
        }
        std::string report;
        if (peerChecks) {
            EXPECT_EQ(peerCheck(folder, std::get<1>(GetParam()).driver, report), 0) << report;
        }
        std::set<QString> left;
        for (const auto& [name, bytes] : files())
            if (!before.count(name) &&
                std::find(copies().begin(), copies().end(), name.toStdString()) == copies().end())
                left.insert(name);
        // A copy stands as it stood before the run, or holds the old file it kept.
        for (const std::string& copy : copies()) {
            const QString name = QString::fromStdString(copy);
            const QByteArray now = table_test::fileBytes(dir.file(name));
            const QByteArray old = before.count(name.chopped(4)) ? before.at(name.chopped(4)) : "";
            const bool there = QFileInfo::exists(dir.file(name));
            EXPECT_TRUE((before.count(name) ? there && now == before.at(name) : !there) ||
                        (there && now == old))
                << copy << " is neither the earlier copy nor the old file";
        }
        EXPECT_TRUE(left.empty()) << "a file of the run was left behind: "
                                  << left.begin()->toStdString();
    }

    edk::RunContext& ctx = testsupport::context();
    QString saved = ctx.STANDARDTREIBER;
    testsupport::TempDir dir;
    std::string folder, path;
    std::vector<std::string> indexes;
    xbase::OpenOptions options;
    std::map<QString, QByteArray> before;
};

// Killed at each step, then the other engine, which knows no swap record, appends to the table
// where it finds one; then this engine opens it.
TEST_P(SwapRuns, KilledAtAnyStepThenTheOtherEngineAppendsLosesNothing)
{
    int n = 1, refusedPeer = 0;
    for (;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        ASSERT_LT(n, 100) << "the run never got through";
        const int rc = table_test::killedAtStep(n, swapSteps(), [&] { return runSwap(); });
        ASSERT_TRUE(rc == 0 || rc == -1) << "the run failed instead of being killed";
        const bool tableThere = QFileInfo::exists(QString::fromStdString(path));
        std::string report;
        const int status = peerAppend(folder, std::get<1>(GetParam()).driver, kPeer, report);
        ASSERT_NE(status, -1) << "the other engine hung";
        // Refused only while the table's name is away in the swap.
        EXPECT_TRUE(status == 0 || !tableThere) << report;
        refusedPeer += status == 0 ? 0 : 1;
        expectWhole(status == 0, true);
        restore();
        if (rc == 0 || HasFailure())
            break;
    }
    std::printf("[ %s, %s ] kill points: %d, the other engine refused: %d\n",
                std::get<0>(GetParam()).label, std::get<1>(GetParam()).driver, n - 1, refusedPeer);
}

// Cut by a power cut right after any step, the disk keeping the folder's names as of any point
// since their last sync and of every file not synced since its last write its new bytes or not:
// the old table or the whole new one (once the run said it was done, the new one), never one
// emptied because its new bytes were lost while its old copy went.
TEST_P(SwapRuns, CutByAPowerCutAfterAnyStepLeavesTheOldOrTheWholeNewTable)
{
    swap_power_cut::RecordedRun run;
    ASSERT_TRUE(run.record(folder, swapSteps(), [&] { return runSwap(); }));
    // Once the run has said it is done, a power cut keeps the new table.
    const std::string afterEnd = "cut after step " + std::to_string(run.shots.size() - 1) + ",";
    const QByteArray made = run.shots.back().names.at("LOAD.DBF").second;
    const int states =
        swap_power_cut::forEachPowerCut(run, dir.path(), [&](const std::string& label) {
            SCOPED_TRACE(label);
            expectWhole(false, false);
            EXPECT_TRUE(!label.starts_with(afterEnd) ||
                        table_test::fileBytes(QString::fromStdString(path)) == made);
            return !HasFailure();
        });
    restore();
    std::printf("[ %s, %s ] power-cut states: %d of %zu steps\n", std::get<0>(GetParam()).label,
                std::get<1>(GetParam()).driver, states, run.shots.size());
}

// The state the folder is in after a power cut, started on: the indexes a change left
// unfinished rebuilt, then a shared open with every index, the whole check, every record of the
// table before the run (and the save after it once that was reported done, `laterDone`), then a
// save and, with `peer`, the other engine's appends and check. A refused open names what it
// cannot take: counted in `refused`, wrong only once the run reported done. Returns what was
// wrong ("" when nothing).
std::string startOn(SwapRuns& f, bool runDone, bool laterDone, bool peer, int& refused)
{
    xbase::Error err;
    // The start's count repair comes first: records a cut-off append left behind the count are
    // taken in (or kept aside) before any index file is built.
    const xbase::TailRepair repaired = xbase::putCountRight(f.path);
    bool interrupted = repaired.kind == xbase::TailRepair::Kind::Kept ||
                       repaired.kind == xbase::TailRepair::Kind::Counted;
    for (const auto& i : f.indexes)
        interrupted = xbase::Index::changeInterrupted(i) || interrupted;
    const auto refuse = [&](const std::string& why) {
        ++refused;
        return runDone ? "refused after the run said it was done: " + why : std::string();
    };
    if (interrupted) {
        xbase::Table t;
        if (!f.open(t, xbase::ShareMode::Exclusive, err) || !t.reindex(err) || !t.close(&err))
            return refuse("the rebuild: " + err.message);
    }
    std::multiset<std::string> must = recordsWritten(kOwn, 0);
    if (laterDone)
        must.insert(std::string(kLaterName) + "|");
    for (int round = 0; round < 2; ++round) {
        {
            xbase::Table t;
            if (!f.open(t, xbase::ShareMode::Shared, err))
                return refuse(err.message);
            std::vector<xbase::KeyFault> faults;
            if (!t.check(err, &faults))
                return "the start took the files for sound, the whole check says: " + err.message;
            const std::multiset<std::string> kept = keptRecords(t);
            for (const std::string& r : must)
                if (kept.count(r) < must.count(r))
                    return "the record " + r.substr(0, r.find('|')) + " is lost";
            if (round == 1)
                break;
            if (!t.appendRecord([&](xbase::Error& e) { return t.putString("NAME", kAfterName, e); },
                                err) ||
                !t.unlockAll(&err) || !t.close(&err))
                return "the save after the start failed: " + err.message;
            must.insert(std::string(kAfterName) + "|");
        }
        if (!peer)
            continue;
        std::string report;
        if (peerAppend(f.folder, std::get<1>(f.GetParam()).driver, kPeer, report) != 0)
            return "the other engine could not append: " + report;
        const std::multiset<std::string> theirs = recordsWritten(0, kPeer);
        must.insert(theirs.begin(), theirs.end());
        if (peerCheck(f.folder, std::get<1>(f.GetParam()).driver, report) != 0)
            return "the other engine's check: " + report;
    }
    return {};
}

// Cut by a power cut under the rules a disk follows (disk_power_cut.h: a file's bytes are on
// the disk after its own sync, the folder's names after the folder's sync), the run followed by
// a save: the next start leaves every index rebuilt or agreeing with the table, every record
// with its note, and the run's and the save's results once they were reported done; a save and
// (on a part of the states) the other engine's appends keep it so.
TEST_P(SwapRuns, CutByAPowerCutUnderTheDisksRulesWithASaveAfterItLeavesNothingSilentlyWrong)
{
    // The runs share their swap: the sweep runs the plain reorganisation.
    if (std::get<0>(GetParam()).addsField || std::get<0>(GetParam()).earlierCopies)
        GTEST_SKIP() << "the reorganisation's sweep covers the swap";
    disk_power_cut::DiskLog log;
    bool ran = false, saved = false;
    xbase::Error err;
    log.record(folder, 4096, [&] {
        ran = runSwap();
        log.done();
        if (!ran)
            return;
        xbase::Table t;
        saved = open(t, xbase::ShareMode::Shared, err) &&
                t.appendRecord([&](xbase::Error& e) { return t.putString("NAME", kLaterName, e); },
                               err) &&
                t.unlockAll(&err) && t.close(&err);
        log.done();
    });
    ASSERT_TRUE(ran);
    ASSERT_TRUE(saved) << err.message;
    int refused = 0;
    const disk_power_cut::Sweep sweep = disk_power_cut::sweepCuts(
        log,
        [&](const disk_power_cut::State& cut) {
            // The other engine appends after a sample of the states where every unsynced unit
            // was lost, and after the whole run (it takes a tenth of a second a state).
            const bool peer = cut.label.find("every unsynced unit lost") != std::string::npos &&
                              (cut.issued % 8 == 0 || cut.issued == log.units.size());
            return startOn(*this, log.reportedDone(0, cut), log.reportedDone(1, cut), peer,
                           refused);
        },
        {&refused});
    restore();
    std::printf("[ %s, %s ] power cuts %d (and %d the same), refused %d, wrong %d\n",
                std::get<0>(GetParam()).label, std::get<1>(GetParam()).driver, sweep.states,
                sweep.same, refused, sweep.wrong);
    EXPECT_EQ(sweep.wrong, 0) << "first: " << sweep.first;
}

INSTANTIATE_TEST_SUITE_P(RunsAndDrivers, SwapRuns,
                         ::testing::Combine(::testing::ValuesIn(kRuns),
                                            ::testing::ValuesIn(kPeerFormats)),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).label) +
                                                std::get<1>(info.param).driver;
                             name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
                             return name;
                         });

} // namespace
