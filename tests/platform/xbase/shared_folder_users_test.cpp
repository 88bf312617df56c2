// A data folder shared by several users, set up as the README says (everyone may write the
// folder, the sticky bit set): the files one user's program makes there (a new table with its
// memo file, an index file, a swap record) can be written by the other user's program, so that
// its open and save of the same table succeed. Run as root, with two other users taken on by
// child processes.
#include "platform/xbase/file_swap.h"
#include "platform/xbase/table.h"
#include "support/other_users.h"
#include "table_test_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace xbase;
namespace fs = std::filesystem;

TEST(SharedFolderUsers, WhatOneUserMakesTheOtherOpensAndSaves)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as two other users";
    testsupport::TempDir dir;
    const fs::path data = fs::path(dir.str()) / "DATEN";
    fs::create_directories(data);
    fs::permissions(data, fs::perms::all | fs::perms::sticky_bit);
    const testsupport::PassableFor passable(QString::fromStdString(data.string()));
    const std::string table = (data / "T.DBF").string();
    const std::string index = (data / "T.CDX").string();

    // The first user makes the table, its memo file, an index file and leaves a swap record of
    // a run of his (cut off before it changed anything).
    const std::vector<SwapPair> pairs = {
        {table, (data / "~PK1_0_T.DBF").string(), (data / "~PK1_0_0.BAK").string(), true}};
    ASSERT_TRUE(testsupport::asUser(testsupport::kFirstOtherUser, [&] {
        ::umask(022);
        Error err;
        Table t;
        IndexOptions byName;
        byName.keyExpr = "UPPER(NAME)";
        SwapRecord record;
        bool ok = Table::create(table, table_test::sampleFields(), TableFormat::FoxPro2,
                                CodePage::Ansi1252, err) &&
                  t.open(table, ShareMode::Exclusive, false, err) && t.appendBlank(err) &&
                  t.putString("NAME", "Erster", err) && t.putString("NOTIZ", "Notiz", err) &&
                  t.createIndex(index, IndexFormat::CDX, byName, {}, err) && t.close(&err) &&
                  record.create(table, err) &&
                  record.write(SwapRecord::Stage::Building, pairs, err);
        if (!ok)
            std::fprintf(stderr, "first user: %s\n", err.message.c_str());
        return ok;
    }));
    for (const char* f : {"T.DBF", "T.FPT", "T.CDX", "~SW_T.DBF"}) {
        struct stat st {
        };
        ASSERT_EQ(::stat((data / f).c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_uid, testsupport::kFirstOtherUser) << f;
        EXPECT_EQ(st.st_mode & 0666, 0666u) << f << ": every user who may write the folder";
    }

    // The second user opens the table (its swap record is followed), appends and saves a note.
    EXPECT_TRUE(testsupport::asUser(testsupport::kSecondOtherUser, [&] {
        Error err;
        Table t;
        const bool ok = t.open(table, ShareMode::Shared, false, err) && t.openIndex(index, err) &&
                        t.appendBlank(err) && t.putString("NAME", "Zweiter", err) &&
                        t.putString("NOTIZ", "Notiz des zweiten", err) && t.unlockAll(&err) &&
                        t.go(1, &err) && t.lockRecord(err) &&
                        t.putString("NOTIZ", "geaendert", err) && t.unlockAll(&err) &&
                        t.check(err) && t.close(&err);
        if (!ok)
            std::fprintf(stderr, "second user: %s\n", err.message.c_str());
        return ok;
    }));
    // The first user's record, which the second may not remove from the sticky folder, names
    // nothing any more.
    EXPECT_TRUE(!fs::exists(data / "~SW_T.DBF") || fs::file_size(data / "~SW_T.DBF") == 0);
    Table t;
    Error err;
    ASSERT_TRUE(t.open(table, ShareMode::Shared, true, err)) << err.message;
    EXPECT_EQ(t.recordCount(), 2u);
}
