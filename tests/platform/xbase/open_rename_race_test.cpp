// An open that races a run which renames a new file over the table, its memo or an index file
// while it holds it: the member found the old file before the rename and takes its lock after the
// run let go. Its saves are reported done; they must be in the table that the name leads to.
#include "table_test_util.h"

#include "platform/xbase/durable_names.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <QFile>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;
using namespace table_test;

namespace
{

constexpr const char* kMember = "Mitglied";
constexpr const char* kMemberNote = "Notiz des Mitglieds";

// A copy of `file` beside it under `name`, written as a run writes its new file.
std::string copyBeside(const testsupport::TempDir& dir, const std::string& file,
                       const QString& name)
{
    const std::string copy = dir.file(name).toStdString();
    setFileBytes(QString::fromStdString(copy), fileBytes(QString::fromStdString(file)));
    return copy;
}

// The memo file of the FoxPro table at `path`.
std::string memoOf(const std::string& path)
{
    return std::filesystem::path(path).replace_extension(".FPT").string();
}

// The records of the table at `path` with their notes, "NAME|NOTIZ", read by a fresh open.
std::multiset<std::string> recordsOf(const std::string& path, std::string& why)
{
    std::multiset<std::string> out;
    Table t;
    Error err;
    if (!t.open(path, ShareMode::Shared, true, err)) {
        why = err.message;
        return out;
    }
    const uint32_t n = t.recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!t.go(r, &err)) {
            why = err.message;
            return out;
        }
        out.insert(t.getTrimmed("NAME") + "|" + t.getString("NOTIZ"));
    }
    return out;
}

} // namespace

// Each run that replaces a file by a rename while it holds the table (or, for the memo and index
// files, while another program replaces one of them), coming in between a member's open of the
// file and its lock: the member's save, reported done, is in the table under its name with its
// note, and found by its key in the index file under its name.
TEST(OpenRaceARename, ASaveReportedDoneIsInTheFileTheNameLeadsTo)
{
    struct Case {
        const char* name;
        const char* step; // where the member is held: between its open and its lock
        // The run, given the table's path and its index file; the holder is open exclusively
        // before the member's open when `held`.
        std::function<bool(const testsupport::TempDir&, Table& holder, const std::string& path,
                           const std::string& index, std::string& why)>
            run;
        bool held;
    };
    const auto renameOver = [](const std::string& from, const std::string& to, std::string& why) {
        if (renameDurably(from, to, "test.rename"))
            return true;
        why = "rename " + from;
        return false;
    };
    const Case cases[] = {
        {"the engine's pack", "open.mark",
         [](const testsupport::TempDir&, Table& holder, const std::string&, const std::string&,
            std::string& why) {
             Error err;
             const bool ok = holder.pack(err) && holder.close(&err);
             why = err.message;
             return ok;
         },
         true},
        {"a put-back of the whole table and memo by renames under the held table", "open.mark",
         [&](const testsupport::TempDir& dir, Table& holder, const std::string& path,
             const std::string&, std::string& why) {
             const std::string memo = memoOf(path);
             const std::string newMemo = copyBeside(dir, memo, "~BR_T.FPT");
             const std::string newTable = copyBeside(dir, path, "~BR_T.DBF");
             Error err;
             const bool ok = renameOver(newMemo, memo, why) && renameOver(newTable, path, why) &&
                             holder.close(&err);
             if (!err.message.empty())
                 why = err.message;
             return ok;
         },
         true},
        {"another program renaming a memo file over the table's own", "open.memo",
         [&](const testsupport::TempDir& dir, Table&, const std::string& path, const std::string&,
             std::string& why) {
             const std::string memo = memoOf(path);
             return renameOver(copyBeside(dir, memo, "T.NEU"), memo, why);
         },
         false},
        {"another program renaming an index file over the table's own", "open.index",
         [&](const testsupport::TempDir& dir, Table&, const std::string&, const std::string& index,
             std::string& why) {
             return renameOver(copyBeside(dir, index, "BYNAME.NEU"), index, why);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string path;
        std::vector<std::string> indexes;
        ASSERT_NO_FATAL_FAILURE(makeIndexedSample(dir, kDriverCases[0], "T.DBF", 1, path, indexes));
        const std::string index = indexes[0];
        std::string why;
        const std::multiset<std::string> before = recordsOf(path, why);
        ASSERT_FALSE(before.empty()) << why;

        Table holder;
        Error err;
        if (c.held) {
            ASSERT_TRUE(openWithIndexes(holder, path, ShareMode::Exclusive, indexes, err))
                << err.message;
        }
        bool ran = false, runOk = false;
        std::string runWhy;
        Table member;
        bool saved = false;
        {
            ScopedFaultHook hook([&](std::string_view step) {
                if (!ran && stepKind(step) == c.step) {
                    ran = true;
                    runOk = c.run(dir, holder, path, index, runWhy);
                }
                return false;
            });
            saved = openSharedWithIndexes(member, path, indexes, err) &&
                    member.appendRecord(
                        [&](Error& e) {
                            return member.putString("NAME", kMember, e) &&
                                   member.putString("NOTIZ", kMemberNote, e);
                        },
                        err) &&
                    member.unlockAll(&err) && member.close(&err);
        }
        ASSERT_TRUE(ran) << "the member's open never reached " << c.step;
        ASSERT_TRUE(runOk) << runWhy;
        ASSERT_TRUE(saved) << err.message;
        (void)holder.close(nullptr);

        // Reported done: the record with its note is in the table the name leads to.
        const std::multiset<std::string> after = recordsOf(path, why);
        EXPECT_EQ(after.count(std::string(kMember) + "|" + kMemberNote), 1u)
            << "the save is in no table " << why;
        // And its key in the index file under the index's name.
        Table check;
        ASSERT_TRUE(openWithIndexes(check, path, ShareMode::Shared, {index}, err) &&
                    check.setOrder(1, &err))
            << err.message;
        EXPECT_TRUE(check.seek(kMember, false, &err)) << "the key is not found " << err.message;
        EXPECT_TRUE(check.close(&err)) << err.message;
    }
}

// One workstation packs the table over and over while two others save into it, each open of a
// member held for a while between finding the file and taking its open mark (where a pack may
// rename a new file over it, as on a slow share). Every save reported done is in the table
// afterwards. Bounded by a number of rounds.
TEST(OpenRaceARename, PacksBesideSavingMembersLoseNoSaveReportedDone)
{
    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
    ASSERT_NO_FATAL_FAILURE(makeIndexedSample(dir, kDriverCases[0], "T.DBF", 1, path, indexes));
    constexpr int kSaves = 400;
    constexpr int kMembers = 2;
    constexpr useconds_t kHoldUs = 2000; // longer than a pack of the small table takes
    // Each member writes the names of the saves it was told were done into its own file.
    std::vector<pid_t> pids;
    const auto start = [&](const std::function<void()>& body) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            body();
            _exit(0);
        }
        pids.push_back(pid);
    };
    const auto reportOf = [&](int m) { return dir.file(QString("saved%1.txt").arg(m)); };
    const std::string stopFile = dir.file("stop").toStdString();
    for (int m = 0; m < kMembers; ++m)
        start([&, m] {
            QFile report(reportOf(m));
            if (!report.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                _exit(3);
            // Each try's open is held once at its open mark; a return to the name after a
            // rename goes on at once.
            bool hold = false;
            const ScopedFaultHook hook([&hold](std::string_view step) {
                if (hold && step.starts_with("open.mark")) {
                    hold = false;
                    ::usleep(kHoldUs);
                }
                return false;
            });
            for (int k = 0; k < kSaves; ++k) {
                const std::string name = QString("M%1-%2").arg(m).arg(k).toStdString();
                // A table the packer holds is tried again, as a user tries again.
                for (int tries = 0; tries < 20000; ++tries) {
                    hold = true;
                    Table t;
                    Error err;
                    if (!t.open(path, ShareMode::Shared, false, err)) {
                        ::usleep(100);
                        continue;
                    }
                    if (t.appendRecord([&](Error& e) { return t.putString("NAME", name, e); },
                                       err) &&
                        t.unlockAll(&err) && t.close(&err))
                        report.write(QByteArray::fromStdString(name + "\n"));
                    break;
                }
            }
        });
    // The packer: a record to drop each round, so that each pack renames a new file into place.
    start([&] {
        while (::access(stopFile.c_str(), F_OK) != 0) {
            Table t;
            Error err;
            if (!t.open(path, ShareMode::Exclusive, false, err)) {
                ::usleep(200); // the members hold it
                continue;
            }
            const bool ok =
                t.appendRecord([&](Error& e) { return t.putString("NAME", "X", e); }, err) &&
                t.go(t.recordCount(), &err) && t.deleteRecord(err) && t.pack(err);
            if (!t.close(&err) || !ok)
                _exit(4);
            ::usleep(300); // the members come in between the packs
        }
    });
    // The members end by themselves; then the packer is stopped.
    for (int m = 0; m < kMembers; ++m) {
        int status = 0;
        ::waitpid(pids[size_t(m)], &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "member " << m;
    }
    setFileBytes(QString::fromStdString(stopFile), "1");
    int status = 0;
    ::waitpid(pids.back(), &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the packer failed";

    std::string why;
    const std::multiset<std::string> stored = recordsOf(path, why);
    ASSERT_FALSE(stored.empty()) << why;
    int reported = 0, lost = 0;
    for (int m = 0; m < kMembers; ++m) {
        const QList<QByteArray> names = fileBytes(reportOf(m)).split('\n');
        for (const QByteArray& n : names) {
            if (n.isEmpty())
                continue;
            ++reported;
            if (stored.count(n.toStdString() + "|") != 1)
                ++lost;
        }
    }
    std::printf("[ packs beside saving members ] saves reported done %d, lost %d\n", reported,
                lost);
    EXPECT_GT(reported, 0);
    EXPECT_EQ(lost, 0);
}

// A run renames the files of a table it holds alone (table and memo) to other names and tells
// its open so: the open goes by the new name with its hold unbroken, gives up the index files it
// had attached, and writes a record with its note into the files under the new name; no other
// open gets the table under either name meanwhile. A name that does not lead to the held file
// is refused, and the open stays as it was.
TEST(OpenRaceARename, AnExclusiveOpenFollowsARenameOfItsFiles)
{
    for (const DriverCase& c : kDriverCases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        std::string path;
        std::vector<std::string> indexes;
        ASSERT_NO_FATAL_FAILURE(makeIndexedSample(dir, c, "N.DBF", 1, path, indexes));
        const std::string memoExt = c.index == IndexFormat::CDX ? ".FPT" : ".DBT";
        const std::string neu = dir.file("T.DBF").toStdString();
        const std::string neuMemo = dir.file(QString("T") + memoExt.c_str()).toStdString();
        // A file of the same records under a third name: no name of the held file.
        const std::string fremd = copyBeside(dir, path, "F.DBF");
        Table holder;
        Error err;
        ASSERT_TRUE(openWithIndexes(holder, path, ShareMode::Exclusive, indexes, err))
            << err.message;
        ASSERT_TRUE(renameDurably(dir.file(QString("N") + memoExt.c_str()).toStdString(), neuMemo,
                                  "test.rename") &&
                    renameDurably(path, neu, "test.rename"));
        const auto anderer = [](const std::string& name) {
            Table t;
            Error e;
            return t.open(name, ShareMode::Shared, true, e);
        };
        EXPECT_FALSE(holder.renamedTo(fremd, err));
        EXPECT_EQ(holder.path(), path);
        ASSERT_TRUE(holder.renamedTo(neu, err)) << err.message;
        EXPECT_EQ(holder.path(), neu);
        EXPECT_FALSE(anderer(neu));
        EXPECT_TRUE(holder.appendRecord(
            [&](Error& e) {
                return holder.putString("NAME", kMember, e) &&
                       holder.putString("NOTIZ", kMemberNote, e);
            },
            err))
            << err.message;
        EXPECT_TRUE(holder.close(&err)) << err.message;
        std::string why;
        EXPECT_EQ(recordsOf(neu, why).count(std::string(kMember) + "|" + kMemberNote), 1u) << why;
        EXPECT_TRUE(anderer(neu));
    }
}
