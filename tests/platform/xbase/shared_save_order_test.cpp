// The order in which a shared save and its roll-back reach the disk. A save that fails at any of
// its writes takes itself back without leaving a silently wrong index: whether the roll-back
// runs through, is killed at any of its own writes or fails too (a disk that stays broken), every
// index file that may show the change carries its mark until the record's fate is final, so that
// the next writer puts it right from its journal or the start rebuilds it. The record is always
// its former or its new image, never lost, and the same open's next save never goes through over
// a file left wrong. A power cut keeps whatever the syncs of a save or a roll-back forced onto
// the disk and any subset of the rest: no index is left silently wrong, and a save that synced
// its record keeps it. Run for single index files of both formats and for a compound CDX with
// three tags beside two NTX files, for an edit that changes every key and for an append.
#include "power_cut.h"
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace xbase;
using namespace table_test;

namespace
{

// The index files a table keeps: three single files of one format, or a compound CDX of three
// tags (another writer's layout) beside two NTX files.
struct FileSet {
    const char* label;
    DriverCase driver;
    bool compound;
    // The save whose roll-back is killed (an append, else an edit), with the first `killedFiles`
    // index files attached: between them the sets cover both formats, single and compound
    // files, edits and appends, and the sweep stays short.
    bool killedAppend;
    size_t killedFiles;
};

const FileSet kFileSets[] = {
    {"three CDX files", kDriverCases[0], false, false, 2},
    {"three NTX files", kDriverCases[1], false, true, 2},
    {"a compound CDX of three tags and two NTX files", kDriverCases[0], true, false, 3},
};

// The fields a save sets, by name, with their values as text.
using Image = std::vector<std::pair<const char*, std::string>>;

// A table with its index files in a folder, and the two saves of the sweep: an edit of record 1
// that changes the key of every index, and an append.
struct SaveTable {
    std::string path;
    std::vector<std::string> indexes;
    Image former; // record 1 before the edit
    Image edited; // record 1 after it
    Image added;  // the appended record
    uint32_t count = 0;
};

void makeCompound(const testsupport::TempDir& dir, SaveTable& s)
{
    s.path = dir.str() + "/FREMD.DBF";
    const std::string cdx = dir.str() + "/FREMD.CDX", ntx = dir.str() + "/FREMD.NTX";
    const std::vector<FieldInfo> fields = {
        {"NAME", 'C', 20, 0}, {"BETRAG", 'N', 10, 2}, {"DATUM", 'D', 8, 0}};
    const char* const stems[] = {"Abel", "Bauer", "Kuhn", "Meier", "Zöllner", "Ärmel"};
    Error err;
    ASSERT_TRUE(Table::create(s.path, fields, TableFormat::FoxPro2, CodePage::Ansi1252, err))
        << err.message;
    Table t;
    ASSERT_TRUE(t.open(s.path, ShareMode::Exclusive, false, err)) << err.message;
    std::ofstream csv(dir.str() + "/recs.csv");
    for (int i = 0; i < 30; ++i) {
        const std::string name = std::string(stems[i % 6]) + " " + std::to_string(i);
        const double amount = i % 4 == 3 ? -(i * 1.25) : i * 2.5 + 1;
        const int day = 1 + i % 28;
        char date[9];
        std::snprintf(date, sizeof date, "1990%02d%02d", 1 + i % 12, day);
        ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", name, err) &&
                    t.putDouble("BETRAG", amount, err) && t.putDate("DATUM", date, err))
            << err.message;
        csv << name << ';' << amount << ';' << julianFromYmd(1990, 1 + i % 12, day) << '\n';
    }
    csv.close();
    QString out;
    ASSERT_EQ(testsupport::runProgram(
                  testsupport::systemPython(),
                  {QStringLiteral(EDK_SOURCE_DIR "/tests/platform/xbase/scripts/foreign_index.py"),
                   dir.file("recs.csv"), QString::fromStdString(cdx), QString::fromStdString(ntx)},
                  &out),
              0)
        << out.toStdString();
    QFile::remove(dir.file("recs.csv"));
    IndexOptions byDay;
    byDay.keyExpr = "DTOS(DATUM)";
    s.indexes = {cdx, ntx, dir.str() + "/BYDAY.NTX"};
    ASSERT_TRUE(t.createIndex(s.indexes[2], IndexFormat::NTX, byDay, {}, err)) << err.message;
    ASSERT_TRUE(t.close(&err)) << err.message;
    s.former = {{"NAME", "Abel 0"}, {"BETRAG", "1.00"}, {"DATUM", "19900101"}};
    s.edited = {{"NAME", "Zander Neu"}, {"BETRAG", "55.50"}, {"DATUM", "19990101"}};
    s.added = {{"NAME", "Bauer Neu"}, {"BETRAG", "12.50"}, {"DATUM", "20010203"}};
}

void makeTable(const testsupport::TempDir& dir, const FileSet& set, SaveTable& s)
{
    if (set.compound) {
        ASSERT_NO_FATAL_FAILURE(makeCompound(dir, s));
    } else {
        ASSERT_NO_FATAL_FAILURE(
            makeIndexedSample(dir, set.driver, "SAVE.DBF", 6, s.path, s.indexes));
        ASSERT_NO_FATAL_FAILURE(addAmountIndex(dir, set.driver, s.path, s.indexes));
        s.former = {{"NAME", "Müller, Jürgen"}, {"ORT", "Köln"}, {"BETRAG", "1234.50"}};
        s.edited = {{"NAME", "Zander, Neu"}, {"ORT", "Neustadt"}, {"BETRAG", "777.25"}};
        s.added = {{"NAME", "Bauer, Neu"}, {"ORT", "Anderswo"}, {"BETRAG", "12.50"}};
    }
    Table t;
    Error err;
    ASSERT_TRUE(t.open(s.path, ShareMode::Shared, true, err)) << err.message;
    s.count = t.recordCount();
}

bool put(Table& t, const Image& image, Error& err)
{
    for (const auto& [field, value] : image) {
        const bool ok = std::string(field) == "BETRAG"  ? t.putDouble(field, std::stod(value), err)
                        : std::string(field) == "DATUM" ? t.putDate(field, value, err)
                                                        : t.putString(field, value, err);
        if (!ok)
            return false;
    }
    return true;
}

bool holds(Table& t, const Image& image)
{
    for (const auto& [field, value] : image)
        if (t.getTrimmed(field) != value)
            return false;
    return true;
}

struct SaveKind {
    const char* label;
    bool append;
};
const SaveKind kSaves[] = {{"an edit of every key", false}, {"an append", true}};

bool runSave(Table& t, const SaveTable& s, bool append, Error& err)
{
    if (append)
        return t.appendRecord([&](Error& e) { return put(t, s.added, e); }, err) &&
               t.unlockAll(&err);
    return t.go(1, &err) && t.lockRecord(err) && put(t, s.edited, err) && t.unlockAll(&err);
}

// What the next workstation finds after a save that failed or was killed: what the start's check
// rebuilds (changeInterrupted), then every index, put right from its journal where one fits,
// agreeing with the records, and the saved record as it was or as the save made it (`saved`: as
// the save made it).
struct Found {
    bool rebuilt = false;
    bool wrong = false; // an index the start trusts disagrees with the table
    bool lost = false;  // the record is neither its former nor its new image
};

Found whatTheNextOneFinds(const SaveTable& s, bool append, bool saved = false)
{
    Found f;
    f.rebuilt = rebuildInterrupted(s.path, s.indexes) > 0;
    Table t;
    Error err;
    EXPECT_TRUE(openSharedWithIndexes(t, s.path, s.indexes, err)) << err.message;
    std::vector<KeyFault> faults;
    if (!t.check(err, &faults)) {
        f.wrong = true;
        ADD_FAILURE() << "silently wrong: " << err.message;
    }
    if (append) {
        const uint32_t n = t.recordCount();
        f.lost =
            !((n == s.count && !saved) || (n == s.count + 1 && t.go(n, &err) && holds(t, s.added)));
    } else {
        f.lost = !(t.go(1, &err) && ((holds(t, s.former) && !saved) || holds(t, s.edited)));
    }
    EXPECT_FALSE(f.lost) << (saved ? "the saved record is not on file"
                                   : "the record is neither as it was nor as saved");
    return f;
}

class FailedSaveRollBack : public ::testing::TestWithParam<FileSet>
{
  protected:
    void TearDown() override { setFaultHook({}); }
};

// How many write steps (isWriteStep) `save` makes when nothing fails. The save runs on `dir`,
// which holds `fixture` before and after.
int writeStepsOf(const testsupport::TempDir& dir, const Files& fixture,
                 const std::function<bool()>& save)
{
    int steps = 0;
    setFiles(dir, fixture);
    setFaultHook([&](std::string_view step) {
        steps += isWriteStep(step) ? 1 : 0;
        return false;
    });
    EXPECT_TRUE(save());
    setFaultHook({});
    setFiles(dir, fixture);
    return steps;
}

// Each write of the save fails once (its journals, marks, pages, their syncs, the record, its sync,
// the clearing of the marks), and the roll-back that follows is killed at each of its steps in
// turn (or runs through): the next workstation never finds an index that the start trusts and
// that disagrees with the table, and the record as it was or as saved.
TEST_P(FailedSaveRollBack, AKillInsideTheRollBackLeavesNothingSilentlyWrong)
{
    const FileSet& set = GetParam();
    const char* const kind = set.killedAppend ? "an append" : "an edit of every key";
    testsupport::TempDir dir;
    SaveTable s;
    ASSERT_NO_FATAL_FAILURE(makeTable(dir, set, s));
    s.indexes.resize(set.killedFiles);
    const Files fixture = filesOf(dir);
    const auto saveOn = [&](Table& t) {
        Error e;
        return openSharedWithIndexes(t, s.path, s.indexes, e) && runSave(t, s, set.killedAppend, e);
    };
    const int writes = writeStepsOf(dir, fixture, [&] {
        Table t;
        return saveOn(t);
    });
    // In the child the table is left open as the save leaves it: a close would save the change
    // again.
    const auto save = [&] { return saveOn(*new Table); };
    int cases = 0, rebuilt = 0, wrong = 0;
    for (int n = 1; n <= writes; ++n) {
        for (int k = 1;; ++k) {
            SCOPED_TRACE("write " + std::to_string(n) + " failed, killed at step " +
                         std::to_string(k) + " after it");
            ASSERT_LT(k, 80) << "the roll-back never ended";
            setFiles(dir, fixture);
            const int rc = saveWithFaults({n, false, k}, save);
            ASSERT_GE(rc, -1) << "the save ended with " << rc;
            ASSERT_LE(rc, 1) << "the save ended with " << rc;
            // A save that reports success despite the failure (a mark that could not be cleared
            // once its record was on the disk) keeps the record.
            const Found f = whatTheNextOneFinds(s, set.killedAppend, rc == 0);
            ++cases;
            rebuilt += f.rebuilt;
            wrong += f.wrong || f.lost;
            if (rc != -1)
                break; // the save ended before the k-th step after its failure
        }
    }
    std::printf("[ %s, %s ] %d failing writes x kill points: %d cases, rebuilt at the start %d, "
                "wrong or lost %d\n",
                set.label, kind, writes, cases, rebuilt, wrong);
    EXPECT_GT(writes, 8);
}

// From each write of the save on every write fails (a disk that stays broken): the save is
// refused, unless its record was on the disk before the failure (the marks left for the next
// writer then), and once the disk works again the same open's next save never goes through over
// an index left wrong; the next workstation finds every index agreeing and the records as they
// were or as saved.
TEST_P(FailedSaveRollBack, AFailureThatPersistsLeavesNothingSilentlyWrong)
{
    for (const SaveKind& kind : kSaves) {
        SCOPED_TRACE(kind.label);
        testsupport::TempDir dir;
        SaveTable s;
        ASSERT_NO_FATAL_FAILURE(makeTable(dir, GetParam(), s));
        const Files fixture = filesOf(dir);
        int cases = 0, rebuilt = 0, rolledForward = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("every write from write " + std::to_string(n) + " on failed");
            ASSERT_LT(n, 80) << "the save never ran out of writes";
            setFiles(dir, fixture);
            bool saved = false, failed = false;
            {
                Table t;
                Error err;
                ASSERT_TRUE(openSharedWithIndexes(t, s.path, s.indexes, err)) << err.message;
                installFaults({n, true, 0}, failed);
                saved = runSave(t, s, kind.append, err);
                setFaultHook({});
                if (!failed) {
                    ASSERT_TRUE(saved) << err.message;
                    break;
                }
                (void)t.unlockAll();
                ++cases;
                // The same open saves a new name of record 2.
                Error next;
                const bool again = t.go(2, &next) && t.lockRecord(next) &&
                                   t.putString("NAME", "Zuletzt", next) && t.unlockAll(&next);
                if (again) {
                    EXPECT_TRUE(t.check(next))
                        << "the same open's next save went through over a wrong index: "
                        << next.message;
                }
                (void)t.close();
            }
            const Found f = whatTheNextOneFinds(s, kind.append, saved);
            rebuilt += f.rebuilt;
            rolledForward += saved;
        }
        std::printf("[ %s, %s ] writes failing from one on: %d cases, saved before the failure %d, "
                    "rebuilt at the start %d\n",
                    GetParam().label, kind.label, cases, rolledForward, rebuilt);
        EXPECT_GT(cases, 5);
    }
}

std::string setName(const ::testing::TestParamInfo<FileSet>& info)
{
    return info.param.compound                           ? "Compound"
           : info.param.driver.index == IndexFormat::NTX ? "Ntx"
                                                         : "Cdx";
}

INSTANTIATE_TEST_SUITE_P(Sets, FailedSaveRollBack, ::testing::ValuesIn(kFileSets), setName);

// A save, and a save whose record cannot be written and which is taken back, cut by a power cut
// anywhere: the index files changed are the first `files` of the set (single files: by name,
// then by place; the compound file alone, two of its tags changed).
struct CutCase {
    const char* label;
    size_t files;
    const char* failing; // the step that fails once (the save is then taken back), or nullptr
};
const CutCase kCuts[] = {
    {"one index file", 1, nullptr},
    {"two index files", 2, nullptr},
    {"two index files, the record failing and taken back", 2, "record.write"},
};

class PowerCutOfASave : public ::testing::TestWithParam<FileSet>
{
  protected:
    void TearDown() override { setFaultHook({}); }
};

TEST_P(PowerCutOfASave, LeavesNothingSilentlyWrongAndKeepsASyncedRecord)
{
    const FileSet& set = GetParam();
    for (const CutCase& c : kCuts) {
        if (set.compound && c.files == 1)
            continue; // the compound file is one file, changed in two tags
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        SaveTable s;
        ASSERT_NO_FATAL_FAILURE(makeTable(dir, set, s));
        // The compound file changes in two tags (amount and day); single files by name (and
        // place).
        std::vector<std::string> attached(s.indexes.begin(),
                                          s.indexes.begin() + (set.compound ? 1 : c.files));
        Image edit = s.edited;
        edit.erase(edit.begin() + (set.compound ? 0 : 2)); // name kept, or amount kept
        if (!set.compound && c.files == 1)
            edit.pop_back();
        WriteLog log;
        {
            Table t;
            Error err;
            ASSERT_TRUE(openSharedWithIndexes(t, s.path, attached, err)) << err.message;
            bool failed = false;
            log.record(
                dir, set.driver.index == IndexFormat::NTX ? 1024 : 512,
                [&] {
                    const bool saved = t.go(1, &err) && t.lockRecord(err) && put(t, edit, err) &&
                                       t.unlockAll(&err);
                    EXPECT_EQ(saved, c.failing == nullptr) << err.message;
                },
                [&](std::string_view step) {
                    return c.failing && step == c.failing && !std::exchange(failed, true);
                });
            ASSERT_TRUE(t.close(&err)) << err.message;
        }
        int states = 0, refused = 0;
        for (const PowerCutState& cut : log.powerCuts()) {
            const Files state = log.cut(cut);
            refused += silentlyWrongNowhere(dir, s.path, attached, state, cut.label) ? 1 : 0;
            ++states;
            Table t; // the records, read without the indexes
            Error err;
            ASSERT_TRUE(t.open(s.path, ShareMode::Shared, true, err)) << err.message;
            ASSERT_TRUE(t.go(1, &err)) << err.message;
            if (!c.failing && log.recordsSynced(cut, 0)) {
                EXPECT_TRUE(holds(t, edit))
                    << cut.label << ": a save that synced its record lost it";
            } else {
                EXPECT_TRUE(holds(t, s.former) || holds(t, edit)) << cut.label;
            }
        }
        std::printf("[ %s, %s ] power cuts %d, left for the rebuild %d\n", set.label, c.label,
                    states, refused);
        EXPECT_GT(states, 20);
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, PowerCutOfASave, ::testing::ValuesIn(kFileSets), setName);

} // namespace
