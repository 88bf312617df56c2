// Records that a writer which died before its count left behind it: no append of this engine
// writes over them and no rebuild of the index files is built around them. One table of writers
// that come after a dead batch (a shared append, a batch under the file lock, an exclusive
// append; on a table with and without index files, in both formats), each step of the set-aside
// failing once; the rebuild held alone; the batch's journals on the disk before its marks.
#include "table_test_util.h"

#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <string>
#include <tuple>
#include <vector>

using namespace xbase;
using namespace table_test;

namespace
{

constexpr int kDead = 3; // records of the batch that died before its count
const std::string kAfter = "Danach, Neu";

// A table of the sample rows in `dir`, with its two index files or none.
void makeTable(const testsupport::TempDir& dir, const DriverCase& driver, bool indexed,
               std::string& path, std::vector<std::string>& indexes)
{
    makeIndexedSample(dir, driver, "BEHIND.DBF", 1, path, indexes);
    if (indexed)
        return;
    for (const auto& i : indexes)
        ASSERT_TRUE(QFile::remove(QString::fromStdString(i)));
    indexes.clear();
}

// A batch of kDead appends under the file lock, killed when it is about to write its count:
// its records and end mark are on the file behind the count, its index files (if any) carry
// their marks beside their journals.
void leaveDeadBatch(const std::string& path, const std::vector<std::string>& indexes)
{
    ASSERT_EQ(runKilledWhen(
                  [](std::string_view step) { return step == "batch.header"; },
                  [&] {
                      Table t;
                      Error err;
                      bool ok = openSharedWithIndexes(t, path, indexes, err) && t.lockFile(err);
                      for (int k = 0; ok && k < kDead; ++k)
                          ok = t.appendRecord(
                              [&](Error& e) {
                                  return t.putString("NAME", "Abgebrochen " + std::to_string(k), e);
                              },
                              err);
                      return ok && t.unlockAll(&err);
                  }),
              -1);
}

struct Layout {
    uint32_t headerLength = 0, recordLength = 0, count = 0;
    qsizetype size = 0;
};

Layout layoutOf(const QByteArray& b)
{
    const auto u = [&](int at, int n) {
        uint32_t v = 0;
        for (int k = n - 1; k >= 0; --k)
            v = v << 8 | uint8_t(b[at + k]);
        return v;
    };
    return {u(8, 2), u(10, 2), u(4, 4), b.size()};
}

// What a reader that counts the records by the file's size finds wrong with the table: records
// the header does not count, or a broken deletion flag.
std::string sizeReaderFindings(const std::string& path)
{
    const QByteArray b = fileBytes(QString::fromStdString(path));
    const Layout l = layoutOf(b);
    const uint64_t bySize = (uint64_t(l.size) - l.headerLength) / l.recordLength;
    if (bySize != l.count)
        return "the header counts " + std::to_string(l.count) + " records, the file's size " +
               std::to_string(bySize);
    for (uint64_t r = 0; r < bySize; ++r) {
        const char flag = b[qsizetype(l.headerLength + r * l.recordLength)];
        if (flag != ' ' && flag != '*')
            return "record " + std::to_string(r + 1) + " begins with the byte " +
                   std::to_string(int(uint8_t(flag)));
    }
    return {};
}

QStringList restFiles(const testsupport::TempDir& dir)
{
    return QDir(dir.path()).entryList({"BEHIND.DBF.REST*"}, QDir::Files);
}

// The table a case works on, in its own folder: the sample rows with their two index files or
// none, and its bytes as a dead writer left them.
template <class Param> class OnTheSampleTable : public ::testing::TestWithParam<Param>
{
  protected:
    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
    QByteArray dead;
    Layout before;

    // The table made, then `leave` (a writer that dies) run on it.
    void leaveBehind(const DriverCase& driver, bool indexed,
                     void (*leave)(const std::string&, const std::vector<std::string>&))
    {
        ASSERT_NO_FATAL_FAILURE(makeTable(dir, driver, indexed, path, indexes));
        ASSERT_NO_FATAL_FAILURE(leave(path, indexes));
        dead = fileBytes(QString::fromStdString(path));
        before = layoutOf(dead);
    }
    // The start's count repair takes the dead writer's records in, its rebuild keys them, and a
    // reader that counts by the file's size finds the table right.
    void expectCountPutRight()
    {
        const TailRepair r = putCountRight(path);
        ASSERT_EQ(r.kind, TailRepair::Kind::Kept) << r.message;
        EXPECT_EQ(r.kept, uint32_t(kDead));
        EXPECT_EQ(rebuildInterrupted(path, indexes), int(indexes.size()));
        expectIndexesAgree(path, indexes);
        EXPECT_EQ(sizeReaderFindings(path), "");
    }
};

enum class Writer { SharedAppend, Batch, ExclusiveAppend };

struct WriterCase {
    const char* label;
    Writer writer;
    const char* failing; // a step of the set-aside that fails once (nullptr: none)
};

const WriterCase kWriters[] = {
    {"shared_append", Writer::SharedAppend, nullptr},
    {"batch", Writer::Batch, nullptr},
    {"exclusive_append", Writer::ExclusiveAppend, nullptr},
    {"shared_append_rest_not_made", Writer::SharedAppend, "count.rest"},
    {"batch_rest_not_synced", Writer::Batch, "count.rest.sync"},
    {"exclusive_append_table_not_cut", Writer::ExclusiveAppend, "count.end"},
};

// The writer's append of one record; whether it went through.
bool writeAfter(Writer w, const std::string& path, const std::vector<std::string>& indexes,
                Error& err)
{
    Table t;
    const auto append = [&] {
        return t.appendRecord([&](Error& e) { return t.putString("NAME", kAfter, e); }, err);
    };
    switch (w) {
    case Writer::SharedAppend:
        return openSharedWithIndexes(t, path, indexes, err) && append() && t.unlockAll(&err) &&
               t.close(&err);
    case Writer::Batch:
        return openSharedWithIndexes(t, path, indexes, err) && t.lockFile(err) && append() &&
               t.unlockAll(&err) && t.close(&err);
    case Writer::ExclusiveAppend:
        return openWithIndexes(t, path, ShareMode::Exclusive, indexes, err) && append() &&
               t.close(&err);
    }
    return false;
}

class BehindTheCount : public OnTheSampleTable<std::tuple<WriterCase, DriverCase, bool>>
{
  protected:
    void TearDown() override { setFaultHook({}); }
};

TEST_P(BehindTheCount, AnAppendNeverWritesOverRecordsADeadWriterLeftBehindTheCount)
{
    const auto& [w, driver, indexed] = GetParam();
    ASSERT_NO_FATAL_FAILURE(leaveBehind(driver, indexed, leaveDeadBatch));
    const uint64_t end = before.headerLength + uint64_t(before.count) * before.recordLength;
    ASSERT_GE(uint64_t(before.size), end + kDead * before.recordLength)
        << "the dead batch left no records behind the count";

    bool failed = false;
    if (w.failing)
        setFaultHook([&](std::string_view step) {
            return stepKind(step) == w.failing && !std::exchange(failed, true);
        });
    Error err;
    const bool written = writeAfter(w.writer, path, indexes, err);
    setFaultHook({});

    if (w.failing) {
        // The records behind the count could not be kept aside: the append is refused and
        // nothing of the table is written over.
        ASSERT_TRUE(failed) << "the step " << w.failing << " was never reached";
        EXPECT_FALSE(written) << "the append went through although " << w.failing << " failed";
        const QByteArray now = fileBytes(QString::fromStdString(path));
        EXPECT_EQ(now.mid(qsizetype(end)), dead.mid(qsizetype(end)))
            << "the records behind the count were written over";
        EXPECT_EQ(layoutOf(now).count, before.count);
        EXPECT_TRUE(restFiles(dir).isEmpty()) << "a copy stays although the table was not cut";
        // The start's count repair still finds them and takes them in.
        const TailRepair r = putCountRight(path);
        EXPECT_EQ(r.kind, TailRepair::Kind::Kept);
        EXPECT_EQ(r.kept, uint32_t(kDead));
        return;
    }
    ASSERT_TRUE(written) << err.message;
    EXPECT_EQ(sizeReaderFindings(path), "");
    // The dead records are kept aside whole, byte for byte, and the new record is the last one.
    const QStringList rest = restFiles(dir);
    ASSERT_EQ(rest.size(), 1) << "the records behind the count were not kept aside";
    EXPECT_EQ(fileBytes(dir.file(rest.front())), dead.mid(qsizetype(end)));
    Table t;
    ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
    ASSERT_EQ(t.recordCount(), before.count + 1);
    ASSERT_TRUE(t.go(t.recordCount(), &err));
    EXPECT_EQ(t.getTrimmed("NAME"), kAfter);
    EXPECT_TRUE(t.check(err)) << err.message;
    ASSERT_TRUE(t.close(&err));
    EXPECT_EQ(putCountRight(path).kind, TailRepair::Kind::Nothing);
}

INSTANTIATE_TEST_SUITE_P(WritersDriversIndexes, BehindTheCount,
                         ::testing::Combine(::testing::ValuesIn(kWriters),
                                            ::testing::ValuesIn(kDriverCases), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).label) + "_" +
                                    std::get<1>(info.param).label +
                                    (std::get<2>(info.param) ? "_indexed" : "_no_index");
                         });

// An exclusive run of kDead appends, killed after its last one: its records stand behind the
// count (an exclusive run writes its count when it ends), and its index files carry marks that no
// journal can put right (a run held alone keeps none).
void leaveDeadExclusiveRun(const std::string& path, const std::vector<std::string>& indexes)
{
    bool last = false;
    ASSERT_EQ(runKilledWhen(
                  [&](std::string_view) { return last; },
                  [&] {
                      Table t;
                      Error err;
                      bool ok = openWithIndexes(t, path, ShareMode::Exclusive, indexes, err);
                      for (int k = 0; ok && k < kDead; ++k) {
                          ok = t.appendRecord(
                              [&](Error& e) {
                                  return t.putString("NAME", "Abgebrochen " + std::to_string(k), e);
                              },
                              err);
                          last = k == kDead - 1;
                          ok = ok && t.goTop(&err);
                      }
                      return ok && t.close(&err);
                  }),
              -1);
}

std::string writerName(Writer w)
{
    switch (w) {
    case Writer::SharedAppend:
        return "shared_append";
    case Writer::Batch:
        return "batch";
    case Writer::ExclusiveAppend:
        return "exclusive_append";
    }
    return {};
}

class AfterAKilledExclusiveRun : public OnTheSampleTable<std::tuple<Writer, DriverCase>>
{
};

// Every writer that comes after the killed exclusive run is refused (its index files take no
// change) and changes nothing: no record behind the count is kept aside or cut, so that the
// start's count repair takes them in, whoever met them first, and its rebuild keys them.
TEST_P(AfterAKilledExclusiveRun, ARefusedWriterChangesNothing)
{
    const auto& [w, driver] = GetParam();
    const std::string label = writerName(w);
    ASSERT_NO_FATAL_FAILURE(leaveBehind(driver, true, leaveDeadExclusiveRun));
    ASSERT_GE(uint64_t(before.size),
              before.headerLength + uint64_t(before.count + kDead) * before.recordLength)
        << "the killed run left no records behind the count";
    for (const auto& i : indexes)
        ASSERT_TRUE(Index::changeInterrupted(i)) << i << " carries no mark of the killed run";

    Error err;
    EXPECT_FALSE(writeAfter(w, path, indexes, err)) << label << " went through";
    EXPECT_EQ(err.code, ErrorCode::CorruptIndex) << err.message;
    EXPECT_EQ(fileBytes(QString::fromStdString(path)), dead) << label << " changed the table";
    EXPECT_TRUE(restFiles(dir).isEmpty()) << label << " kept records aside";

    expectCountPutRight();
}

INSTANTIATE_TEST_SUITE_P(WritersDrivers, AfterAKilledExclusiveRun,
                         ::testing::Combine(::testing::Values(Writer::SharedAppend, Writer::Batch,
                                                              Writer::ExclusiveAppend),
                                            ::testing::ValuesIn(kDriverCases)),
                         [](const auto& info) {
                             return writerName(std::get<0>(info.param)) + "_" +
                                    std::get<1>(info.param).label;
                         });

class RebuildBehindTheCount : public OnTheSampleTable<DriverCase>
{
};

// A power cut kept the dead batch's records and marks and lost its journals and its count: a
// rebuild held alone (the re-index, a build of one file) refuses instead of building around the
// records; after the count repair it takes them in.
TEST_P(RebuildBehindTheCount, IsRefusedUntilTheCountIsPutRight)
{
    ASSERT_NO_FATAL_FAILURE(leaveBehind(GetParam(), true, leaveDeadBatch));
    // The journals are other files: the table's bytes stay as the dead batch left them.
    for (const auto& i : indexes)
        QFile::remove(QString::fromStdString(i) + ".JNL");
    {
        Table t;
        Error err;
        ASSERT_TRUE(openWithIndexes(t, path, ShareMode::Exclusive, indexes, err)) << err.message;
        EXPECT_FALSE(t.reindex(err)) << "the re-index built around the records behind the count";
        EXPECT_NE(err.message.find("Hinter dem letzten gezählten Satz"), std::string::npos)
            << err.message;
        IndexOptions byName;
        byName.keyExpr = "NAME";
        EXPECT_FALSE(t.createIndex(indexes[0], GetParam().index, byName, {}, err))
            << "the build of one file went around the records behind the count";
        EXPECT_FALSE(t.createIndex(dir.file(QString("NEU") + GetParam().ext).toStdString(),
                                   GetParam().index, byName, {}, err))
            << "a new file was built around the records behind the count";
        EXPECT_FALSE(QFileInfo::exists(dir.file(QString("NEU") + GetParam().ext)));
    }
    EXPECT_EQ(fileBytes(QString::fromStdString(path)), dead) << "the table was changed";
    expectCountPutRight();
}

// A shared batch brings each index file's journal to the disk before the mark that relies on
// it: a power cut never keeps a batch's mark (and its records behind the count) without the
// journal that names them.
TEST_P(RebuildBehindTheCount, ABatchSyncsEachJournalBeforeItsMark)
{
    ASSERT_NO_FATAL_FAILURE(makeTable(dir, GetParam(), true, path, indexes));
    std::vector<std::string> steps;
    Table t;
    Error err;
    ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err) && t.lockFile(err)) << err.message;
    setFaultHook([&](std::string_view step) {
        steps.emplace_back(step);
        return false;
    });
    bool ok = true;
    for (int k = 0; ok && k < 2; ++k)
        ok = t.appendRecord([&](Error& e) { return t.putString("NAME", kAfter, e); }, err);
    ok = ok && t.unlockAll(&err);
    setFaultHook({});
    ASSERT_TRUE(ok) << err.message;
    for (const auto& i : indexes) {
        const auto at = [&](const std::string& s) {
            return std::find(steps.begin(), steps.end(), s) - steps.begin();
        };
        const auto journalSynced = at("journal.sync:" + i + ".JNL");
        const auto marked = at("index.sync:" + i);
        EXPECT_LT(journalSynced, long(steps.size())) << "the journal of " << i << " is not synced";
        EXPECT_LT(journalSynced, marked) << "the mark of " << i << " went first";
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, RebuildBehindTheCount, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
