// An index file that lags behind its table (records appended by a program that does not keep
// it, one or many; an older copy of it put back, also while a workstation has the table open) is
// told from a current one: a seek and a move to an order's first record fail with IndexBehind and
// name the file, through whichever order of the open they go, in both formats and share modes,
// also under the file lock of a shared open (a run that appends and seeks under it).
// The other xBase engine writing through the same index files, held between its record and its
// keys or writing at full pace beside the seeks, causes no refusal.
#include "other_programs_writer.h"
#include "peer_engine.h"
#include "table_test_util.h"

#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <functional>
#include <thread>

using namespace xbase;
using namespace table_test;
using namespace peer_engine;

namespace
{

struct LagCase {
    DriverCase driver;
    ShareMode mode;
    bool fileLock = false; // the shared open holds the table's file lock
};

std::string label(const ::testing::TestParamInfo<LagCase>& p)
{
    return std::string(p.param.driver.label) +
           (p.param.mode == ShareMode::Shared ? "_Shared" : "_Exclusive") +
           (p.param.fileLock ? "_FileLock" : "");
}

class IndexLag : public ::testing::TestWithParam<LagCase>
{
  protected:
    void SetUp() override { make(); }
    // The table with its two index files, current, and a copy of BYNAME as it is now.
    void make()
    {
        makeIndexedSample(dir, GetParam().driver, "LAG.DBF", 3, path, indexes);
        old = dir.file("BYNAME.OLD");
        QFile::remove(old);
        ASSERT_TRUE(QFile::copy(QString::fromStdString(indexes[0]), old));
    }
    // Appends `n` records through a shared open with the index files (`withIndexes`) or without.
    void append(int n, bool withIndexes)
    {
        Table t;
        Error err;
        ASSERT_TRUE(withIndexes ? openSharedWithIndexes(t, path, indexes, err)
                                : t.open(path, ShareMode::Shared, false, err))
            << err.message;
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(t.appendRecord(
                            [&](Error& e) {
                                return t.putString("NAME", "Neu " + std::to_string(i), e) &&
                                       t.putString("ORT", "Ort " + std::to_string(i), e);
                            },
                            err) &&
                        t.unlockAll(&err))
                << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
    // Opens the table with its index files as the case says (its file lock taken).
    bool openAsCase(Table& t, Error& err)
    {
        return openWithIndexes(t, path, GetParam().mode, indexes, err) &&
               (!GetParam().fileLock || t.lockFile(err));
    }
    // The older copy of BYNAME written back into the file (its name and identity kept).
    void putBack() { setFileBytes(QString::fromStdString(indexes[0]), fileBytes(old)); }
    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
    QString old;
};

TEST_P(IndexLag, ASeekThroughAnOpenWithAFileBehindItsTableFailsAndNamesTheFile)
{
    const struct {
        const char* what;
        std::function<void()> make;
    } lags[] = {
        {"one record appended without the index files", [this] { append(1, false); }},
        {"many records appended without the index files", [this] { append(40, false); }},
        {"an older copy of BYNAME put back (BYORT current)",
         [this] {
             append(3, true);
             putBack();
         }},
    };
    for (const auto& l : lags) {
        SCOPED_TRACE(l.what);
        make();
        l.make();
        Table t;
        Error err;
        ASSERT_TRUE(openAsCase(t, err)) << err.message;
        // Through either order: the open writes through both.
        for (int order : {1, 2}) {
            SCOPED_TRACE(order);
            ASSERT_TRUE(t.setOrder(order, &err)) << err.message;
            err.clear();
            EXPECT_FALSE(t.seek(order == 1 ? "Müller" : "Köln", false, &err));
            EXPECT_EQ(err.code, ErrorCode::IndexBehind) << err.message;
            EXPECT_NE(err.message.find(indexes[0]), std::string::npos) << err.message;
            EXPECT_EQ(t.indexBehind(), indexes[0]);
            EXPECT_TRUE(t.eof());
            err.clear();
            EXPECT_FALSE(t.goTop(&err));
            EXPECT_EQ(err.code, ErrorCode::IndexBehind) << err.message;
        }
        ASSERT_TRUE(t.close(&err)) << err.message;
        // Built anew, the files keep up again.
        ASSERT_TRUE(openWithIndexes(t, path, ShareMode::Exclusive, indexes, err)) << err.message;
        ASSERT_TRUE(t.reindex(err)) << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
        ASSERT_TRUE(openWithIndexes(t, path, GetParam().mode, indexes, err)) << err.message;
        ASSERT_TRUE(t.setOrder(1, &err));
        EXPECT_TRUE(t.seek("Müller", false, &err)) << err.message;
        EXPECT_TRUE(t.indexBehind().empty());
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
}

// A workstation that found the files current keeps no stale answer: an older copy written back
// into the file while it has the table open (the record count unchanged since its last seek) is
// told at its next seek.
TEST_P(IndexLag, AnOlderCopyPutBackWhileTheTableIsOpenIsToldAtTheNextSeek)
{
    if (GetParam().mode == ShareMode::Exclusive || GetParam().fileLock)
        GTEST_SKIP() << "nobody else writes a table held alone";
    append(2, true);
    Table t;
    Error err;
    ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err) && t.setOrder(1, &err)) << err.message;
    EXPECT_TRUE(t.seek("Neu 1", false, &err)) << err.message;
    putBack();
    err.clear();
    EXPECT_FALSE(t.seek("Müller", false, &err));
    EXPECT_EQ(err.code, ErrorCode::IndexBehind) << err.message;
    EXPECT_EQ(t.indexBehind(), indexes[0]);
    ASSERT_TRUE(t.close(&err)) << err.message;
}

// Current files are no lag: every seek of the same open after this workstation's own appends
// and another workstation's goes through (records marked as deleted keep their keys).
TEST_P(IndexLag, CurrentFilesPassAfterAppendsOfAnyWorkstation)
{
    Table t;
    Error err;
    ASSERT_TRUE(openAsCase(t, err) && t.setOrder(1, &err)) << err.message;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(
            t.appendRecord([&](Error& e) { return t.putString("NAME", "Eigen", e); }, err) &&
            t.deleteRecord(err) && (GetParam().fileLock || t.unlockAll(&err)))
            << err.message;
        EXPECT_TRUE(t.seek("Müller", false, &err)) << err.message;
        EXPECT_TRUE(t.seek("Eigen", false, &err)) << err.message;
    }
    ASSERT_TRUE(t.close(&err)) << err.message;
    if (GetParam().mode == ShareMode::Shared) {
        ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err) && t.setOrder(2, &err))
            << err.message;
        EXPECT_TRUE(t.seek("Köln", false, &err)) << err.message;
        append(3, true);
        EXPECT_TRUE(t.seek("Ort 2", false, &err)) << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
}

// Another workstation changes the last record just after the check looked at its lock: the
// record the check reads holds the new name, whose key that writer brings only after it (under
// the index file's lock, which the seek holds meanwhile). The writer holds the record locked
// from before its change until its keys are in, so the record is passed over: no refusal.
TEST_P(IndexLag, AChangeBetweenTheLookAtTheLockAndTheReadIsNoLag)
{
    if (GetParam().mode != ShareMode::Shared || GetParam().fileLock)
        GTEST_SKIP() << "only a shared open without the file lock has other writers beside it";
    Table t;
    Error err;
    ASSERT_TRUE(openAsCase(t, err) && t.setOrder(1, &err)) << err.message;
    const uint32_t last = t.recordCount();
    OtherProgramsWriter other(path, t.lockScheme(), last);
    bool changed = false;
    {
        ScopedFaultHook hook([&](std::string_view step) {
            if (step != "record.read" || changed)
                return false;
            // The other program: the record's lock, then its new name (NAME is the first field),
            // its keys still to come.
            changed = true;
            const QByteArray bytes = fileBytes(QString::fromStdString(path));
            const int headerLength = uchar(bytes[8]) | uchar(bytes[9]) << 8;
            const int recordLength = uchar(bytes[10]) | uchar(bytes[11]) << 8;
            QByteArray neu = bytes;
            neu.replace(headerLength + int(last - 1) * recordLength + 1, 7, "Zaenker");
            EXPECT_TRUE(other.lock());
            setFileBytes(QString::fromStdString(path), neu);
            return false;
        });
        EXPECT_TRUE(t.seek("Müller", false, &err)) << err.message;
        EXPECT_TRUE(t.indexBehind().empty()) << t.indexBehind();
    }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(other.unlock());
    t.closeUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Drivers, IndexLag,
                         ::testing::Values(LagCase{kDriverCases[0], ShareMode::Shared},
                                           LagCase{kDriverCases[0], ShareMode::Exclusive},
                                           LagCase{kDriverCases[0], ShareMode::Shared, true},
                                           LagCase{kDriverCases[1], ShareMode::Shared},
                                           LagCase{kDriverCases[1], ShareMode::Exclusive},
                                           LagCase{kDriverCases[1], ShareMode::Shared, true}),
                         label);

// The other engine's table, written through its three index files by that engine's writers
// beside this engine's seeks.
class IndexLagBesideThePeer : public ::testing::TestWithParam<Format>
{
  protected:
    void SetUp() override
    {
        if (!QFile::exists(QString::fromStdString(kPeerDir + "/hload")))
            GTEST_SKIP() << "no independent xBase engine at " << kPeerDir;
        ASSERT_TRUE(makePeerTable(dir, GetParam()));
        folder = dir.str();
        path = folder + "/LOAD.DBF";
        for (const char* n : kIndexNames)
            indexes.push_back(folder + "/" + n + GetParam().indexExt);
        std::string report;
        ASSERT_EQ(peerAppend(folder, GetParam().driver, 30, report), 0) << report;
    }
    // Seeks through each order of a fresh shared open; the refusals' texts.
    std::vector<std::string> seekEach()
    {
        std::vector<std::string> refused;
        Table t;
        Error err;
        if (!openSharedWithIndexes(t, path, indexes, err))
            return {"open: " + err.message};
        for (int order = 1; order <= 3; ++order) {
            err.clear();
            if (!t.setOrder(order, &err) || (!t.seek("1", false, &err) && err))
                refused.push_back(err.message);
        }
        t.closeUnchanged();
        return refused;
    }
    testsupport::TempDir dir;
    std::string folder, path;
    std::vector<std::string> indexes;
};

// The other engine's writer holds its new record locked from its append until its keys are in:
// held there (strace delays its lock of the first index file), its record without keys is no
// lag; once it ends, its keys are there.
TEST_P(IndexLagBesideThePeer, ItsWriterBetweenItsRecordAndItsKeysIsNoLag)
{
    const Format& format = GetParam();
    const int call = keyLockCall(folder, format.driver);
    if (call == 0)
        GTEST_SKIP() << "strace cannot hold the other engine's writer";
    Crew crew;
    const std::string out = folder + "/held.out";
    const pid_t w = startHeldPeerWriter(crew, folder, format.driver, call, out);
    ASSERT_GT(w, 0) << "the other engine's writer did not append";
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    EXPECT_EQ(seekEach(), std::vector<std::string>{});
    ASSERT_TRUE(crew.waitAll(until + std::chrono::seconds(20)));
    EXPECT_EQ(crew.status(w), 0) << readText(out);
    EXPECT_EQ(seekEach(), std::vector<std::string>{});
}

// Two of the other engine's writers append and rename through the index files while this
// engine seeks through each order again and again: no seek is refused, and both engines' checks
// pass afterwards.
TEST_P(IndexLagBesideThePeer, ItsWritersAtFullPaceCauseNoRefusal)
{
    const Format& format = GetParam();
    Crew crew;
    std::vector<pid_t> writers;
    for (int w = 1; w <= 2; ++w) {
        const pid_t p =
            startPeer(kPeerDir + "/hload", {folder, format.driver, std::to_string(w + 1), "300"},
                      folder + "/hload" + std::to_string(w) + ".out");
        ASSERT_GT(p, 0);
        crew.add(p);
        writers.push_back(p);
    }
    std::vector<std::string> refused;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!crew.waitAll(std::chrono::steady_clock::now()) &&
           std::chrono::steady_clock::now() < until) {
        const std::vector<std::string> r = seekEach();
        refused.insert(refused.end(), r.begin(), r.end());
    }
    ASSERT_TRUE(crew.waitAll(until));
    for (pid_t p : writers)
        EXPECT_EQ(crew.status(p), 0);
    EXPECT_EQ(refused, std::vector<std::string>{});
    std::string report;
    EXPECT_EQ(peerCheck(folder, format.driver, report), 0) << report;
    Table t;
    Error err;
    ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
    EXPECT_TRUE(t.check(err)) << err.message;
    t.closeUnchanged();
}

INSTANTIATE_TEST_SUITE_P(Engines, IndexLagBesideThePeer, ::testing::ValuesIn(kPeerFormats),
                         [](const ::testing::TestParamInfo<Format>& p) {
                             return std::string(p.param.driver);
                         });

} // namespace
