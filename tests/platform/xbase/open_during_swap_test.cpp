// An open, a create and the recovery of a swap record that meet another workstation's run while
// it replaces a table's files: its record held, the table's name away until the new table comes.
// The table is being replaced, never missing; the run's own record is never called damaged; a
// create never empties a file that stands and makes nothing under the running swap.
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/file_swap.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace xbase;
using namespace table_test;

namespace
{

// Another workstation's pack of `path` at its swap: the record held, the old table under its
// second name, the new one (a copy) under the run's working name. end() puts the new table in.
class RunningSwap
{
  public:
    explicit RunningSwap(const std::string& path) : path_(path)
    {
        const std::filesystem::path p(path);
        const std::string tag = "~PK" + std::to_string(::getpid()) + "_5_";
        temp_ = (p.parent_path() / (tag + p.filename().string())).string();
        backup_ = temp_ + ".BAK";
        Error err;
        ok_ = record_.create(path, err) &&
              record_.write(SwapRecord::Stage::Building, {{path, temp_, backup_}}, err);
        std::filesystem::copy_file(path, temp_);
        ok_ = ok_ && record_.write(SwapRecord::Stage::Swapping, {{path, temp_, backup_}}, err) &&
              ::rename(path.c_str(), backup_.c_str()) == 0;
        why_ = err.message;
    }
    bool ok() const { return ok_; }
    const std::string& why() const { return why_; }
    void end()
    {
        if (ended_)
            return;
        ended_ = true;
        Error err;
        ::rename(temp_.c_str(), path_.c_str());
        (void)record_.write(SwapRecord::Stage::Done, {{path_, temp_, backup_}}, err);
        ::unlink(backup_.c_str());
        record_.remove();
    }
    ~RunningSwap() { end(); }

  private:
    std::string path_, temp_, backup_;
    SwapRecord record_;
    bool ok_ = false, ended_ = false;
    std::string why_;
};

} // namespace

// An open while the run has the name away: it waits for the run and opens the new table, or
// (the wait ended first) says that the table is being replaced, never that it is not there.
TEST(OpenDuringSwap, TheNameAwayUnderARunIsBeingReplacedNeverMissing)
{
    for (const bool runEnds : {true, false}) {
        SCOPED_TRACE(runEnds ? "the run ends while the open waits" : "the wait ends first");
        testsupport::TempDir dir;
        std::string path;
        std::vector<std::string> indexes;
        ASSERT_NO_FATAL_FAILURE(makeIndexedSample(dir, kDriverCases[0], "T.DBF", 1, path, indexes));
        RunningSwap run(path);
        ASSERT_TRUE(run.ok()) << run.why();
        ScopedFaultHook hook([&](std::string_view step) {
            if (stepKind(step) != "swap.wait")
                return false;
            if (runEnds)
                run.end();
            return !runEnds;
        });
        Table t;
        Error err;
        const bool opened = t.open(path, ShareMode::Shared, false, err);
        EXPECT_EQ(opened, runEnds) << err.message;
        EXPECT_EQ(err.message.find("nicht vorhanden"), std::string::npos) << err.message;
        if (!runEnds) {
            EXPECT_EQ(err.code, ErrorCode::AccessDenied);
            EXPECT_NE(err.message.find("ersetzt"), std::string::npos) << err.message;
        }
        EXPECT_TRUE(t.close(&err)) << err.message;
    }
}

// A run that ends between another open's look at its record and that open's lock on it takes the
// record's name with it: the open finds nothing to follow and calls nothing damaged.
TEST(OpenDuringSwap, ARecordGoneBetweenItsOpenAndItsLockIsNoDamage)
{
    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
    ASSERT_NO_FATAL_FAILURE(makeIndexedSample(dir, kDriverCases[0], "T.DBF", 1, path, indexes));
    RunningSwap run(path);
    ASSERT_TRUE(run.ok()) << run.why();
    bool met = false;
    ScopedFaultHook hook([&](std::string_view step) {
        if (stepKind(step) == "swap.lock" && !met) {
            met = true;
            run.end();
        }
        return false;
    });
    Table t;
    Error err;
    EXPECT_TRUE(t.open(path, ShareMode::Shared, false, err)) << err.message;
    EXPECT_TRUE(met) << "the open never came between the record's open and its lock";
    EXPECT_EQ(err.message.find("beschädigt"), std::string::npos) << err.message;
    EXPECT_TRUE(t.close(&err)) << err.message;
}

// A create while a run has the name away makes nothing there (refused as being replaced); a create
// after the run's new table came back leaves it and its memo file as they are (refused, named);
// only a create asked to replace empties a table that stands.
TEST(OpenDuringSwap, ACreateNeverEmptiesAFileThatStands)
{
    for (const DriverCase& c : kDriverCases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        std::string path;
        std::vector<std::string> indexes;
        ASSERT_NO_FATAL_FAILURE(makeIndexedSample(dir, c, "T.DBF", 1, path, indexes));
        const std::vector<FieldInfo> fields{{"NAME", 'C', 20, 0}, {"NOTIZ", 'M', 10, 0}};
        const std::string memo = std::filesystem::path(path).replace_extension(
            c.table == TableFormat::FoxPro2 ? ".FPT" : ".DBT");
        const QByteArray table = fileBytes(QString::fromStdString(path));
        const QByteArray notes = fileBytes(QString::fromStdString(memo));
        Error err;
        {
            RunningSwap run(path);
            ASSERT_TRUE(run.ok()) << run.why();
            EXPECT_FALSE(Table::create(path, fields, c.table, CodePage::Oem850, err));
            EXPECT_NE(err.message.find("ersetzt"), std::string::npos) << err.message;
            EXPECT_FALSE(std::filesystem::exists(path)) << "a table was made under the swap";
        }
        EXPECT_FALSE(Table::create(path, fields, c.table, CodePage::Oem850, err));
        EXPECT_EQ(err.code, ErrorCode::Exists) << err.message;
        EXPECT_EQ(fileBytes(QString::fromStdString(path)), table);
        EXPECT_EQ(fileBytes(QString::fromStdString(memo)), notes);
        // A memo file that stands without its table is not emptied either, nor a table made.
        const std::string lone = dir.file("L.DBF").toStdString();
        const std::string loneMemo =
            std::filesystem::path(lone).replace_extension(std::filesystem::path(memo).extension());
        std::filesystem::copy_file(memo, loneMemo);
        EXPECT_FALSE(Table::create(lone, fields, c.table, CodePage::Oem850, err));
        EXPECT_NE(err.message.find(loneMemo), std::string::npos) << err.message;
        EXPECT_FALSE(std::filesystem::exists(lone));
        EXPECT_EQ(fileBytes(QString::fromStdString(loneMemo)), notes);
        // Asked for, a table that stands is made anew.
        EXPECT_TRUE(
            Table::create(path, fields, c.table, CodePage::Oem850, err, Table::CreateMode::Replace))
            << err.message;
        Table t;
        ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err)) << err.message;
        EXPECT_EQ(t.recordCount(), 0u);
        EXPECT_TRUE(t.close(&err));
        EXPECT_FALSE(std::filesystem::exists(SwapRecord::pathFor(path))) << "the hold stayed";
    }
}
