// A run that replaces a table's files, killed at any of its steps: the next open finds every
// record with its own note, every index agreeing with the table, and no file of the run left
// behind. The swap record beside the table is what the next open follows.
#include "peer_engine.h"
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/file_swap.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace xbase;
using namespace table_test;

namespace
{

constexpr int kRecords = 300;

std::string nameOf(int i)
{
    char b[32];
    std::snprintf(b, sizeof b, "Name %04d", i);
    return b;
}
std::string trimmed(std::string s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}
std::string noteOf(const std::string& name)
{
    return "Notiz von " + name + "\r\nzweite Zeile";
}

std::map<QString, QByteArray> snapshot(const QString& folder)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile f(folder + "/" + name);
        if (f.open(QIODevice::ReadOnly))
            files[name] = f.readAll();
    }
    return files;
}

void restore(const QString& folder, const std::map<QString, QByteArray>& files)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder + "/" + name);
    for (const auto& [name, bytes] : files) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
}

// Runs `body` in a child process that is killed (SIGKILL) when the engine reaches its n-th
// step of its own: the steps of the pack and its swap. (The writes of the index builds and of
// each note go to files under temporary names, as the pack's other writes do; one kill per
// record would only repeat them.) Returns -1 when it was killed, else its exit code.
int runKilledAt(int n, const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int steps = 0;
        setFaultHook([&](std::string_view step) {
            if ((step.starts_with("pack.") || step.starts_with("swap.")) && step != "pack.memo" &&
                ++steps == n)
                ::raise(SIGKILL);
            return false;
        });
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
}

class TableSwap : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void SetUp() override
    {
        path = dir.file("PRUEFUNG.DBF").toStdString();
        indexes = {dir.file(QString("BYNAME") + GetParam().ext).toStdString(),
                   dir.file(QString("BYORT") + GetParam().ext).toStdString()};
        Error err;
        ASSERT_TRUE(Table::create(path, sampleFields(), GetParam().table, CodePage::Ansi1252, err));
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
        for (int i = 0; i < kRecords; ++i) {
            const std::string name = nameOf(i);
            ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", name, err) &&
                        t.putString("ORT", "Ort " + std::to_string(i % 7), err) &&
                        t.putString("NOTIZ", noteOf(name), err))
                << err.message;
            if (i % 3 == 1) {
                ASSERT_TRUE(t.deleteRecord(err));
            }
        }
        IndexOptions byName, byOrt;
        byName.keyExpr = "NAME";
        byOrt.keyExpr = "ORT";
        ASSERT_TRUE(t.createIndex(indexes[0], GetParam().index, byName, {}, err));
        ASSERT_TRUE(t.createIndex(indexes[1], GetParam().index, byOrt, {}, err));
    }

    // Opened as its definition opens it: with its index files, which its swap records may name.
    bool openWithIndexes(Table& t, Error& err)
    {
        OpenOptions options;
        for (const auto& i : indexes)
            options.indexFiles.push_back(std::filesystem::path(i).filename().string());
        if (!t.open(path, ShareMode::Exclusive, false, err, options))
            return false;
        for (const auto& i : indexes)
            if (!t.openIndex(i, err))
                return false;
        return true;
    }

    // What the next open finds: every kept record with its own note (the deleted ones too
    // while the pack is undone), indexes that agree, only the table's own files.
    // Returns true when the table stands packed.
    bool expectWhole(const std::set<QString>& files)
    {
        Table t;
        Error err;
        EXPECT_TRUE(openWithIndexes(t, err)) << err.message;
        if (!t.isOpen())
            return false;
        std::set<std::string> kept;
        for (uint32_t r = 1; r <= t.recordCount(); ++r) {
            EXPECT_TRUE(t.go(r, &err)) << err.message;
            const std::string name = trimmed(t.getString("NAME"));
            std::string note;
            EXPECT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), note, err)) << err.message;
            EXPECT_EQ(note, noteOf(name)) << "record " << r;
            if (!t.deleted())
                kept.insert(name);
        }
        std::set<std::string> want;
        for (int i = 0; i < kRecords; ++i)
            if (i % 3 != 1)
                want.insert(nameOf(i));
        EXPECT_EQ(kept, want);
        std::vector<KeyFault> faults;
        EXPECT_TRUE(t.check(err, &faults)) << err.message;
        const bool packed = t.recordCount() == want.size();
        t.close();
        std::set<QString> now;
        for (const auto& [name, bytes] : snapshot(dir.path()))
            now.insert(name);
        EXPECT_EQ(now, files) << "a file of the run was left behind";
        return packed;
    }

    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
};

TEST_P(TableSwap, PackKilledAtAnyStepIsUndoneOrFinishedByTheNextOpen)
{
    const auto before = snapshot(dir.path());
    std::set<QString> names;
    for (const auto& [name, bytes] : before)
        names.insert(name);
    int undone = 0, finished = 0, n = 1;
    for (;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        ASSERT_LT(n, 5000) << "the pack never got through";
        const int rc = runKilledAt(n, [&] {
            Table t;
            Error err;
            return openWithIndexes(t, err) && t.pack(err);
        });
        const bool packed = expectWhole(names);
        (packed ? finished : undone)++;
        restore(dir.path(), before);
        if (rc == 0)
            break;
        ASSERT_EQ(rc, -1) << "the pack failed instead of being killed";
        if (HasFailure())
            break;
    }
    std::printf("[ %s ] kill points: %d, undone: %d, finished: %d\n", GetParam().label, n - 1,
                undone, finished);
    EXPECT_GT(finished, 1); // the kills after the last rename and the run itself
}

// The files of a folder as a step of a run left them: each name with its file (inode) and bytes.
struct FolderShot {
    std::map<std::string, std::pair<ino_t, QByteArray>> names;
};

FolderShot shotOf(const std::string& folder)
{
    FolderShot out;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        struct stat st {
        };
        if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        out.names[e.path().filename().string()] = {
            st.st_ino, fileBytes(QString::fromStdString(e.path().string()))};
    }
    return out;
}

// A pack, with what reached the disk at each of its steps: the folder before each step, and
// which syncs the run made there (a sync makes the file's bytes, or the folder's names, as they
// stand then survive a power cut). The first shot is the folder before the run, all on the disk.
struct RecordedRun {
    std::vector<FolderShot> shots;
    std::vector<std::set<ino_t>> fileSyncs; // per shot: the files synced right after it
    std::vector<bool> folderSync;           // per shot: the folder's names synced right after it
};

// The folder as the disk holds it after a power cut right after shot `k`: the names as they
// stood at shot `names` (at or after the folder's last sync, which keeps them in order), and of
// each file its last bytes or, for those in `lost`, as of its last sync (nothing for a
// file never synced). The run's record is written and synced in one step: it is never lost.
std::map<std::string, std::pair<ino_t, QByteArray>>
diskAfter(const RecordedRun& run, size_t k, size_t names, const std::set<ino_t>& lost)
{
    std::map<std::string, std::pair<ino_t, QByteArray>> out;
    for (const auto& [name, file] : run.shots[names].names) {
        const ino_t ino = file.first;
        // Its bytes as last seen (a file whose names all went keeps them where a name stays).
        QByteArray bytes;
        for (size_t j = 0; j <= k; ++j)
            for (const auto& [n, f] : run.shots[j].names)
                if (f.first == ino)
                    bytes = f.second;
        if (lost.count(ino)) {
            bytes.clear();
            for (size_t j = 0; j <= k; ++j)
                for (const auto& [n, f] : run.shots[j].names)
                    if (f.first == ino && (j == 0 || run.fileSyncs[j].count(ino)))
                        bytes = f.second;
        }
        out[name] = {ino, bytes};
    }
    return out;
}

// Lays the folder down as `files` says: the swap record first (the run's files are younger than
// it), names of one file as links of one another.
void layDown(const QString& folder,
             const std::map<std::string, std::pair<ino_t, QByteArray>>& files)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder + "/" + name);
    std::map<ino_t, std::string> made;
    for (const bool record : {true, false})
        for (const auto& [name, file] : files) {
            if ((name.rfind("~SW_", 0) == 0) != record)
                continue;
            const std::string path = (folder + "/").toStdString() + name;
            if (made.count(file.first)) {
                ASSERT_EQ(::link(made[file.first].c_str(), path.c_str()), 0) << name;
                continue;
            }
            setFileBytes(QString::fromStdString(path), file.second);
            made[file.first] = path;
        }
}

// A pack cut off by a power cut right after any of its steps, the disk keeping the folder's
// names as of any point since their last sync and of every file not synced since its last
// write its new bytes or not: the next open finds every record with its own note, every index
// agreeing, and no file of the run left behind; never a table emptied because its new bytes
// were lost while its old copy went.
TEST_P(TableSwap, PackCutByAPowerCutAfterAnyStepLosesNothing)
{
    const auto before = snapshot(dir.path());
    std::set<QString> names;
    for (const auto& [name, bytes] : before)
        names.insert(name);
    RecordedRun run;
    const std::string folder = dir.str();
    run.shots.push_back(shotOf(folder));
    run.fileSyncs.emplace_back();
    run.folderSync.push_back(true);
    setFaultHook([&](std::string_view step) {
        if (!(step.starts_with("pack.") || step.starts_with("swap.")) || step == "pack.memo")
            return false;
        run.shots.push_back(shotOf(folder));
        run.fileSyncs.emplace_back();
        run.folderSync.push_back(false);
        if (step.starts_with("swap.sync:")) {
            const std::string path(step.substr(10));
            struct stat st {
            };
            if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                run.folderSync.back() = true;
            else if (::stat(path.c_str(), &st) == 0)
                run.fileSyncs.back().insert(st.st_ino);
        }
        return false;
    });
    {
        Table t;
        Error err;
        const bool packed = openWithIndexes(t, err) && t.pack(err);
        setFaultHook({});
        ASSERT_TRUE(packed) << err.message;
    }
    run.shots.push_back(shotOf(folder));
    run.fileSyncs.emplace_back();
    run.folderSync.push_back(false);

    int states = 0, finished = 0;
    size_t lastFolderSync = 0;
    for (size_t k = 0; k < run.shots.size(); ++k) {
        if (run.folderSync[k])
            lastFolderSync = k;
        // Files whose bytes at shot k are not all on the disk.
        std::vector<ino_t> open;
        for (const auto& [name, file] : run.shots[k].names) {
            if (name.rfind("~SW_", 0) == 0)
                continue;
            const auto kept = diskAfter(run, k, k, {file.first});
            if (kept.at(name).second != file.second &&
                std::find(open.begin(), open.end(), file.first) == open.end())
                open.push_back(file.first);
        }
        ASSERT_LE(open.size(), 8u);
        for (size_t j = lastFolderSync; j <= k; ++j)
            for (uint32_t mask = 0; mask < (1u << open.size()); ++mask) {
                std::set<ino_t> lost;
                for (size_t b = 0; b < open.size(); ++b)
                    if (mask >> b & 1)
                        lost.insert(open[b]);
                SCOPED_TRACE("cut after step " + std::to_string(k) + ", names of step " +
                             std::to_string(j) + ", lost files " + std::to_string(mask));
                layDown(dir.path(), diskAfter(run, k, j, lost));
                finished += expectWhole(names) ? 1 : 0;
                ++states;
                if (HasFailure())
                    break;
            }
        if (HasFailure())
            break;
    }
    restore(dir.path(), before);
    std::printf("[ %s ] power-cut states: %d of %zu steps, finished: %d\n", GetParam().label,
                states, run.shots.size(), finished);
    EXPECT_GT(finished, 0);
}

// A pack of a table that both engines open (the other engine's table with its three index
// files), killed at each of its steps; then the other engine, which knows no swap record,
// appends to the table (where it finds one), or nobody does; then this engine opens it. Nothing
// that either engine wrote is lost, every index agrees with the table in both engines' checks,
// and the other engine opens the table again.
class SwapWithPeer : public ::testing::TestWithParam<std::tuple<peer_engine::Format, bool>>
{
};

TEST_P(SwapWithPeer, PackKilledAtAnyStepLosesNothingEitherEngineWrote)
{
    using namespace peer_engine;
    const auto& [format, peerAppends] = GetParam();
    if (!QFile::exists(QString::fromStdString(kPeerDir + "/hload")))
        GTEST_SKIP() << "no independent xBase engine at " << kPeerDir;
    constexpr int kOwn = 30, kPeer = 12;
    testsupport::TempDir dir;
    ASSERT_TRUE(makePeerTable(dir, format, false));
    const std::string folder = dir.str(), path = folder + "/load.dbf";
    std::vector<std::string> indexes;
    OpenOptions options;
    for (const char* n : kIndexNames) {
        const std::string name =
            QString(n).toLower().toStdString() + QString(format.indexExt).toLower().toStdString();
        indexes.push_back(folder + "/" + name);
        options.indexFiles.push_back(name);
    }
    const auto openTable = [&](Table& t, ShareMode mode, Error& err) {
        if (!t.open(path, mode, false, err, options))
            return false;
        for (const auto& i : indexes)
            if (!t.openIndex(i, err))
                return false;
        return true;
    };
    const auto ownName = [](int i) { return "Eigener 8-" + std::to_string(i); };
    {
        Table t;
        Error err;
        ASSERT_TRUE(openTable(t, ShareMode::Exclusive, err)) << err.message;
        for (int i = 0; i < kOwn; ++i) {
            ASSERT_TRUE(t.appendBlank(err) && t.putString("W", "8", err) &&
                        t.putDouble("I", i, err) && t.putString("NAME", ownName(i), err) &&
                        t.putString("NOTIZ", noteOf(ownName(i)), err))
                << err.message;
            if (i % 3 == 1) {
                ASSERT_TRUE(t.deleteRecord(err));
            }
        }
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
    const auto before = snapshot(dir.path());
    int n = 1, refusedPeer = 0;
    for (;; ++n) {
        SCOPED_TRACE("killed at step " + std::to_string(n));
        ASSERT_LT(n, 500) << "the pack never got through";
        const int rc = runKilledAt(n, [&] {
            Table t;
            Error err;
            return openTable(t, ShareMode::Exclusive, err) && t.pack(err);
        });
        ASSERT_TRUE(rc == 0 || rc == -1) << "the pack failed instead of being killed";
        bool appended = false;
        if (peerAppends) {
            const bool tableThere = QFileInfo::exists(QString::fromStdString(path));
            std::string report;
            const int status = peerAppend(folder, format.driver, kPeer, report);
            ASSERT_NE(status, -1) << "the other engine hung";
            appended = status == 0;
            // Refused only while the table's name is away in the swap.
            EXPECT_TRUE(appended || !tableThere) << report;
            refusedPeer += appended ? 0 : 1;
        }
        rebuildInterrupted(path, indexes);
        {
            Table t;
            Error err;
            ASSERT_TRUE(openTable(t, ShareMode::Shared, err)) << err.message;
            std::multiset<std::string> got, want;
            for (uint32_t r = 1; r <= t.recordCount(); ++r) {
                ASSERT_TRUE(t.go(r, &err)) << err.message;
                if (t.deleted())
                    continue;
                const std::string name = trimmed(t.getString("NAME"));
                std::string note;
                EXPECT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), note, err)) << err.message;
                got.insert(name + "|" + note);
            }
            for (int i = 0; i < kOwn; ++i)
                if (i % 3 != 1)
                    want.insert(ownName(i) + "|" + noteOf(ownName(i)));
            for (int i = 0; appended && i < kPeer; ++i)
                want.insert(std::string(i % 7 == 3 ? "Zaenker 1-" : "Pruefling 1-") +
                            std::to_string(i) + "|" +
                            (i % 5 == 0 ? std::string(size_t(i % 700), 'n') : std::string()));
            EXPECT_EQ(got, want) << "records lost or doubled";
            EXPECT_TRUE(t.check(err)) << err.message;
        }
        std::string report;
        EXPECT_EQ(peerCheck(folder, format.driver, report), 0) << report;
        std::set<QString> left;
        for (const auto& [name, bytes] : snapshot(dir.path()))
            if (!before.count(name))
                left.insert(name);
        EXPECT_TRUE(left.empty()) << "a file of the run was left behind: "
                                  << left.begin()->toStdString();
        restore(dir.path(), before);
        if (rc == 0 || HasFailure())
            break;
    }
    std::printf("[ %s%s ] kill points: %d, the other engine refused: %d\n", format.driver,
                peerAppends ? ", the other engine appends after" : "", n - 1, refusedPeer);
}

// The bytes of a table of `records` records (a whole one, as a run writes it).
QByteArray tableBytes(const testsupport::TempDir& dir, int records)
{
    const std::string path = dir.file("MADE.DBF").toStdString();
    Error err;
    EXPECT_TRUE(
        Table::create(path, {{"NAME", 'C', 10, 0}}, TableFormat::DBase3, CodePage::Ansi1252, err));
    {
        Table t;
        EXPECT_TRUE(t.open(path, ShareMode::Exclusive, false, err));
        for (int i = 0; i < records; ++i)
            EXPECT_TRUE(t.appendBlank(err) && t.putString("NAME", std::to_string(i), err));
        EXPECT_TRUE(t.close(&err));
    }
    QByteArray bytes = fileBytes(QString::fromStdString(path));
    QFile::remove(QString::fromStdString(path));
    return bytes;
}

// A swap record of a run that is still going is left alone; one whose run has ended is
// followed: a record cut off in each stage puts back or finishes the files it names. Once the
// table stands as the new one the run is finished (whoever opened it since may have written to
// it), and a second name goes only when the file under the name stands whole.
TEST(FileSwap, RecordIsFollowedByStage)
{
    testsupport::TempDir dir;
    const QByteArray oldTable = tableBytes(dir, 1), newTable = tableBytes(dir, 2);
    const QByteArray memo(512, 'm');
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto read = [&](const QString& name) {
        QFile f(dir.file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const std::string table = dir.file("T.DBF").toStdString();
    const std::vector<SwapPair> pairs = {{table, dir.file("~PK1_0_T.DBF").toStdString(),
                                          dir.file("~PK1_0_T.DBF.BAK").toStdString(), true},
                                         {dir.file("T.FPT").toStdString(),
                                          dir.file("~PK1_0_T.FPT").toStdString(),
                                          dir.file("~PK1_0_T.FPT.BAK").toStdString(), false}};
    struct Case {
        const char* label;
        SwapRecord::Stage stage;
        std::map<QString, QByteArray> files; // before
        SwapRecovery::Kind kind;
        QByteArray table, memo; // after recovery
        std::set<QString> left; // the files then
    };
    const Case cases[] = {
        {"building",
         SwapRecord::Stage::Building,
         {{"T.DBF", oldTable}, {"~PK1_0_T.DBF", newTable}},
         SwapRecovery::Kind::Undone,
         oldTable,
         "<missing>",
         {"T.DBF"}},
        // Killed while the table's name was away: the memo file added goes again.
        {"swapping, the table aside",
         SwapRecord::Stage::Swapping,
         {{"~PK1_0_T.DBF.BAK", oldTable}, {"~PK1_0_T.DBF", newTable}, {"T.FPT", memo}},
         SwapRecovery::Kind::Undone,
         oldTable,
         "<missing>",
         {"T.DBF"}},
        // Killed after the new table took its name, before the record said so.
        {"swapping, the table in place",
         SwapRecord::Stage::Swapping,
         {{"T.DBF", newTable}, {"~PK1_0_T.DBF.BAK", oldTable}, {"T.FPT", memo}},
         SwapRecovery::Kind::Finished,
         newTable,
         memo,
         {"T.DBF", "T.FPT"}},
        {"done",
         SwapRecord::Stage::Done,
         {{"T.DBF", newTable}, {"~PK1_0_T.DBF.BAK", oldTable}, {"T.FPT", memo}},
         SwapRecovery::Kind::Finished,
         newTable,
         memo,
         {"T.DBF", "T.FPT"}},
        // A power cut kept the renames but not the new table's bytes: the old one stays.
        {"done, the new table empty",
         SwapRecord::Stage::Done,
         {{"T.DBF", ""}, {"~PK1_0_T.DBF.BAK", oldTable}, {"T.FPT", memo}},
         SwapRecovery::Kind::Failed,
         "",
         memo,
         {"T.DBF", "~PK1_0_T.DBF.BAK", "T.FPT", "~SW_T.DBF"}},
        {"done, the new table cut short",
         SwapRecord::Stage::Done,
         {{"T.DBF", newTable.left(newTable.size() - 12)},
          {"~PK1_0_T.DBF.BAK", oldTable},
          {"T.FPT", memo}},
         SwapRecovery::Kind::Failed,
         newTable.left(newTable.size() - 12),
         memo,
         {"T.DBF", "~PK1_0_T.DBF.BAK", "T.FPT", "~SW_T.DBF"}},
        {"swapping, the table in place but empty",
         SwapRecord::Stage::Swapping,
         {{"T.DBF", ""}, {"~PK1_0_T.DBF.BAK", oldTable}},
         SwapRecovery::Kind::Failed,
         "",
         "<missing>",
         {"T.DBF", "~PK1_0_T.DBF.BAK", "~SW_T.DBF"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            SwapRecord rec;
            Error err;
            ASSERT_TRUE(rec.create(table, err)) << err.message;
            ASSERT_TRUE(rec.write(c.stage, pairs, err)) << err.message;
            // The run's files are younger than its record.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (const auto& [name, bytes] : c.files)
                write(name, bytes);
            // Its run still holds the record.
            EXPECT_EQ(recoverSwap(table).kind, SwapRecovery::Kind::Busy);
            EXPECT_FALSE(SwapRecord().create(table, err));
        }
        EXPECT_TRUE(swapPending(table));
        const SwapRecovery r = recoverSwap(table);
        EXPECT_EQ(r.kind, c.kind) << r.message;
        EXPECT_EQ(read("T.DBF"), c.table);
        EXPECT_EQ(read("T.FPT"), c.memo);
        std::set<QString> left;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            left.insert(name);
        EXPECT_EQ(left, c.left);
        if (c.kind == SwapRecovery::Kind::Failed) {
            EXPECT_NE(r.message.find("~PK1_0_T.DBF.BAK"), std::string::npos)
                << "the old table's copy is not named: " << r.message;
        }
        for (const QString& name : left)
            QFile::remove(dir.file(name));
    }
}

} // namespace

// Without the other engine the kill sweep of the table's own files above runs.
INSTANTIATE_TEST_SUITE_P(Engines, SwapWithPeer,
                         ::testing::Combine(::testing::ValuesIn(peer_engine::kPeerFormats),
                                            ::testing::Values(true)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).driver) + "PeerAppends";
                         });
INSTANTIATE_TEST_SUITE_P(Drivers, TableSwap, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });
