// A run that replaces a table's files, killed at any of its steps: the next open finds every
// record with its own note, every index agreeing with the table, and no file of the run left
// behind. The swap record beside the table is what the next open follows.
#include "peer_engine.h"
#include "swap_power_cut.h"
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
    int steps = 0;
    return runKilledWhen(
        [&](std::string_view step) {
            return (step.starts_with("pack.") || step.starts_with("swap.")) &&
                   step != "pack.memo" && ++steps == n;
        },
        body);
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
        EXPECT_TRUE(t.close());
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

// A pack cut off by a power cut right after any of its steps, the disk keeping the folder's
// names as of any point since their last sync and of every file not synced since its last
// write its new bytes or not: the next open finds every record with its own note, every index
// agreeing, and no file of the run left behind (once the pack said it was done, the packed
// table); never a table emptied because its new bytes were lost while its old copy went.
TEST_P(TableSwap, PackCutByAPowerCutAfterAnyStepLosesNothing)
{
    const auto before = snapshot(dir.path());
    std::set<QString> names;
    for (const auto& [name, bytes] : before)
        names.insert(name);
    swap_power_cut::RecordedRun run;
    {
        Error err;
        const bool packed = run.record(
            dir.str(),
            [](std::string_view step) {
                return (step.starts_with("pack.") || step.starts_with("swap.")) &&
                       step != "pack.memo";
            },
            [&] {
                Table t;
                return openWithIndexes(t, err) && t.pack(err);
            });
        ASSERT_TRUE(packed) << err.message;
    }
    int finished = 0;
    // Once the pack has said it is done, a power cut keeps the packed table.
    const std::string afterEnd = "cut after step " + std::to_string(run.shots.size() - 1) + ",";
    const int states =
        swap_power_cut::forEachPowerCut(run, dir.path(), [&](const std::string& label) {
            SCOPED_TRACE(label);
            const bool packed = expectWhole(names);
            finished += packed ? 1 : 0;
            EXPECT_TRUE(packed || !label.starts_with(afterEnd));
            return !HasFailure();
        });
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
        return openWithIndexes(t, path, mode, indexes, err, options);
    };
    {
        Table t;
        Error err;
        ASSERT_TRUE(openTable(t, ShareMode::Exclusive, err)) << err.message;
        ASSERT_TRUE(appendOwnRecords(t, kOwn, err)) << err.message;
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
            EXPECT_EQ(keptRecords(t), recordsWritten(kOwn, appended ? kPeer : 0))
                << "records lost or doubled";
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

// A whole-file import takes the table's index files aside with the old table under their
// ".BAK" names and brings no new ones: undone, they come back with the old table; finished,
// the table's copy stays for the user and the index file's goes (its keys are of records that
// are gone).
TEST(FileSwap, AnImportsOldIndexFilesComeBackWithTheOldTableOrGo)
{
    testsupport::TempDir dir;
    const QByteArray oldTable = tableBytes(dir, 1), newTable = tableBytes(dir, 2);
    const QByteArray index(1024, 'i');
    const std::string table = dir.file("T.DBF").toStdString();
    const std::vector<SwapPair> pairs = {
        {table, dir.file("T_IMP1.DBF").toStdString(), dir.file("T.DBF.BAK").toStdString(), true},
        {dir.file("IX.CDX").toStdString(), dir.file("IX_IMP1.CDX").toStdString(),
         dir.file("IX.CDX.BAK").toStdString(), true}};
    struct Case {
        const char* label;
        std::map<QString, QByteArray> files; // before
        std::map<QString, QByteArray> after; // every file then
    };
    const Case cases[] = {
        {"the table aside",
         {{"T.DBF.BAK", oldTable}, {"T_IMP1.DBF", newTable}, {"IX.CDX.BAK", index}},
         {{"T.DBF", oldTable}, {"IX.CDX", index}}},
        {"the new table in place",
         {{"T.DBF.BAK", oldTable}, {"T.DBF", newTable}, {"IX.CDX.BAK", index}},
         {{"T.DBF", newTable}, {"T.DBF.BAK", oldTable}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        {
            SwapRecord rec;
            Error err;
            ASSERT_TRUE(rec.create(table, err, SwapSubject::TableFiles, {"IX.CDX"})) << err.message;
            ASSERT_TRUE(rec.write(SwapRecord::Stage::Swapping, pairs, err)) << err.message;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            for (const auto& [name, bytes] : c.files)
                setFileBytes(dir.file(name), bytes);
        }
        const SwapRecovery r = recoverSwap(table, SwapSubject::TableFiles, {"IX.CDX"});
        EXPECT_NE(r.kind, SwapRecovery::Kind::Failed) << r.message;
        std::map<QString, QByteArray> after;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
            after[name] = fileBytes(dir.file(name));
        EXPECT_EQ(after, c.after);
        for (const auto& [name, bytes] : after)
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
