// Swap records that no run of this program wrote: names outside the record's folder (relative,
// absolute, ".", "..", through a linked folder), names of links, folders or foreign kinds, an
// unknown stage, and records that are links, pipes, folders or huge files. The next open of the
// table reports the record as damaged and touches nothing, inside the folder or outside it.
#include "platform/xbase/file_swap.h"
#include "platform/xbase/table.h"
#include "support/file_tree.h"
#include "table_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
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
             put(outside / "record", "B\n1\tT.DBF\t~PK1_0_T.DBF\t~PK1_0_0.BAK\n");
             fs::create_symlink(outside / "record", record);
         }},
        {"record is a pipe", [&] { ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0); }},
        {"record is a folder", [&] { fs::create_directory(record); }},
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
        {tbl, (data / "~PK1_0_T.DBF").string(), (data / "~PK1_0_0.BAK").string(), true}};
    ASSERT_TRUE(rec.write(SwapRecord::Stage::Building, ok, err)) << err.message;
    const auto before = testsupport::treeOf(root.string());
    for (const std::string& elsewhere :
         {(outside / "X.DBF").string(), (data / "link" / "X.DBF").string()}) {
        const std::vector<SwapPair> bad = {{tbl, elsewhere, (data / "~PK1_0_0.BAK").string()}};
        EXPECT_FALSE(rec.write(SwapRecord::Stage::Swapping, bad, err)) << elsewhere;
        EXPECT_NE(err.message.find("liegt nicht im Ordner"), std::string::npos) << err.message;
    }
    EXPECT_EQ(testsupport::treeOf(root.string()), before);
    rec.remove();
}

} // namespace
