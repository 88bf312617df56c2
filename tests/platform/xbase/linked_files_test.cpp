// A table, memo or index file of a data path that is a symbolic link (a member of a group folder
// links a name to another member's file, or to one outside the data path) is opened for reading
// only: every run that would write it (an append, a save, the count repair, a rebuild of the
// indexes, a pack) is refused with a reason that names the link and its target, the target stays
// byte for byte, the link stays a link, and a read-only open still reads through it. Files are
// made without following a link at their name.
#include "table_test_util.h"

#include "platform/xbase/data_file.h"
#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace xbase;
using namespace table_test;

namespace
{

// Which file of the table is the link.
enum class Linked { Table, Memo, Index };

struct WriteRun {
    const char* label;
    bool countRepair; // puts the count right (of a table whose count misses a record)
    // Runs on the table `path` with its index files; false with `why`.
    std::function<bool(const std::string&, const std::vector<std::string>&, std::string&)> run;
};

const WriteRun kRuns[] = {
    {"append", false,
     [](const std::string& p, const std::vector<std::string>& ix, std::string& why) {
         Table t;
         Error e;
         const bool ok = openWithIndexes(t, p, ShareMode::Shared, ix, e) && t.appendBlank(e) &&
                         t.putString("NAME", "Neu", e) && t.putString("NOTIZ", "neue Notiz", e) &&
                         t.flush(e);
         why = e.message;
         return ok;
     }},
    {"save", false,
     [](const std::string& p, const std::vector<std::string>& ix, std::string& why) {
         Table t;
         Error e;
         const bool ok = openWithIndexes(t, p, ShareMode::Shared, ix, e) && t.go(1, &e) &&
                         t.lockRecord(e) && t.putString("NAME", "Anders", e) &&
                         t.putString("NOTIZ", "geänderte Notiz", e) && t.flush(e);
         why = e.message;
         return ok;
     }},
    {"count repair", true,
     [](const std::string& p, const std::vector<std::string>&, std::string& why) {
         const TailRepair r = putCountRight(p);
         why = r.message;
         return r.kind != TailRepair::Kind::Failed && r.kind != TailRepair::Kind::Busy;
     }},
    {"rebuild", false,
     [](const std::string& p, const std::vector<std::string>& ix, std::string& why) {
         Table t;
         Error e;
         const bool ok = openWithIndexes(t, p, ShareMode::Exclusive, ix, e) && t.reindex(e);
         why = e.message;
         return ok;
     }},
    {"pack", false,
     [](const std::string& p, const std::vector<std::string>& ix, std::string& why) {
         Table t;
         Error e;
         const bool ok = openWithIndexes(t, p, ShareMode::Exclusive, ix, e) && t.pack(e);
         why = e.message;
         return ok;
     }},
};

// Sets the count of the table file `path` one lower (a record lies behind it).
void dropOneFromCount(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(4));
    QByteArray count = f.read(4);
    ASSERT_EQ(count.size(), 4);
    count[0] = char(uchar(count[0]) - 1); // the sample's counts are small and not 0
    ASSERT_TRUE(f.seek(4) && f.write(count) == 4);
}

class LinkedFiles : public ::testing::TestWithParam<DriverCase>
{
};

TEST_P(LinkedFiles, ALinkIsOnlyReadAndEveryWriteIsRefusedNamingItsTarget)
{
    const DriverCase& c = GetParam();
    const char* memoExt = c.index == IndexFormat::CDX ? ".FPT" : ".DBT";
    for (const Linked linked : {Linked::Table, Linked::Memo, Linked::Index}) {
        for (const WriteRun& r : kRuns) {
            if (r.countRepair && linked != Linked::Table)
                continue; // the count is the table's alone
            SCOPED_TRACE(std::string(r.label) + " / " +
                         (linked == Linked::Table  ? "table"
                          : linked == Linked::Memo ? "memo"
                                                   : "index"));
            testsupport::TempDir data, outside;
            std::string path;
            std::vector<std::string> indexes;
            makeIndexedSample(data, c, "T.DBF", 1, path, indexes);
            if (HasFatalFailure())
                return;
            const std::string link = linked == Linked::Table  ? path
                                     : linked == Linked::Memo ? data.str() + "/T" + memoExt
                                                              : indexes[0];
            const std::string target =
                outside.str() + "/" + std::filesystem::path(link).filename().string();
            ASSERT_EQ(::rename(link.c_str(), target.c_str()), 0);
            ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
            if (r.countRepair)
                dropOneFromCount(target);
            const QByteArray before = fileBytes(QString::fromStdString(target));

            std::string why;
            EXPECT_FALSE(r.run(path, indexes, why));
            EXPECT_NE(why.find(link), std::string::npos) << why;
            EXPECT_NE(why.find("Verknüpfung auf " + target), std::string::npos) << why;
            struct stat st {
            };
            ASSERT_EQ(::lstat(link.c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
            EXPECT_TRUE(fileBytes(QString::fromStdString(target)) == before)
                << "the link's target was written";

            // Read through the link: the records, their notes, an order.
            Table t;
            Error err;
            ASSERT_TRUE(t.open(path, ShareMode::Shared, true, err)) << err.message;
            ASSERT_TRUE(t.openIndex(indexes[0], err)) << err.message;
            ASSERT_TRUE(t.go(1, &err)) << err.message;
            std::string note;
            ASSERT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), note, err)) << err.message;
            EXPECT_EQ(note, sampleRows()[0].notiz);
            EXPECT_TRUE(t.goTop(&err)) << err.message;
        }
    }
}

// A file made by the engine at a name that is a link (a new table, a memo file, an index file)
// is refused, and the link's target stays as it was.
TEST_P(LinkedFiles, AFileIsNeverMadeThroughALink)
{
    const DriverCase& c = GetParam();
    testsupport::TempDir data, outside;
    const std::string target = outside.str() + "/FREMD";
    const QByteArray bytes("a file of another user");
    setFileBytes(QString::fromStdString(target), bytes);
    for (const char* name : {"N.DBF", "BYNAME.X"}) {
        SCOPED_TRACE(name);
        const std::string link = data.str() + "/" + name;
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        Error err;
        if (std::string(name) == "N.DBF") {
            EXPECT_FALSE(Table::create(link, sampleFields(), c.table, CodePage::Ansi1252, err));
        } else {
            std::string path;
            std::vector<std::string> indexes;
            makeIndexedSample(data, c, "T.DBF", 1, path, indexes);
            Table t;
            ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
            IndexOptions o;
            o.keyExpr = "NAME";
            EXPECT_FALSE(t.createIndex(link, c.index, o, {}, err));
        }
        EXPECT_NE(err.message.find("Verknüpfung auf " + target), std::string::npos) << err.message;
        EXPECT_TRUE(fileBytes(QString::fromStdString(target)) == bytes);
        EXPECT_EQ(createDataFile(link, O_RDWR | O_CLOEXEC, link), -1);
        EXPECT_EQ(errno, kLinkedFile);
        EXPECT_TRUE(fileBytes(QString::fromStdString(target)) == bytes);
    }
}

// A second spelling of a name is followed once, never again: two spellings that name each other
// (T.DBF -> t.dbf -> T.DBF) and a second spelling that is a link to another file are refused as
// links, whether a file is made there, opened to be written or only read, and the reason says
// where the links lead. Nothing is made at either name and both links stay.
TEST_P(LinkedFiles, ASecondSpellingIsFollowedOnceAndALinkBehindItIsRefused)
{
    const DriverCase& c = GetParam();
    testsupport::TempDir data, outside;
    const std::string foreign = outside.str() + "/FREMD.DBF";
    const QByteArray bytes("a file of another user");
    setFileBytes(QString::fromStdString(foreign), bytes);
    const struct Case {
        const char* label;
        const char* second; // where the second spelling t.dbf points
        const char* said;   // what the reason says of where the links lead
    } cases[] = {
        {"two spellings naming each other", "T.DBF", "im Kreis"},
        {"a second spelling linked onwards", nullptr, "diese wieder auf "},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const std::string link = data.str() + "/T.DBF", second = data.str() + "/t.dbf";
        ::unlink(link.c_str());
        ::unlink(second.c_str());
        ASSERT_EQ(::symlink("t.dbf", link.c_str()), 0);
        ASSERT_EQ(::symlink(k.second ? k.second : foreign.c_str(), second.c_str()), 0);
        Error err;
        EXPECT_FALSE(Table::create(link, sampleFields(), c.table, CodePage::Ansi1252, err));
        EXPECT_NE(err.message.find("Verknüpfung auf t.dbf"), std::string::npos) << err.message;
        EXPECT_NE(err.message.find(k.said), std::string::npos) << err.message;
        for (const int flags : {O_RDWR | O_CLOEXEC, O_RDWR | O_TRUNC | O_CLOEXEC}) {
            EXPECT_EQ(createDataFile(link, flags, link), -1);
            EXPECT_EQ(errno, kLinkedFile);
            EXPECT_EQ(openDataFile(link, flags), -1);
            EXPECT_EQ(errno, kLinkedFile);
        }
        Table t;
        EXPECT_FALSE(t.open(link, ShareMode::Shared, false, err));
        EXPECT_NE(err.message.find("Verknüpfung auf t.dbf"), std::string::npos) << err.message;
        for (const std::string& name : {link, second}) {
            struct stat st {
            };
            ASSERT_EQ(::lstat(name.c_str(), &st), 0) << name;
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
        }
        EXPECT_TRUE(fileBytes(QString::fromStdString(foreign)) == bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, LinkedFiles, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
