// Index files that stand already, built anew by every run of the engine that does it (reindex,
// createIndex and createIndexes over existing files, zap): built beside the old file and renamed
// over it, or, where the user may not rename over it, rewritten in place under the mark of a
// change. A writer killed at any step, a write failing at any step (and every write after it),
// and any order in which a server that loses power keeps the writes leave each file as it was,
// whole and new, or marked for the rebuild, never one that nobody can open or that is silently
// wrong; the other engine writes into what a killed rebuild left and both engines find every
// record afterwards.
#include "index_replace_fixture.h"
#include "peer_engine.h"
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/other_users.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;
using namespace table_test;
using namespace index_replace;
using testsupport::runsAsRoot;

namespace
{

// How the rebuild puts a file in its place: renamed over the old one, or rewritten in place
// (forced here, as where the user may not rename over the file of another owner).
struct Way {
    const char* label;
    bool inPlace;
};
const Way kWays[] = {{"renamed", false}, {"in_place", true}};

IndexOptions byField(const char* field)
{
    IndexOptions o;
    o.keyExpr = field;
    return o;
}

// A run of the engine that builds the fixture's index files anew.
struct RebuildRun {
    const char* label;
    bool empties; // the run takes every record away
    bool swept;   // killed and failed at every step (the others share the reindex's path)
    size_t files; // the fixture's first `files` index files are built anew
    std::function<bool(const Fixture&, Error&)> run;
};

const RebuildRun kRuns[] = {
    {"reindex", false, true, 2,
     [](const Fixture& f, Error& e) {
         Table t;
         return openWithIndexes(t, f, ShareMode::Exclusive, e) && t.reindex(e) && t.close(&e);
     }},
    {"reindex of a shared open held alone", false, false, 2,
     [](const Fixture& f, Error& e) {
         Table t;
         return openWithIndexes(t, f, ShareMode::Shared, e) && t.reindex(e) && t.close(&e);
     }},
    {"createIndex over an attached file", false, true, 1,
     [](const Fixture& f, Error& e) {
         Table t;
         return openWithIndexes(t, f, ShareMode::Exclusive, e) &&
                t.createIndex(f.indexes[0], f.format, byField("NAME"), {}, e) && t.close(&e);
     }},
    {"createIndexes over files not attached", false, false, 2,
     [](const Fixture& f, Error& e) {
         Table t;
         std::vector<IndexBuild> builds(2);
         for (size_t i = 0; i < 2; ++i) {
             builds[i].path = f.indexes[i];
             builds[i].format = f.format;
             builds[i].options.keyExpr = i == 0 ? "NAME" : "ORT";
         }
         std::vector<Error> errors;
         const bool ok =
             t.open(f.path, ShareMode::Exclusive, false, e) && t.createIndexes(builds, {}, errors);
         for (const Error& x : errors)
             if (x && !e)
                 e = x;
         return ok && t.close(&e);
     }},
    {"zap", true, true, 2,
     [](const Fixture& f, Error& e) {
         Table t;
         return openWithIndexes(t, f, ShareMode::Exclusive, e) && t.zap(e) && t.close(&e);
     }},
};

// The hook of a run: the rename over an old file refused for the in-place way; every step of an
// index file goes to `step`.
void hookFor(const Way& way, const std::function<bool(std::string_view)>& step)
{
    setFaultHook([inPlace = way.inPlace, step](std::string_view at) {
        if (at == "index.rename.refused")
            return inPlace;
        return indexStep(at) && step(at);
    });
}

// `run` in a child killed at its n-th step of an index file (killedAtStep).
int killedAt(int n, const Way& way, const std::function<bool()>& run)
{
    return killedAtStep(n, indexStep, run, [inPlace = way.inPlace](std::string_view at) {
        return inPlace && at == "index.rename.refused";
    });
}

// The start's rebuild of what is marked, then a writer that appends and saves: nobody is kept
// out, and the records number `records` and the new one.
void expectTheNextWriterGetsOn(const Fixture& f, uint32_t records)
{
    rebuildInterrupted(f.path, f.indexes);
    Table t;
    Error err;
    ASSERT_TRUE(openSharedWithIndexes(t, f.path, f.indexes, err)) << err.message;
    EXPECT_EQ(t.recordCount(), records);
    EXPECT_TRUE(t.appendRecord([&](Error& x) { return t.putString("NAME", "Danach", x); }, err) &&
                t.unlockAll(&err))
        << "the next writer is refused: " << err.message;
    EXPECT_TRUE(t.check(err)) << err.message;
}

class ReplacedIndex : public ::testing::TestWithParam<std::tuple<DriverCase, Way>>
{
  protected:
    void SetUp() override { fixture = makeFixture(10); }
    const Way& way() const { return std::get<1>(GetParam()); }

    Fixture makeFixture(int copies)
    {
        return makeReplaceFixture(dir, std::get<0>(GetParam()), copies);
    }

    testsupport::TempDir dir;
    Fixture fixture;
};

// A run killed at any of its steps leaves every index file as it was, whole and new, or marked
// for the rebuild: none that nobody can open, none silently wrong, and the next writer gets on.
// Only the in-place way (and zap, which marks the files before the records go) leaves marks.
TEST_P(ReplacedIndex, NoKillPointLeavesAFileNobodyCanOpen)
{
    const Files start = filesOf(dir);
    const uint32_t records = 40;
    for (const RebuildRun& r : kRuns) {
        if (!r.swept)
            continue;
        SCOPED_TRACE(r.label);
        int points = 0, marked = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("killed at step " + std::to_string(n));
            ASSERT_LT(n, 200) << "the run never got through";
            setFiles(dir, start);
            Error err;
            const int rc = killedAt(n, way(), [&] { return r.run(fixture, err); });
            if (rc == 0)
                break;
            ASSERT_EQ(rc, -1) << "the run failed instead of being killed";
            ++points;
            Table t;
            ASSERT_TRUE(t.open(fixture.path, ShareMode::Shared, true, err)) << err.message;
            const uint32_t left = t.recordCount();
            EXPECT_TRUE(t.close());
            EXPECT_TRUE(left == records || (r.empties && left == 0)) << left << " records";
            marked += expectNoneSilentlyWrong(fixture);
            expectTheNextWriterGetsOn(fixture, left);
        }
        std::printf("[ %s %s ] %s: kill points %d, files left marked %d\n",
                    std::get<0>(GetParam()).label, way().label, r.label, points, marked);
        EXPECT_GT(points, 0);
        if (!way().inPlace && !r.empties) {
            EXPECT_EQ(marked, 0) << "a renamed file was left marked";
        }
        if (way().inPlace) {
            EXPECT_GT(marked, 0);
        }
        // The run through leaves no file beside the old ones.
        for (const auto& i : fixture.indexes)
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Index::replacementPath(i))));
    }
    setFaultHook({});
}

// The n-th step of a run failing (a write, a sync, the rename; and with `andAfter` every step
// after it too, the putting back included): the run reports it, naming the index file, and
// leaves every index file as usable as it was before (agreeing with the table, unmarked), or,
// when its putting back failed as well, marked for the rebuild, never silently wrong.
TEST_P(ReplacedIndex, AFailingStepLeavesTheIndexAsUsableAsBefore)
{
    const Files start = filesOf(dir);
    for (const bool andAfter : {false, true})
        for (const RebuildRun& r : kRuns) {
            // The putting back failing too: for the reindex, whose path the others share.
            if (!r.swept || (andAfter && &r != &kRuns[0]))
                continue;
            SCOPED_TRACE(std::string(r.label) + (andAfter ? ", and every step after it" : ""));
            int failures = 0;
            for (int n = 1;; ++n) {
                SCOPED_TRACE("failing at step " + std::to_string(n));
                ASSERT_LT(n, 200) << "the run never got through";
                setFiles(dir, start);
                int steps = 0;
                bool failed = false;
                hookFor(way(), [&](std::string_view) {
                    ++steps;
                    failed = failed || steps == n;
                    return steps == n || (andAfter && steps > n);
                });
                Error err;
                const bool ok = r.run(fixture, err);
                setFaultHook({});
                if (!failed) {
                    ASSERT_TRUE(ok) << err.message;
                    break;
                }
                ++failures;
                EXPECT_FALSE(ok) << "a run with a failed step reported success";
                if (ok)
                    continue;
                EXPECT_FALSE(err.message.empty());
                Table t;
                Error e;
                ASSERT_TRUE(t.open(fixture.path, ShareMode::Shared, true, e)) << e.message;
                const uint32_t left = t.recordCount();
                EXPECT_TRUE(t.close());
                const int marked = expectNoneSilentlyWrong(fixture);
                // A file whose mark could not be brought to the disk stays marked (the run may
                // have changed its table before) and is rebuilt by the next start.
                const bool markUnsynced =
                    err.message.find("nicht auf die Platte gebracht") != std::string::npos;
                if (!andAfter && !r.empties && left == 40 && !markUnsynced) {
                    EXPECT_EQ(marked, 0)
                        << "the failed rebuild left a file marked: " << err.message;
                }
                expectTheNextWriterGetsOn(fixture, left);
            }
            EXPECT_GT(failures, 0);
        }
}

struct FileId {
    ino_t ino = 0;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
};

FileId idOf(const std::string& path)
{
    struct stat st {
    };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_ino, st.st_uid, st.st_gid, mode_t(st.st_mode & 07777)};
}

// An index file's bytes but for its change counter (a file rewritten in place carries one above
// the old file's, a new file 1): the file's and the tag's counter in a CDX file of one tag, the
// version in an NTX file.
QByteArray withoutCounter(QByteArray b, IndexFormat format)
{
    const std::vector<std::pair<int, int>> at =
        format == IndexFormat::NTX ? std::vector<std::pair<int, int>>{{2, 2}}
                                   : std::vector<std::pair<int, int>>{{8, 4}, {1536 + 8, 4}};
    for (const auto& [off, n] : at)
        if (b.size() >= off + n)
            b.replace(off, n, QByteArray(n, '\0'));
    return b;
}

// Every run puts the new files in the old ones' places: renamed over them with their group and
// rights, or rewritten in place (the same file); either way byte for byte the files a build of
// new files writes (but for the change counter), agreeing with the table, nothing left beside
// them.
TEST_P(ReplacedIndex, EveryRunPutsTheNewFilesInPlaceWithTheirRights)
{
    // What a build of new files writes from the same records.
    testsupport::TempDir freshDir;
    std::vector<QByteArray> fresh;
    {
        for (const auto& f : QDir(dir.path()).entryList(QDir::Files)) {
            if (f.startsWith("T.")) {
                ASSERT_TRUE(QFile::copy(dir.file(f), freshDir.file(f)));
            }
        }
        Table t;
        Error err;
        ASSERT_TRUE(t.open(freshDir.str() + "/T.DBF", ShareMode::Exclusive, false, err));
        for (size_t i = 0; i < fixture.indexes.size(); ++i) {
            const std::string name =
                QFileInfo(QString::fromStdString(fixture.indexes[i])).fileName().toStdString();
            const std::string file = freshDir.str() + "/" + name;
            ASSERT_TRUE(
                t.createIndex(file, fixture.format, byField(i == 0 ? "NAME" : "ORT"), {}, err))
                << err.message;
            ASSERT_TRUE(t.closeIndexes(&err));
            fresh.push_back(fileBytes(QString::fromStdString(file)));
        }
    }
    const gid_t group = runsAsRoot() ? gid_t(64998) : ::getegid();
    for (const RebuildRun& r : kRuns) {
        SCOPED_TRACE(r.label);
        fixture = makeFixture(10);
        std::vector<FileId> before;
        for (const auto& i : fixture.indexes) {
            ASSERT_EQ(::chown(i.c_str(), uid_t(-1), group), 0);
            ASSERT_EQ(::chmod(i.c_str(), 0640), 0);
            before.push_back(idOf(i));
        }
        hookFor(way(), [](std::string_view) { return false; });
        Error err;
        const bool ok = r.run(fixture, err);
        setFaultHook({});
        ASSERT_TRUE(ok) << err.message;
        EXPECT_EQ(expectNoneSilentlyWrong(fixture), 0);
        for (size_t i = 0; i < fixture.indexes.size(); ++i) {
            const std::string& file = fixture.indexes[i];
            const FileId now = idOf(file);
            EXPECT_EQ(now.ino == before[i].ino, way().inPlace || i >= r.files) << file;
            EXPECT_EQ(now.gid, before[i].gid) << file;
            EXPECT_EQ(now.mode, 0640u) << file;
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Index::replacementPath(file))));
            if (!r.empties && i < r.files) {
                EXPECT_TRUE(
                    withoutCounter(fileBytes(QString::fromStdString(file)), fixture.format) ==
                    withoutCounter(fresh[i], fixture.format))
                    << file;
            }
        }
    }
}

// A workstation that read the index files before a live workstation rebuilt them in place reads
// the rebuilt files afterwards, never the pages it kept: the rebuilt file carries a change counter
// above every one it had, also where the file it replaces was itself written by a build (whose
// counter is a new file's) and nobody changed it since. Only a file rewritten in place is rebuilt
// while others have the table open.
TEST_P(ReplacedIndex, AWorkstationThatReadTheOldFilesReadsTheRebuiltOnes)
{
    if (!way().inPlace)
        GTEST_SKIP() << "a live workstation rebuilds in place";
    hookFor(way(), [](std::string_view) { return false; });
    Error err;
    ASSERT_TRUE(kRuns[1].run(fixture, err)) << err.message;
    setFaultHook({});
    Table reader;
    ASSERT_TRUE(openSharedWithIndexes(reader, fixture.path, fixture.indexes, err) &&
                reader.setOrder(1, &err) && reader.check(err))
        << err.message;

    leaveADeadWritersMark(fixture.path, fixture.indexes);
    {
        Table next;
        ASSERT_TRUE(openSharedWithIndexes(next, fixture.path, fixture.indexes, err) &&
                    next.setOrder(1, &err) && next.seek("Tot", false, &err))
            << "the next workstation did not put the file right: " << err.message;
    }

    EXPECT_TRUE(reader.seek("Tot", false, &err) && reader.getTrimmed("NAME") == "Tot")
        << "the reader kept pages of the old file: " << err.message;
    EXPECT_TRUE(reader.check(err)) << err.message;
    EXPECT_TRUE(reader.close(&err)) << err.message;
    EXPECT_EQ(expectNoneSilentlyWrong(fixture), 0);
}

// An index file under a link (a member of a group folder links INNR.CDX to a file of another
// member, or to one outside the data path) is never rewritten through the link nor replaced:
// every run that builds it anew is refused with a reason that names the link and its target,
// the target stays byte for byte and the link stays a link; a read-only open still reads
// through it.
TEST_P(ReplacedIndex, AFileUnderALinkIsRefusedAndItsTargetStays)
{
    if (way().inPlace)
        GTEST_SKIP() << "the way is chosen by the link";
    testsupport::TempDir outside;
    const std::string real = outside.str() + "/REAL" + std::get<0>(GetParam()).ext;
    for (const RebuildRun& r : kRuns) {
        SCOPED_TRACE(r.label);
        fixture = makeFixture(10);
        const std::string& link = fixture.indexes[0];
        ::unlink(real.c_str());
        ASSERT_EQ(::rename(link.c_str(), real.c_str()), 0);
        ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
        const QByteArray before = fileBytes(QString::fromStdString(real));
        Error err;
        EXPECT_FALSE(r.run(fixture, err));
        EXPECT_NE(err.message.find(link), std::string::npos) << err.message;
        EXPECT_NE(err.message.find("Verknüpfung auf " + real), std::string::npos) << err.message;
        struct stat st {
        };
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
        EXPECT_TRUE(fileBytes(QString::fromStdString(real)) == before);
        Table t;
        ASSERT_TRUE(t.open(fixture.path, ShareMode::Shared, true, err)) << err.message;
        ASSERT_TRUE(t.openIndex(link, err)) << err.message;
        EXPECT_TRUE(t.goTop(&err)) << err.message;
        EXPECT_FALSE(t.eof());
    }
}

// One step of a run as the disk may keep it or not: a block of a file, the file cut to a size,
// or a file's name given to another (a rename, which the file system keeps whole or not at all).
struct Unit {
    int epoch; // writes of one epoch may reach the disk in any subset; a sync ends it
    enum Kind { Block, Cut, Rename } kind;
    QString file;
    qsizetype at = 0;
    QByteArray now; // Block: the block after the write
    qsizetype size = 0;
    QString from; // Rename: the name that went
};

// The steps of `run` cut into units, in their order: the folder is read at every step of the
// engine; a sync ("index.sync") ends an epoch.
void recordUnits(const testsupport::TempDir& dir, qsizetype block, const Way& way,
                 const std::function<void()>& run, std::vector<Unit>& units)
{
    std::vector<Files> shots{filesOf(dir)};
    std::vector<int> epochOf;
    int epoch = 0;
    hookFor(way, [&](std::string_view at) {
        shots.push_back(filesOf(dir));
        epochOf.push_back(epoch);
        if (stepKind(at) == "index.sync")
            ++epoch;
        return false;
    });
    run();
    setFaultHook({});
    shots.push_back(filesOf(dir));
    epochOf.push_back(epoch);
    for (size_t k = 1; k < shots.size(); ++k) {
        const Files& was = shots[k - 1];
        const Files& is = shots[k];
        std::set<QString> renamedTo;
        for (const auto& [name, bytes] : was) {
            if (is.count(name))
                continue;
            const auto to = std::find_if(is.begin(), is.end(), [&](const auto& f) {
                return f.second == bytes && !renamedTo.count(f.first);
            });
            ASSERT_NE(to, is.end()) << name.toStdString() << " went without a new name";
            units.push_back({epochOf[k - 1], Unit::Rename, to->first, 0, {}, 0, name});
            renamedTo.insert(to->first);
        }
        for (const auto& [name, bytes] : is) {
            if (renamedTo.count(name))
                continue;
            const QByteArray before = was.count(name) ? was.at(name) : QByteArray();
            if (bytes == before)
                continue;
            if (bytes.size() < before.size())
                units.push_back({epochOf[k - 1], Unit::Cut, name, 0, {}, bytes.size(), {}});
            for (qsizetype at = 0; at < bytes.size(); at += block)
                if (bytes.mid(at, block) != before.mid(at, block))
                    units.push_back({epochOf[k - 1],
                                     Unit::Block,
                                     name,
                                     at,
                                     bytes.mid(at, block),
                                     bytes.size(),
                                     {}});
        }
    }
}

// The folder as the disk holds it when of `units` those that `keep` picks reached it.
Files cut(const Files& start, const std::vector<Unit>& units,
          const std::function<bool(size_t)>& keep)
{
    Files f = start;
    for (size_t u = 0; u < units.size(); ++u) {
        if (!keep(u))
            continue;
        const Unit& w = units[u];
        if (w.kind == Unit::Rename) {
            if (f.count(w.from)) {
                f[w.file] = f[w.from];
                f.erase(w.from);
            }
            continue;
        }
        QByteArray& b = f[w.file];
        if (w.kind == Unit::Cut) {
            b.truncate(w.size);
            continue;
        }
        if (b.size() < w.at + w.now.size())
            b.resize(w.at + w.now.size(), '\0');
        b.replace(w.at, w.now.size(), w.now);
    }
    return f;
}

// A server that loses power keeps every write of the epochs before its last sync and any subset
// of the writes after it: no such state holds an index file that nobody can open or that
// agrees with nothing, unmarked.
TEST_P(ReplacedIndex, NoOrderOfTheWritesAPowerCutKeepsIsSilentlyWrong)
{
    const Files start = filesOf(dir);
    const qsizetype block = fixture.format == IndexFormat::NTX ? 1024 : 512;
    std::vector<Unit> units;
    recordUnits(
        dir, block, way(),
        [&] {
            Error err;
            EXPECT_TRUE(kRuns[0].run(fixture, err)) << err.message;
        },
        units);
    const Files after = filesOf(dir);
    ASSERT_FALSE(units.empty());
    EXPECT_EQ(cut(start, units, [](size_t) { return true; }), after);
    int states = 0, marked = 0;
    for (int e = 0; e <= units.back().epoch; ++e) {
        // Of the writes of this epoch, those of a file built beside its old one count only once
        // it has its name, after its sync: they are taken whole.
        std::vector<size_t> open;
        for (size_t u = 0; u < units.size(); ++u)
            if (units[u].epoch == e && !units[u].file.startsWith(QLatin1String("~RX_")))
                open.push_back(u);
        ASSERT_LE(open.size(), 12u);
        for (uint32_t mask = 0; mask < (1u << open.size()); ++mask) {
            SCOPED_TRACE("epoch " + std::to_string(e) + ", subset " + std::to_string(mask));
            setFiles(dir, cut(start, units, [&](size_t u) {
                         if (units[u].epoch != e || !std::count(open.begin(), open.end(), u))
                             return units[u].epoch <= e;
                         const size_t k =
                             size_t(std::find(open.begin(), open.end(), u) - open.begin());
                         return (mask >> k & 1) != 0;
                     }));
            marked += expectNoneSilentlyWrong(fixture) > 0 ? 1 : 0;
            ++states;
        }
    }
    std::printf("[ %s %s ] power-cut states %d, left marked %d\n", std::get<0>(GetParam()).label,
                way().label, states, marked);
}

// The other engine (../shared/xbase-peer) writes into what a rebuild killed at any step of its
// first file left: its writer appends and saves, its check walks every index and finds each
// record once (a marked file still holds a whole tree, the old or the new one, which it walks as
// it is), and this engine, after the start's rebuild of what is marked, finds every record too.
TEST_P(ReplacedIndex, TheOtherEngineWritesIntoWhatAKilledRebuildLeft)
{
    const std::string& peer = peer_engine::kPeerDir;
    if (!QFile::exists(QString::fromStdString(peer + "/hload")))
        GTEST_SKIP() << "no independent xBase engine at " << peer;
    const bool ntx = fixture.format == IndexFormat::NTX;
    const QString driver = ntx ? "DBFNTX" : "DBFCDX";
    const QString ext = ntx ? ".ntx" : ".cdx";
    for (const auto& f : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(dir.file(f));
    int code = 0;
    runCapture(QString::fromStdString(peer + "/hmk"), {dir.path(), driver}, code);
    ASSERT_EQ(code, 0);
    runCapture(QString::fromStdString(peer + "/hload"), {dir.path(), driver, "1", "30"}, code);
    ASSERT_EQ(code, 0);
    Fixture f;
    f.path = dir.str() + "/load.dbf";
    f.format = fixture.format;
    for (const char* n : {"lw", "ln", "li"})
        f.indexes.push_back((dir.path() + "/" + n + ext).toStdString());
    const Files start = filesOf(dir);
    // The steps of the first file's rebuild and the first step after them.
    const int steps = way().inPlace ? 13 : 5;
    for (int n = 1; n <= steps; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        setFiles(dir, start);
        Error err;
        ASSERT_EQ(killedAt(n, way(), [&] { return kRuns[0].run(f, err); }), -1);
        const QByteArray wrote = runCapture(QString::fromStdString(peer + "/hload"),
                                            {dir.path(), driver, "2", "3"}, code);
        EXPECT_EQ(code, 0) << wrote.toStdString();
        EXPECT_TRUE(wrote.contains("fails          0")) << wrote.toStdString();
        const QByteArray checked = runCapture(QString::fromStdString(peer + "/check"),
                                              {dir.path(), "load", driver, "lw", "ln", "li"}, code);
        EXPECT_EQ(code, 0) << checked.toStdString();
        rebuildInterrupted(f.path, f.indexes);
        Table t;
        ASSERT_TRUE(openWithIndexes(t, f, ShareMode::Exclusive, err)) << err.message;
        EXPECT_EQ(t.recordCount(), 33u);
        EXPECT_TRUE(t.check(err)) << err.message;
    }
}

std::string tupleName(const ::testing::TestParamInfo<std::tuple<DriverCase, Way>>& info)
{
    return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
}

INSTANTIATE_TEST_SUITE_P(DriversAndWays, ReplacedIndex,
                         ::testing::Combine(::testing::ValuesIn(kDriverCases),
                                            ::testing::ValuesIn(kWays)),
                         tupleName);

} // namespace
