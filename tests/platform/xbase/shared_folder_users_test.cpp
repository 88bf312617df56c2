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
        {table, (data / "~PK1_0_T.DBF").string(), (data / "~PK1_0_T.DBF.BAK").string(), true}};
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

// A data folder that a group of users shares (the folder the group's, no sticky bit), each
// user with a group of his own besides: what one member makes there, with the usual umask
// 022, carries the folder's group and its write bit for the group, so that the other member
// uses it in his saves and replaces it in his pack, and the first uses the replacements again.
// One case per index format, each with its memo file and the index file's journal.
TEST(SharedFolderUsers, WhatOneGroupMemberMakesTheOtherUsesAndReplaces)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as two other users";
    struct Case {
        TableFormat table;
        IndexFormat format;
        const char* index;
        const char* memo;
    };
    const Case cases[] = {{TableFormat::FoxPro2, IndexFormat::CDX, "T.CDX", "T.FPT"},
                          {TableFormat::DBase3Memo, IndexFormat::NTX, "T.NTX", "T.DBT"}};
    const std::vector<gid_t> group = {testsupport::kSharedGroup};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        testsupport::TempDir dir;
        const fs::path data = fs::path(dir.str()) / "DATEN";
        fs::create_directories(data);
        ASSERT_EQ(::chown(data.c_str(), 0, testsupport::kSharedGroup), 0);
        ASSERT_EQ(::chmod(data.c_str(), 0770), 0);
        const testsupport::PassableFor passable(QString::fromStdString(data.string()));
        const std::string table = (data / "T.DBF").string();
        const std::string index = (data / c.index).string();
        const std::string journal = index + ".JNL";
        const std::vector<SwapPair> pairs = {
            {table, (data / "~PK1_0_T.DBF").string(), (data / "~PK1_0_T.DBF.BAK").string(), true}};

        // A shared save under this user's name: a record appended with its note, the first
        // record's note changed, every index and note checked.
        const auto save = [&](const char* who) {
            Error err;
            Table t;
            const bool ok =
                t.open(table, ShareMode::Shared, false, err) && t.openIndex(index, err) &&
                t.appendBlank(err) && t.putString("NAME", who, err) &&
                t.putString("NOTIZ", std::string("Notiz von ") + who, err) && t.unlockAll(&err) &&
                t.go(1, &err) && t.lockRecord(err) && t.putString("NOTIZ", who, err) &&
                t.unlockAll(&err) && t.check(err) && t.close(&err);
            if (!ok)
                std::fprintf(stderr, "%s: %s\n", who, err.message.c_str());
            return ok;
        };
        // The first member makes the table, its memo and index files, saves once (the index
        // file's journal stays) and leaves a swap record of a run cut off before it changed
        // anything.
        ASSERT_TRUE(testsupport::asUser(
            testsupport::kFirstOtherUser,
            [&] {
                ::umask(022);
                Error err;
                Table t;
                IndexOptions byName;
                byName.keyExpr = "UPPER(NAME)";
                SwapRecord record;
                bool ok = Table::create(table, table_test::sampleFields(), c.table,
                                        CodePage::Ansi1252, err) &&
                          t.open(table, ShareMode::Exclusive, false, err) && t.appendBlank(err) &&
                          t.putString("NAME", "Erster", err) &&
                          t.createIndex(index, c.format, byName, {}, err) && t.close(&err);
                ok = ok && save("Erster");
                ok = ok && record.create(table, err) &&
                     record.write(SwapRecord::Stage::Building, pairs, err);
                if (!ok)
                    std::fprintf(stderr, "first member: %s\n", err.message.c_str());
                return ok;
            },
            group));
        for (const std::string& f :
             {table, (data / c.memo).string(), index, journal, (data / "~SW_T.DBF").string()}) {
            struct stat st {
            };
            ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
            EXPECT_EQ(st.st_uid, testsupport::kFirstOtherUser) << f;
            EXPECT_EQ(st.st_gid, testsupport::kSharedGroup) << f << ": the folder's group";
            EXPECT_EQ(st.st_mode & 0666, 0660u) << f << ": the group may write it";
        }

        // The other member follows the swap record, saves, deletes the first record and packs:
        // the table, memo and index files are replaced by his.
        EXPECT_TRUE(testsupport::asUser(
            testsupport::kSecondOtherUser,
            [&] {
                ::umask(022);
                Error err;
                Table t;
                bool ok = save("Zweiter") && t.open(table, ShareMode::Exclusive, false, err) &&
                          t.openIndex(index, err) && t.go(1, &err) && t.deleteRecord(err) &&
                          t.pack(err) && t.close(&err);
                if (!ok)
                    std::fprintf(stderr, "second member: %s\n", err.message.c_str());
                return ok;
            },
            group));
        for (const std::string& f : {table, (data / c.memo).string(), index}) {
            struct stat st {
            };
            ASSERT_EQ(::stat(f.c_str(), &st), 0) << f;
            EXPECT_EQ(st.st_uid, testsupport::kSecondOtherUser) << f << ": replaced";
            EXPECT_EQ(st.st_gid, testsupport::kSharedGroup) << f;
            EXPECT_EQ(st.st_mode & 0666, 0660u) << f;
        }
        // The first member saves into what the other made.
        EXPECT_TRUE(testsupport::asUser(
            testsupport::kFirstOtherUser, [&] { return save("Erster wieder"); }, group));

        Table t;
        Error err;
        ASSERT_TRUE(t.open(table, ShareMode::Shared, true, err)) << err.message;
        ASSERT_TRUE(t.openIndex(index, err)) << err.message;
        EXPECT_TRUE(t.check(err)) << err.message;
        EXPECT_EQ(t.recordCount(), 3u);
        ASSERT_TRUE(t.go(1, &err)) << err.message;
        EXPECT_EQ(t.getString("NOTIZ"), "Erster wieder");
    }
}

// A save that needs a file this user may not write (another user's journal, table or memo file
// left open to nobody else) fails and names that file as the one denied, so that the program's
// box can say whose rights are missing. Run as root, with the save in a child as another user.
TEST(SharedFolderUsers, ASaveNamesTheFileThisUserMayNotWrite)
{
    if (!testsupport::runsAsRoot())
        GTEST_SKIP() << "needs root, to act as another user";
    testsupport::TempDir dir;
    const fs::path data = fs::path(dir.str()) / "DATEN";
    fs::create_directories(data);
    const testsupport::PassableFor passable(QString::fromStdString(data.string()));
    const std::string table = (data / "T.DBF").string();
    const std::string index = (data / "T.CDX").string();
    {
        Error err;
        Table t;
        IndexOptions byName;
        byName.keyExpr = "UPPER(NAME)";
        ASSERT_TRUE(Table::create(table, table_test::sampleFields(), TableFormat::FoxPro2,
                                  CodePage::Ansi1252, err) &&
                    t.open(table, ShareMode::Exclusive, false, err) &&
                    t.createIndex(index, IndexFormat::CDX, byName, {}, err) && t.close(&err) &&
                    t.open(table, ShareMode::Shared, false, err) && t.openIndex(index, err) &&
                    t.appendBlank(err) && t.putString("NAME", "Erster", err) && t.unlockAll(&err) &&
                    t.close(&err))
            << err.message;
    }
    const std::string journal = index + ".JNL";
    ASSERT_TRUE(fs::exists(journal));
    for (const std::string& denied : {journal, table, (data / "T.FPT").string()}) {
        SCOPED_TRACE(denied);
        ::chmod(data.c_str(), 0777);
        for (const auto& e : fs::directory_iterator(data))
            ::chmod(e.path().c_str(), 0666);
        ::chmod(denied.c_str(), 0644);
        EXPECT_TRUE(testsupport::asUser(testsupport::kFirstOtherUser, [&] {
            Error err;
            Table t;
            const bool saved = t.open(table, ShareMode::Shared, false, err) &&
                               t.openIndex(index, err) && t.appendBlank(err) &&
                               t.putString("NAME", "Zweiter", err) && t.unlockAll(&err);
            if (saved || err.deniedFile != denied)
                std::fprintf(stderr, "saved: %d, denied: %s, %s\n", int(saved),
                             err.deniedFile.c_str(), err.message.c_str());
            return !saved && err.deniedFile == denied &&
                   err.message.find(denied) != std::string::npos;
        }));
    }
}
