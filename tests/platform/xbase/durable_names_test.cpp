// What a run relies on is on the disk before it relies on it, under the rules a disk follows
// after a power cut: a file's bytes are kept once that file was synced, a folder's names once
// that folder was synced, and anything later may be lost. Every run that gives a file a name
// (a re-index renaming its new files over the old ones, a new index file, the rest of a table
// kept aside by the count repair, the first journal of an index file, a pack, the recovery of a
// cut-off swap) syncs the folder before anything relies on the name, and a folder that cannot
// be synced fails the run. A recovery of a dead writer's change is a change like a save: the
// pages it puts back reach the disk before the mark goes.
#include "swap_power_cut.h"
#include "table_test_util.h"

#include "platform/xbase/data_file.h"
#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_swap.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using namespace xbase;
using namespace table_test;

namespace
{

// The table of a case: makeIndexedSample's, with a memo field and two index files.
struct Scene {
    testsupport::TempDir dir;
    DriverCase driver;
    std::string path;
    std::vector<std::string> indexes;
    std::string folder; // as the engine names it in its folder sync
};

// The fault step of the folder's sync (durable_names.h), and whether `step` is it.
std::string folderSync(const Scene& s)
{
    return "swap.sync:" + s.folder;
}

// A run that gives a file a name, with the step that makes or moves the name and the first step
// after it that relies on it ("end": the run's own report of success).
struct NameRun {
    const char* label;
    const char* names;
    const char* reliesOn;
    // Lays down what the run starts from; returns the run (true: it reports success).
    std::function<std::function<bool()>(Scene&)> prepare;
};

bool reindexAlone(const Scene& s)
{
    Table t;
    Error e;
    return openWithIndexes(t, s.path, ShareMode::Exclusive, s.indexes, e) && t.reindex(e) &&
           t.close(&e);
}

const NameRun kNameRuns[] = {
    {"re-index renames its files over the old ones", "index.rename", "end",
     [](Scene& s) { return std::function<bool()>([&s] { return reindexAlone(s); }); }},
    {"an index file made anew", "index.sync", "end",
     [](Scene& s) {
         return std::function<bool()>([&s] {
             const std::string fresh = s.dir.file(QString("NEU") + s.driver.ext).toStdString();
             Table t;
             Error e;
             IndexOptions o;
             o.keyExpr = "NAME";
             std::vector<Error> errors;
             return t.open(s.path, ShareMode::Exclusive, false, e) &&
                    t.createIndexes({IndexBuild{fresh, s.driver.index, o}}, {}, errors) &&
                    t.close(&e);
         });
     }},
    {"the first journal of an index file", "index.journal", "index.write",
     [](Scene& s) {
         return std::function<bool()>([&s] {
             Table t;
             Error e;
             return openSharedWithIndexes(t, s.path, s.indexes, e) &&
                    renameRecord(t, 1, "Zander, Erste", e) && t.close(&e);
         });
     }},
    {"the count repair keeps the rest aside", "count.rest.sync", "count.header",
     [](Scene& s) {
         // The count names 8 records, the file holds 5 and part of the sixth.
         QByteArray b = fileBytes(QString::fromStdString(s.path));
         const int header = uint8_t(b[8]) | uint8_t(b[9]) << 8;
         const int record = uint8_t(b[10]) | uint8_t(b[11]) << 8;
         b.truncate(header + 5 * record + 11);
         setFileBytes(QString::fromStdString(s.path), b);
         return std::function<bool()>([&s] {
             const TailRepair r = putCountRight(s.path);
             return r.kind == TailRepair::Kind::Counted && !r.restFile.empty() && r.message.empty();
         });
     }},
    {"a pack", "pack.rename", "swap.record",
     [](Scene& s) {
         return std::function<bool()>([&s] {
             Table t;
             Error e;
             return openWithIndexes(t, s.path, ShareMode::Exclusive, s.indexes, e) && t.go(1, &e) &&
                    t.deleteRecord(e) && t.pack(e) && t.close(&e);
         });
     }},
    {"the recovery of a pack cut off in its renames", "swap.recover", "end",
     [](Scene& s) {
         // A pack of the table alone killed at its second rename: the record says swapping.
         const int rc = killedAtStep(
             2, [](std::string_view step) { return step == "pack.rename"; },
             [&s] {
                 Table t;
                 Error e;
                 return t.open(s.path, ShareMode::Exclusive, false, e) && t.go(1, &e) &&
                        t.deleteRecord(e) && t.pack(e) && t.close(&e);
             });
         EXPECT_EQ(rc, -1) << "the pack was not cut off";
         EXPECT_TRUE(swapPending(s.path));
         return std::function<bool()>(
             [&s] { return recoverSwap(s.path).kind == SwapRecovery::Kind::Undone; });
     }},
};

class NameRuns : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void lay(Scene& s)
    {
        s.driver = GetParam();
        makeIndexedSample(s.dir, GetParam(), "NAMEN.DBF", 2, s.path, s.indexes);
        s.folder = folderOf(s.path);
    }
    // Calls `body` for each run of kNameRuns on a scene of its own, laid down for it.
    void
    eachRun(const std::function<void(const NameRun&, Scene&, const std::function<bool()>&)>& body)
    {
        for (const NameRun& c : kNameRuns) {
            SCOPED_TRACE(c.label);
            Scene s;
            lay(s);
            body(c, s, c.prepare(s));
        }
    }
};

// Each run syncs the folder after it gives the name and before anything relies on the name: a
// power cut that keeps what comes after never finds the name missing.
TEST_P(NameRuns, ANameIsOnTheDiskBeforeAnythingReliesOnIt)
{
    eachRun([](const NameRun& c, Scene& s, const std::function<bool()>& run) {
        std::vector<std::string> steps;
        setFaultHook([&](std::string_view step) {
            // A folder's sync by its folder, every other step by its kind.
            steps.emplace_back(step.starts_with("swap.sync:") ? step : stepKind(step));
            return false;
        });
        const bool ok = run();
        setFaultHook({});
        steps.emplace_back("end");
        ASSERT_TRUE(ok);
        const auto named = std::find(steps.begin(), steps.end(), c.names);
        ASSERT_NE(named, steps.end()) << "the run never reached " << c.names;
        const auto relied = std::find(named + 1, steps.end(), c.reliesOn);
        ASSERT_NE(relied, steps.end());
        EXPECT_NE(std::find(named + 1, relied, folderSync(s)), relied)
            << "no sync of the folder between " << c.names << " and " << c.reliesOn;
    });
}

// The folder that cannot be synced fails the run: it is reported, not passed over.
TEST_P(NameRuns, AFolderThatCannotBeSyncedFailsTheRun)
{
    eachRun([](const NameRun&, Scene& s, const std::function<bool()>& run) {
        bool reached = false;
        setFaultHook([&](std::string_view step) {
            const bool sync = step == folderSync(s);
            reached = reached || sync;
            return sync;
        });
        const bool ok = run();
        setFaultHook({});
        EXPECT_TRUE(reached);
        EXPECT_FALSE(ok) << "the run reported success without its names on the disk";
    });
}

// A re-index, then one save of a record's key; a power cut keeps every byte either run wrote
// (the save synced its own files) but of the folder's names only those of its last sync or any
// later moment. The next start finds each index file either left for its rebuild or agreeing
// with the table: never an old index file without the saved key. The index files' journals stand
// already (a save before): the save after the re-index makes no new name, so that no folder sync
// of its own brings the re-index's names to the disk in its stead.
TEST_P(NameRuns, AReindexThenASaveLeavesNoOldIndexWithoutTheSavedKey)
{
    Scene s;
    lay(s);
    {
        Table t;
        Error e;
        ASSERT_TRUE(openSharedWithIndexes(t, s.path, s.indexes, e) && t.go(2, &e) &&
                    t.lockRecord(e) && t.putString("NAME", "Vorher, Zweite", e) &&
                    t.putString("ORT", "Vorort", e) && t.unlockAll(&e) && t.close(&e))
            << e.message;
        for (const auto& i : s.indexes)
            ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(i) + ".JNL")) << i;
    }
    swap_power_cut::RecordedRun rec;
    ASSERT_TRUE(rec.record(
        s.folder, [](std::string_view) { return true; },
        [&] {
            Table t;
            Error e;
            return reindexAlone(s) && openSharedWithIndexes(t, s.path, s.indexes, e) &&
                   renameRecord(t, 1, "Zander, Erste", e) && t.close(&e);
        }));
    const size_t end = rec.shots.size() - 1;
    size_t lastSync = 0;
    for (size_t k = 0; k <= end; ++k)
        if (rec.folderSync[k])
            lastSync = k;
    int states = 0, refused = 0;
    for (size_t names = lastSync; names <= end; ++names) {
        SCOPED_TRACE("names of step " + std::to_string(names));
        swap_power_cut::layDown(s.dir.path(), swap_power_cut::diskAfter(rec, end, names, {}));
        ++states;
        bool interrupted = false;
        for (const auto& i : s.indexes)
            interrupted = Index::changeInterrupted(i) || interrupted;
        if (interrupted) {
            ++refused;
            continue;
        }
        Table t;
        Error e;
        ASSERT_TRUE(openSharedWithIndexes(t, s.path, s.indexes, e)) << e.message;
        EXPECT_TRUE(t.check(e)) << "an index the start takes for sound misses the saved key: "
                                << e.message;
    }
    std::printf("[ %s ] power-cut states %d, left for the rebuild %d\n", GetParam().label, states,
                refused);
}

INSTANTIATE_TEST_SUITE_P(Drivers, NameRuns, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

class DeadWriterRecovery : public ::testing::TestWithParam<DriverCase>
{
};

// A writer killed anywhere in a save leaves its mark and journal; the next workstation puts the
// file right. Every page it writes back reaches the disk (a sync of the index file) before its
// clearing of the mark, the last write of the recovery: a power cut after the recovery never
// keeps the clearing without the pages.
TEST_P(DeadWriterRecovery, ThePagesPutBackAreSyncedBeforeTheMarkGoes)
{
    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
    makeIndexedSample(dir, GetParam(), "TOT.DBF", 2, path, indexes);
    const Files fixture = filesOf(dir);
    const auto save = [&] {
        Table t;
        Error e;
        return openSharedWithIndexes(t, path, indexes, e) &&
               renameRecord(t, 1, "Zander, Erste", e) && t.close(&e);
    };
    int recoveries = 0;
    for (int n = 1;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        ASSERT_LT(n, 200) << "the save never got through";
        setFiles(dir, fixture);
        const int rc = saveKilledAt(n, save);
        if (rc == 0)
            break;
        ASSERT_EQ(rc, -1);
        bool marked = false, refused = false;
        for (const auto& i : indexes) {
            const QByteArray b = fileBytes(QString::fromStdString(i));
            marked = marked || (b.size() > 279 && b[279] != 0);
            refused = refused || Index::changeInterrupted(i);
        }
        if (!marked || refused)
            continue; // nothing to put right, or left for the start's rebuild
        ++recoveries;
        std::vector<std::string> steps;
        Table t;
        Error e;
        ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, e)) << e.message;
        setFaultHook([&](std::string_view step) {
            // Each step by its kind, without the file it acts on.
            if (step != "index.insert" && step != "index.remove")
                steps.emplace_back(stepKind(step));
            return false;
        });
        const bool checked = t.check(e);
        setFaultHook({});
        EXPECT_TRUE(checked) << e.message;
        // Every write of the index files but the last (the clearing) is followed by a sync of
        // them before the last.
        const auto last = std::find(steps.rbegin(), steps.rend(), "index.write");
        ASSERT_NE(last, steps.rend()) << "the recovery wrote nothing";
        const size_t clearing = size_t(steps.rend() - last) - 1;
        std::string seen;
        for (const auto& st : steps)
            seen += st + " ";
        for (size_t k = 0; k < clearing; ++k) {
            if (steps[k] != "index.write")
                continue;
            EXPECT_NE(
                std::find(steps.begin() + long(k), steps.begin() + long(clearing), "index.sync"),
                steps.begin() + long(clearing))
                << "a page put back is not synced before the mark goes: " << seen;
        }
        for (const auto& i : indexes) {
            const QByteArray b = fileBytes(QString::fromStdString(i));
            EXPECT_TRUE(b.size() > 279 && b[279] == 0) << "the mark stayed on " << i;
        }
    }
    EXPECT_GT(recoveries, 0) << "no kill point left a change to put right";
}

INSTANTIATE_TEST_SUITE_P(Drivers, DeadWriterRecovery, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
