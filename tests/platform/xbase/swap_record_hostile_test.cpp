// Swap records that no run of this program wrote: names outside the record's folder (relative,
// absolute, ".", "..", through a linked folder), names of links, folders or foreign kinds, an
// unknown stage, and records that are links, pipes, folders or huge files. The next open of the
// table reports the record as damaged and touches nothing, inside the folder or outside it.
#include "platform/xbase/file_swap.h"
#include "platform/xbase/table.h"
#include "support/file_tree.h"
#include "support/other_users.h"
#include "table_test_util.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace xbase;
namespace fs = std::filesystem;

namespace
{

void put(const fs::path& p, const std::string& bytes)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

// Waits until the file system's clock has moved on, so that a file made next is younger than
// one made before.
void pastTheClocksTick()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A data folder with a table and a few files a record might name, and a folder beside it whose
// files no record may reach.
class HostileSwapRecord : public ::testing::Test
{
  protected:
    // Lays the folders out afresh, so that every case meets the same files.
    void layOut()
    {
        for (const auto& e : fs::directory_iterator(root))
            fs::remove_all(e.path());
        fs::create_directories(data);
        fs::create_directories(outside / "tree");
        put(outside / "victim.txt", "private");
        put(outside / "tree" / "a.txt", "a");
        Error err;
        ASSERT_TRUE(Table::create(table, table_test::sampleFields(), TableFormat::FoxPro2,
                                  CodePage::Ansi1252, err))
            << err.message;
        put(data / "EVIL.TXT", "evil");
        put(data / "EVIL.BAK", "evil");
        put(data / "EVIL.DBF", "evil");
        fs::create_directories(data / "sub.BAK");
        put(data / "sub.BAK" / "kept.txt", "kept");
        fs::create_directory_symlink("../outside", data / "link");
        fs::create_symlink("../outside/victim.txt", data / "LINK.BAK");
    }

    // Opens the table shared with the record that `make` puts beside it: the open must fail,
    // name the record as damaged and leave every file as it was (the record included). Prints
    // what the open answered.
    void expectRefused(const char* label, const std::function<void()>& make)
    {
        SCOPED_TRACE(label);
        layOut();
        make();
        const auto before = testsupport::treeOf(root.string());
        Table t;
        Error err;
        EXPECT_FALSE(t.open(table.string(), ShareMode::Shared, false, err));
        EXPECT_NE(err.message.find("ist beschädigt"), std::string::npos) << err.message;
        std::printf("[ %s ] open: %s\n", label,
                    err ? err.message.c_str() : "opened (the record was followed)");
        EXPECT_EQ(testsupport::treeOf(root.string()), before) << "the open changed files";
    }

    testsupport::TempDir dir;
    const fs::path root = dir.str();
    const fs::path data = root / "DATEN";
    const fs::path outside = root / "outside";
    const fs::path table = data / "T.DBF";
    const fs::path record = data / "~SW_T.DBF";
};

TEST_F(HostileSwapRecord, NamesOutsideTheFolderOrOfOtherKindsAreNeverFollowed)
{
    const std::string victim = (outside / "victim.txt").string();
    const std::string treePath = (outside / "tree").string();
    struct Case {
        const char* label;
        std::string text;
    };
    const Case cases[] = {
        {"B, temporary name relative outside", "B\n1\tT.DBF\t../outside/victim.txt\tT.BAK\n"},
        {"B, temporary name absolute", "B\n1\tT.DBF\t" + victim + "\tT.BAK\n"},
        {"B, temporary name .", "B\n1\tT.DBF\t.\tT.BAK\n"},
        {"B, temporary name ..", "B\n1\tT.DBF\t..\tT.BAK\n"},
        {"B, temporary name through a linked folder", "B\n1\tT.DBF\tlink/victim.txt\tT.BAK\n"},
        {"B, temporary name empty", "B\n1\tT.DBF\t\tT.BAK\n"},
        {"B, temporary name of another kind", "B\n1\tT.DBF\tEVIL.TXT\tT.BAK\n"},
        {"B, temporary name is the table", "B\n1\tT.FPT\tT.DBF\tT.BAK\n"},
        {"S, target relative outside", "S\n1\t../outside/victim.txt\tN.DBF\tEVIL.BAK\n"},
        {"S, target absolute", "S\n1\t" + victim + "\tN.DBF\tEVIL.BAK\n"},
        {"S, added target outside", "S\n0\t../outside/victim.txt\tN.DBF\tX.BAK\n"},
        {"S, second name is a link", "S\n1\tT.DBF\tN.DBF\tLINK.BAK\n"},
        {"S, second name ..", "S\n1\tT.DBF\tN.DBF\t..\n"},
        {"S, one name twice", "S\n1\tT.DBF\tN.DBF\tEVIL.BAK\n1\tT.FPT\tN.FPT\tEVIL.BAK\n"},
        {"D, second name relative outside", "D\n1\tT.DBF\tN.DBF\t../outside/tree\n"},
        {"D, second name absolute", "D\n1\tT.DBF\tN.DBF\t" + treePath + "\n"},
        {"D, second name .", "D\n1\tT.DBF\tN.DBF\t.\n"},
        {"D, second name is a folder", "D\n1\tT.DBF\tN.DBF\tsub.BAK\n"},
        {"D, second name names the table", "D\n1\tT.FPT\tN.FPT\tT.DBF\n"},
        {"unknown stage", "X\n1\tT.DBF\tEVIL.DBF\tT.BAK\n"},
        {"line of three columns", "B\n1\tT.DBF\tEVIL.DBF\n"},
        {"line with an unknown mark", "B\n2\tT.DBF\tEVIL.DBF\tT.BAK\n"},
    };
    for (const Case& c : cases)
        expectRefused(c.label, [&] { put(record, c.text); });
}

// A record beside the table T names only T's files and their working and second names: a record
// that reaches another table's data, memo or index file (an index file that T's definition does
// not open), another run's record or working file, or makes a live file of T a working name, is
// damaged, and the open of T touches nothing. Each of these records was followed before: another
// table removed or replaced by a planted file, its memo file removed, T's own memo file removed,
// another table's index file replaced by a copy of a third one, another table's record removed.
TEST_F(HostileSwapRecord, ARecordBesideOneTableNeverReachesAnotherTablesFiles)
{
    const auto others = [&] {
        Error err;
        for (const char* t : {"ZUGANG.DBF", "PRUEFUNG.DBF"})
            ASSERT_TRUE(Table::create((data / t).string(), table_test::sampleFields(),
                                      TableFormat::FoxPro2, CodePage::Ansi1252, err))
                << err.message;
        put(data / "PRUEFUNG.CDX", "index");
        put(data / "INNR.CDX", "index of PRUEFUNG");
        put(data / "~PK1_0_T.DBF.BAK", "copy of INAVNR.CDX");
        put(data / "~SW_ZUGANG.DBF", "B\n");
        put(data / "ZUGANG.FPT.NEU", "new memo file of ZUGANG");
        put(data / "PRUEFUNG.DBF.BAK", "copy");
        put(data / "~PLANT.BAK", "planted");
        ASSERT_TRUE(fs::exists(data / "PRUEFUNG.FPT") && fs::exists(data / "T.FPT"));
    };
    struct Case {
        const char* label;
        std::string text;
    };
    const Case cases[] = {
        {"B, another table's memo file as a working name",
         "B\n1\tT.DBF\tPRUEFUNG.FPT\t~PK1_0_T.DBF.BAK\n"},
        {"B, another table as a working name", "B\n1\tT.DBF\tZUGANG.DBF\t~PK1_0_T.DBF.BAK\n"},
        {"B, the table's own memo file as a working name",
         "B\n1\tT.DBF\tT.FPT\t~PK1_0_T.DBF.BAK\n"},
        {"S, another table added by the run", "S\n0\tZUGANG.DBF\t~PK1_0_T.DBF\t~PK1_0_T.DBF.BAK\n"},
        {"S, another table replaced by a planted file",
         "S\n1\tZUGANG.DBF\t~PK1_0_T.DBF\t~PLANT.BAK\n"},
        {"S, another table's index file added by the run",
         "S\n0\tPRUEFUNG.CDX\t~PK1_0_I_PRUEFUNG.CDX\t~PK1_0_PRUEFUNG.CDX.BAK\n"},
        {"D, another table's second name", "D\n1\tT.DBF\t~PK1_0_T.DBF\tPRUEFUNG.DBF.BAK\n"},
        {"S, an index file of another table's definition replaced",
         "S\n1\tINNR.CDX\t~PK1_0_I_INNR.CDX\t~PK1_0_INNR.CDX.BAK\n"},
        {"B, another table's swap record as a working name",
         "B\n1\tT.DBF\t~SW_ZUGANG.DBF\t~PK1_0_T.DBF.BAK\n"},
        {"B, another table's new memo file as a working name",
         "B\n1\tT.DBF\tZUGANG.FPT.NEU\t~PK1_0_T.DBF.BAK\n"},
    };
    for (const Case& c : cases)
        expectRefused(c.label, [&] {
            others();
            put(record, c.text);
        });
}

// A record beside T removes only what its own run made for T: as targets T's own files (its
// stem exactly as T spells it), as working and second names exactly the names a run gives the
// new and old file of its target, and of those only a file younger than the record under one
// name. Each of these records was followed before: another table's working file or second name
// removed, a user's copy of T removed, tables whose names begin with T's stem removed, the memo
// file of T's twin in other case removed, a table named like a reorganisation's file removed, a
// copy older than the record removed, a live index file of T removed, another table's memo file
// lost a name.
TEST_F(HostileSwapRecord, ARecordRemovesOnlyWhatItsOwnRunMadeForItsOwnTable)
{
    struct Case {
        const char* label;
        std::vector<std::pair<std::string, std::string>> older; // files made before the record
        std::string text;
        std::function<void()> younger{}; // after it
    };
    const Case cases[] = {
        {"another table's working file",
         {{"~PK1_0_A.DBF", "A's new table"}},
         "B\n1\tT.DBF\t~PK1_0_A.DBF\t~PK1_0_T.DBF.BAK\n"},
        {"another table's second name",
         {{"~PK1_0_A.DBF.BAK", "A's old table"}, {"~PK1_0_T.DBF", "x"}},
         "D\n1\tT.DBF\t~PK1_0_T.DBF\t~PK1_0_A.DBF.BAK\n"},
        {"a backup name of T's own",
         {{"T.BAK", "the user's copy"}},
         "D\n1\tT.DBF\t~PK1_0_T.DBF\tT.BAK\n"},
        {"a table whose name goes on after T's stem, as a working name",
         {{"T_IMPX.DBF", "a table"}},
         "B\n1\tT.DBF\tT_IMPX.DBF\t~PK1_0_T.DBF.BAK\n"},
        {"a table T.OLD.DBF as a working name",
         {{"T.OLD.DBF", "a table"}},
         "B\n1\tT.DBF\tT.OLD.DBF\t~PK1_0_T.DBF.BAK\n"},
        {"a table T.OLD.DBF as a file the run added",
         {{"T.OLD.DBF", "a table"}},
         "S\n0\tT.OLD.DBF\t~PK1_0_T.OLD.DBF\t~PK1_0_T.OLD.DBF.BAK\n"},
        {"the memo file of T's twin in other case",
         {{"t.FPT", "the twin's notes"}},
         "S\n0\tt.FPT\t~PK1_0_t.FPT\t~PK1_0_t.FPT.BAK\n"},
        {"a table named like a reorganisation's file",
         {{"RG0A1B2C.DBF", "a table"}},
         "B\n1\tT.DBF\tRG0A1B2C.DBF\t~PK1_0_T.DBF.BAK\n"},
        {"a copy older than the record",
         {{"~PK1_0_T.DBF.BAK", "older"}, {"~PK1_0_T.DBF", "x"}},
         "D\n1\tT.DBF\t~PK1_0_T.DBF\t~PK1_0_T.DBF.BAK\n"},
        {"a live index file of T older than the record",
         {{"T.CDX", "T's index"}},
         "S\n0\tT.CDX\t~PK1_0_I_T.CDX\t~PK1_0_T.CDX.BAK\n"},
        {"another table's memo file under a second name",
         {{"A.FPT", "A's notes"}},
         "D\n1\tT.FPT\t~PK1_0_T.FPT\t~PK1_0_T.FPT.BAK\n",
         [&] { fs::create_hard_link(data / "A.FPT", data / "~PK1_0_T.FPT.BAK"); }},
    };
    for (const Case& c : cases)
        expectRefused(c.label, [&] {
            for (const auto& [name, bytes] : c.older)
                put(data / name, bytes);
            pastTheClocksTick();
            put(record, c.text);
            if (c.younger) {
                pastTheClocksTick();
                c.younger();
            }
        });
}

// A record that names an index file of another stem is followed when the table's definition
// opens that file (the open names it), and refused otherwise.
TEST_F(HostileSwapRecord, ARecordActsOnTheIndexFilesOfItsTablesDefinition)
{
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "named by the open" : "not named");
        layOut();
        // The record first: the files of its run are younger.
        put(record, "S\n1\tINNR.CDX\t~PK1_0_I_INNR.CDX\t~PK1_0_INNR.CDX.BAK\n");
        pastTheClocksTick();
        put(data / "INNR.CDX", "new");
        put(data / "~PK1_0_INNR.CDX.BAK", "old");
        OpenOptions options;
        if (named)
            options.indexFiles = {"INNR.CDX"};
        Table t;
        Error err;
        EXPECT_EQ(t.open(table.string(), ShareMode::Shared, false, err, options), named)
            << err.message;
        EXPECT_EQ(testsupport::treeOf(data.string())["INNR.CDX"], named ? "old" : "new");
        EXPECT_EQ(fs::exists(record), !named);
    }
}

// A record is made under a working name, locked and filled, and only then stands beside the
// table: before its first write nobody sees it (nor can remove it between its making and its
// lock), after it the record stands with its text and its lock, and the working name is gone.
TEST_F(HostileSwapRecord, ARecordStandsBesideTheTableOnlyOnceItIsLockedAndFilled)
{
    layOut();
    const std::string tbl = table.string();
    const auto names = [&] {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(data))
            out.insert(e.path().filename().string());
        return out;
    };
    const std::set<std::string> before = names();
    Error err;
    {
        SwapRecord rec;
        ASSERT_TRUE(rec.create(tbl, err)) << err.message;
        EXPECT_FALSE(swapPending(tbl)) << "an empty record stands beside the table";
        EXPECT_EQ(recoverSwap(tbl).kind, SwapRecovery::Kind::None);
        const std::vector<SwapPair> pairs = {
            {tbl, (data / "~PK1_0_T.DBF").string(), (data / "~PK1_0_T.DBF.BAK").string(), true}};
        ASSERT_TRUE(rec.write(SwapRecord::Stage::Building, pairs, err)) << err.message;
        EXPECT_TRUE(swapPending(tbl));
        EXPECT_EQ(recoverSwap(tbl).kind, SwapRecovery::Kind::Busy) << "its lock is held";
        std::set<std::string> now = names();
        EXPECT_EQ(now.erase("~SW_T.DBF"), 1u);
        EXPECT_EQ(now, before) << "the working name stays behind";

        // A second run at the same table is refused while the record stands, as one that is
        // going (its lock held), not as one cut off.
        SwapRecord second;
        EXPECT_FALSE(second.create(tbl, err));
        EXPECT_NE(err.message.find("wird gerade von einem anderen Arbeitsplatz ersetzt"),
                  std::string::npos)
            << err.message;
        rec.remove();
    }
    {
        // A record that is never written leaves nothing behind.
        SwapRecord unused;
        ASSERT_TRUE(unused.create(tbl, err)) << err.message;
    }
    EXPECT_EQ(names(), before);
}

// Two users share the folder (sticky, as the data folders of several users are set up): a record
// that one user leaves never removes or replaces a file of the other. The other user's open
// reports it damaged and touches nothing; the same record over the user's own files is followed.
TEST_F(HostileSwapRecord, ARecordNeverRemovesOrReplacesAnotherUsersFile)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as a second user";
    const auto asOther = [&](const std::function<void()>& body) {
        ASSERT_TRUE(testsupport::asUser(testsupport::kFirstOtherUser, [&] {
            body();
            return true;
        }));
    };
    const testsupport::PassableFor passable(QString::fromStdString(root.string()));
    struct Case {
        const char* label;
        std::string text;
        const char* file; // made by the other user or by this one
        bool othersFile;
    };
    const Case cases[] = {
        {"working name of this user's", "B\n1\tT.DBF\t~PK1_0_T.DBF\t~PK1_0_T.DBF.BAK\n",
         "~PK1_0_T.DBF", false},
        {"second name of this user's after the run", "D\n1\tT.DBF\t~PK1_0_T.DBF\tT.DBF.BAK\n",
         "T.DBF.BAK", false},
        {"a file of this user's renamed over", "S\n1\tT.DBF\t~PK1_0_T.DBF\t~PK1_0_T.DBF.BAK\n",
         "~PK1_0_T.DBF.BAK", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        layOut();
        fs::permissions(data, fs::perms::all | fs::perms::sticky_bit);
        fs::permissions(table, fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
        if (c.othersFile)
            asOther([&] { put(data / c.file, "other"); });
        else
            put(data / c.file, "mine");
        asOther([&] { put(record, c.text); });
        const auto before = testsupport::treeOf(root.string());
        Table t;
        Error err;
        EXPECT_FALSE(t.open(table.string(), ShareMode::Shared, false, err));
        EXPECT_NE(err.message.find("gehört einem anderen Benutzer"), std::string::npos)
            << err.message;
        EXPECT_EQ(testsupport::treeOf(root.string()), before) << "the open changed files";
    }
    // The other user's record over his own working file: followed when he may replace the
    // table (it is his), refused and named when he may not (the table is this user's, and the
    // folder lets only owners replace files).
    for (const bool hisTable : {true, false}) {
        SCOPED_TRACE(hisTable ? "his table" : "this user's table");
        layOut();
        fs::permissions(data, fs::perms::all | fs::perms::sticky_bit);
        if (hisTable) {
            ASSERT_EQ(
                ::chown(table.c_str(), testsupport::kFirstOtherUser, testsupport::kFirstOtherUser),
                0);
        }
        asOther([&] {
            put(data / "~PK1_0_T.DBF", "other");
            put(record, "B\n1\tT.DBF\t~PK1_0_T.DBF\t~PK1_0_T.DBF.BAK\n");
        });
        const auto before = testsupport::treeOf(root.string());
        Table t;
        Error err;
        EXPECT_EQ(t.open(table.string(), ShareMode::Shared, false, err), hisTable) << err.message;
        if (hisTable) {
            EXPECT_FALSE(fs::exists(data / "~PK1_0_T.DBF"));
        } else {
            EXPECT_NE(err.message.find("gehört einem anderen Benutzer"), std::string::npos)
                << err.message;
            EXPECT_EQ(testsupport::treeOf(root.string()), before) << "the open changed files";
        }
    }
}

// In the protected set-up (a sticky folder, the table this user's), another user who may write
// a file of this user's (a group-writable journal) writes a record's text into it and gives it
// the record's name as a second name. By its owner the record would be this user's: it is
// refused as a second name, named, and the table stays.
TEST_F(HostileSwapRecord, ARecordThatIsASecondNameOfAnotherUsersFileIsRefused)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as a second user";
    const testsupport::PassableFor passable(QString::fromStdString(root.string()));
    layOut();
    fs::permissions(data, fs::perms::all | fs::perms::sticky_bit);
    const fs::path journal = data / "T.CDX.JNL";
    put(journal, "");
    fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::group_write |
                                 fs::perms::others_read | fs::perms::others_write);
    ASSERT_TRUE(testsupport::asUser(testsupport::kFirstOtherUser, [&] {
        const std::string text = "S\n0\tT.DBF\t~PK1_0_T.DBF\t~PK1_0_T.DBF.BAK\n";
        const int fd = ::open(journal.c_str(), O_WRONLY | O_TRUNC);
        const bool written =
            fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        if (fd >= 0)
            ::close(fd);
        return written && ::link(journal.c_str(), record.c_str()) == 0;
    }));
    const auto before = testsupport::treeOf(root.string());
    Table t;
    Error err;
    EXPECT_FALSE(t.open(table.string(), ShareMode::Shared, false, err));
    EXPECT_NE(err.message.find("zweiten Namen"), std::string::npos) << err.message;
    EXPECT_NE(err.message.find(record.string()), std::string::npos) << err.message;
    EXPECT_TRUE(fs::exists(table));
    EXPECT_EQ(testsupport::treeOf(root.string()), before) << "the open changed files";
}

// The record itself opened without following a link, as a plain file of a few kilobytes: a link
// to a device or to a record elsewhere, a pipe, a folder and a huge file are damaged, quickly.
TEST_F(HostileSwapRecord, RecordThatIsNoSmallPlainFileIsDamaged)
{
    struct Case {
        const char* label;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"record is a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", record); }},
        {"record is a link to a record elsewhere",
         [&] {
             // It would remove a temporary file here.
             put(data / "~PK1_0_T.DBF", "temp");
             put(outside / "record", "B\n1\tT.DBF\t~PK1_0_T.DBF\t~PK1_0_T.DBF.BAK\n");
             fs::create_symlink(outside / "record", record);
         }},
        {"record is a pipe", [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); }},
        {"record is a folder", [&] { fs::create_directory(record); }},
        {"record is a second name of a file elsewhere",
         [&] {
             // It would remove the table.
             put(outside / "journal", "S\n0\tT.DBF\t~PK1_0_T.DBF\t~PK1_0_T.DBF.BAK\n");
             fs::create_hard_link(outside / "journal", record);
         }},
        {"record of 1 GiB",
         [&] {
             put(record, "B\n");
             fs::resize_file(record, uint64_t(1) << 30);
         }},
        {"record one byte over the limit",
         [&] { put(record, "B\n" + std::string(kSwapRecordMaxBytes - 1, '\n')); }},
    };
    for (const Case& c : cases)
        expectRefused(c.label, c.make);
}

// A record of a run is written only with names the next open follows: a file outside the
// record's folder is refused and the record stays as it was.
TEST_F(HostileSwapRecord, RecordIsNeverWrittenWithAFileElsewhere)
{
    layOut();
    const std::string tbl = table.string();
    SwapRecord rec;
    Error err;
    ASSERT_TRUE(rec.create(tbl, err)) << err.message;
    const std::vector<SwapPair> ok = {
        {tbl, (data / "~PK1_0_T.DBF").string(), (data / "~PK1_0_T.DBF.BAK").string(), true}};
    ASSERT_TRUE(rec.write(SwapRecord::Stage::Building, ok, err)) << err.message;
    const auto before = testsupport::treeOf(root.string());
    for (const std::string& elsewhere :
         {(outside / "X.DBF").string(), (data / "link" / "X.DBF").string()}) {
        const std::vector<SwapPair> bad = {{tbl, elsewhere, (data / "~PK1_0_T.DBF.BAK").string()}};
        EXPECT_FALSE(rec.write(SwapRecord::Stage::Swapping, bad, err)) << elsewhere;
        EXPECT_NE(err.message.find("liegt nicht im Ordner"), std::string::npos) << err.message;
    }
    EXPECT_EQ(testsupport::treeOf(root.string()), before);
    rec.remove();
}

} // namespace
