// The journal of a change to a shared index file, at the file layer: a change killed at any of its
// writes (its journal, its mark, its pages, their syncs, the clearing of its mark, the emptying of
// its journal)
// leaves the file as it was, as it is after the change, or marked beside a journal that puts back
// exactly the bytes the file had. A journal that is torn, forged, another file's or not a plain
// file is never followed, and no journal makes anything be written outside its own index file.
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/index.h"
#include "platform/xbase/index_journal.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;
using namespace table_test;

namespace
{

constexpr size_t kMark = 279;

std::string readBytes(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeBytes(const std::string& p, const std::string& b)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(b.data(), std::streamsize(b.size()));
}

uint64_t sizeOf(const std::string& p)
{
    std::error_code ec;
    const auto n = std::filesystem::file_size(p, ec);
    return ec ? 0 : uint64_t(n);
}

std::vector<FieldInfo> nameFields()
{
    return {{"NAME", 'C', 30, 0}};
}

std::string nameOf(uint32_t r)
{
    char b[32];
    std::snprintf(b, sizeof b, "Name %04u", r);
    return b;
}

// Runs `body` in a child process that is killed (SIGKILL) when the engine reaches its n-th write
// step (a journal write, a write of the index file, the emptying of a journal); `killedAt` gets
// the name of that step. Returns -1 when the child was killed, else its exit code.
int runKilledAt(int n, const std::function<bool()>& body, std::string* killedAt = nullptr)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -2;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        int steps = 0;
        setFaultHook([&](std::string_view step) {
            if (step.starts_with("index.") && step != "index.insert" && step != "index.remove" &&
                ++steps == n) {
                (void)!::write(fds[1], step.data(), step.size());
                ::raise(SIGKILL);
            }
            return false;
        });
        _exit(body() ? 0 : 1);
    }
    ::close(fds[1]);
    char buf[64];
    const ssize_t got = ::read(fds[0], buf, sizeof buf);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (killedAt)
        *killedAt = got > 0 ? std::string(buf, size_t(got)) : std::string();
    return WIFSIGNALED(status) ? -1 : WEXITSTATUS(status);
}

class IndexJournal : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void SetUp() override
    {
        const std::string table = dir.str() + "/LISTE.DBF";
        index = dir.str() + "/LISTE" + GetParam().ext;
        Error err;
        ASSERT_TRUE(Table::create(table, nameFields(), GetParam().table, CodePage::Ansi1252, err))
            << err.message;
        Table t;
        ASSERT_TRUE(t.open(table, ShareMode::Exclusive, false, err));
        for (uint32_t r = 1; r <= 300; ++r)
            ASSERT_TRUE(t.appendBlank(err) && t.putString("NAME", nameOf(r), err));
        IndexOptions byName;
        byName.keyExpr = "NAME";
        ASSERT_TRUE(t.createIndex(index, GetParam().index, byName, {}, err)) << err.message;
        ASSERT_TRUE(t.close(&err));
        before = readBytes(index);
        former = std::string(30, ' ');
        former.replace(0, 9, nameOf(7));
    }

    std::unique_ptr<Index> open(Error& err) const
    {
        return Index::open(index, nameFields(), CodePage::Ansi1252, err);
    }

    // One journaled change of the index alone: forty new keys (pages split), every second of the
    // first forty removed, for record 7 whose former image is `former`.
    bool change() const
    {
        Error e;
        auto ix = open(e);
        if (!ix || !ix->beginChange(true, e))
            return false;
        for (uint32_t k = 0; k < 40; ++k)
            if (!ix->insert("Neu " + nameOf(k), 1000 + k, e))
                return false;
        for (uint32_t r = 2; r <= 40; r += 2)
            if (!ix->remove(nameOf(r), r, e))
                return false;
        if (!ix->commitChange(7, &former, e) || !ix->flush(e) || !ix->clearChangeMark(e))
            return false;
        ix->endChange();
        return true;
    }

    // Leaves the index marked beside the valid journal of the change (killed at its first page
    // write); `marked` and `journal` get both files' bytes, and the files are put back as before.
    void markedWithJournal(std::string& marked, std::string& journal)
    {
        std::string at;
        ASSERT_EQ(runKilledAt(
                      4, [&] { return change(); }, &at),
                  -1);
        ASSERT_EQ(at, "index.write"); // the journal, the mark, its sync, then the first page
        marked = readBytes(index);
        journal = readBytes(detail::journalPath(index));
        ASSERT_EQ(marked[kMark], 1);
        ASSERT_FALSE(journal.empty());
    }

    testsupport::TempDir dir;
    std::string index;
    std::string before;
    std::string former;
};

TEST_P(IndexJournal, AChangeKilledAtAnyWriteLeavesTheFileAsBeforeAsAfterOrPutBackExactly)
{
    // The change's counter and id stay on the file when it is put back (so that its journal
    // still belongs to it), and each run draws another id: they are left out of the comparisons.
    const bool ntx = GetParam().index == IndexFormat::NTX;
    const auto unstamped = [&](std::string b) {
        clearChangeStamp(b, ntx);
        return b;
    };
    const std::string tpl = before;
    ASSERT_TRUE(change());
    const std::string after = readBytes(index);
    ASSERT_NE(after, before);
    EXPECT_EQ(after[kMark], 0);
    EXPECT_EQ(sizeOf(detail::journalPath(index)), 0u) << "the journal is emptied when done";

    int asBefore = 0, asAfter = 0, putBack = 0;
    std::set<std::string> steps;
    int n = 1;
    for (;; ++n) {
        SCOPED_TRACE("killed at write " + std::to_string(n));
        ASSERT_LT(n, 200) << "the change never got through";
        writeBytes(index, tpl);
        std::filesystem::remove(detail::journalPath(index));
        std::string at;
        const int rc = runKilledAt(
            n, [&] { return change(); }, &at);
        if (rc == 0) {
            EXPECT_EQ(unstamped(readBytes(index)), unstamped(after));
            EXPECT_EQ(sizeOf(detail::journalPath(index)), 0u);
            break;
        }
        ASSERT_EQ(rc, -1) << "the change failed instead of being killed";
        steps.insert(std::string(stepKind(at)));
        std::string now = readBytes(index);
        if (now[kMark] == 0) {
            // Unmarked: nothing of the change reached the file yet, or all of it did.
            EXPECT_FALSE(Index::changeInterrupted(index));
            now = unstamped(now);
            EXPECT_TRUE(now == unstamped(before) || now == unstamped(after))
                << "an unmarked file half changed";
            asBefore += now == unstamped(before);
            asAfter += now == unstamped(after) && now != unstamped(before);
            continue;
        }
        // Marked: the journal beside it puts back every byte the file had, and names the record.
        EXPECT_FALSE(Index::changeInterrupted(index)) << "a journaled change left for a rebuild";
        Error err;
        auto ix = open(err);
        ASSERT_TRUE(ix) << err.message;
        EXPECT_TRUE(ix->interrupted());
        std::vector<Index::ChangedRecord> named;
        ASSERT_TRUE(ix->restoreInterrupted(named, err)) << err.message;
        ASSERT_EQ(named.size(), 1u);
        const Index::ChangedRecord& r = named[0];
        EXPECT_EQ(r.recno, 7u);
        EXPECT_TRUE(r.existed);
        EXPECT_EQ(r.former, former);
        now = readBytes(index);
        EXPECT_EQ(now[kMark], 1) << "the mark stays until the record's keys are in line";
        now[kMark] = 0;
        EXPECT_EQ(unstamped(now), unstamped(before)) << "the file is not put back byte for byte";
        // The record's keys need no change here: the mark and the journal go.
        ASSERT_TRUE(ix->beginChange(true, err) && ix->commitChange(r.recno, &r.former, err) &&
                    ix->flush(err) && ix->clearChangeMark(err))
            << err.message;
        ix->endChange();
        ix.reset();
        EXPECT_EQ(unstamped(readBytes(index)), unstamped(before));
        EXPECT_EQ(sizeOf(detail::journalPath(index)), 0u);
        ++putBack;
    }
    std::printf("[ %s ] kill points: %d, unmarked as before: %d, put back from the journal: %d, "
                "unmarked as after: %d\n",
                GetParam().label, n - 1, asBefore, putBack, asAfter);
    EXPECT_EQ(steps, (std::set<std::string>{"index.journal", "index.write", "index.sync",
                                            "index.journal.clear"}));
    EXPECT_GT(asBefore, 0);
    EXPECT_GT(putBack, 2) << "the kills between the mark and its clearing";
    EXPECT_GT(asAfter, 0);
}

TEST_P(IndexJournal, ATornForgedOrForeignJournalIsNeverFollowed)
{
    std::string marked, journal;
    markedWithJournal(marked, journal);
    const std::string jpath = detail::journalPath(index);
    detail::JournalContent valid;
    std::string why;
    ASSERT_TRUE(detail::decodeJournal(index, journal, marked.size(), valid, why)) << why;
    ASSERT_FALSE(valid.ranges.empty());

    const std::string elsewhere = dir.str() + "/ANDERSWO.JNL";
    struct Case {
        const char* label;
        std::function<void()> setUp;
    };
    const auto forged = [&](const std::function<void(detail::JournalContent&)>& edit) {
        detail::JournalContent j = valid;
        edit(j);
        return detail::encodeJournal(index, j);
    };
    const Case cases[] = {
        {"missing", [&] { std::filesystem::remove(jpath); }},
        {"emptied", [&] { writeBytes(jpath, ""); }},
        {"torn", [&] { writeBytes(jpath, journal.substr(0, journal.size() / 2)); }},
        {"a byte changed",
         [&] {
             std::string b = journal;
             b[b.size() - 3] = char(b[b.size() - 3] ^ 0x20);
             writeBytes(jpath, b);
         }},
        {"another file's journal",
         [&] {
             detail::JournalContent j = valid;
             writeBytes(jpath, detail::encodeJournal(dir.str() + "/ANDERE.CDX", j));
         }},
        {"a range past the former size",
         [&] {
             writeBytes(jpath, forged([](detail::JournalContent& j) {
                            j.ranges.push_back({j.sizeBefore - 2, std::string(8, 'X'), {}});
                        }));
         }},
        {"a former size past the file",
         [&] {
             writeBytes(jpath, forged([&](detail::JournalContent& j) {
                            j.sizeBefore = marked.size() + 4096;
                            j.ranges.push_back({marked.size() + 1024, std::string(512, 'X'), {}});
                        }));
         }},
        // Journals whose checksum, name and stamp bytes match but whose content is no change
        // of this file: each is refused before a byte is written.
        {"a range not on a page of the file",
         [&] {
             writeBytes(jpath, forged([&](detail::JournalContent& j) {
                            const uint64_t off = j.sizeBefore / 2 + 3;
                            const std::string now = marked.substr(size_t(off), 100);
                            j.ranges.push_back({off, std::string(100, 'X'),
                                                detail::pageSums(off, now, j.stamp, j.pageSize)});
                        }));
         }},
        {"more records than a change names",
         [&] {
             writeBytes(jpath, forged([&](detail::JournalContent& j) {
                            for (uint32_t r = 1; r <= detail::kMaxJournalRecords; ++r)
                                j.records.push_back({1000 + r, false, {}});
                        }));
         }},
        {"a one-byte stamp",
         [&] {
             writeBytes(jpath, forged([&](detail::JournalContent& j) {
                            j.stamp = {{kMark, std::string(1, '\x01'), {}}};
                        }));
         }},
        {"a growth no change makes",
         [&] {
             writeBytes(jpath, forged([&](detail::JournalContent& j) {
                            j.sizeAfter = j.sizeBefore + 2 * detail::kMaxJournalBytes;
                        }));
         }},
        {"a symbolic link to a valid journal",
         [&] {
             writeBytes(elsewhere, journal);
             std::filesystem::create_symlink(elsewhere, jpath);
         }},
        {"a valid journal with a second name",
         [&] {
             writeBytes(jpath, journal);
             std::filesystem::create_hard_link(jpath, elsewhere);
         }},
        {"larger than any journal",
         [&] {
             std::string b = journal;
             b.resize(size_t(detail::kMaxJournalBytes) + 1, '\0');
             writeBytes(jpath, b);
         }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(jpath.c_str(), 0600), 0); }},
        {"a folder", [&] { std::filesystem::create_directory(jpath); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove_all(jpath);
        std::filesystem::remove(elsewhere);
        writeBytes(index, marked);
        c.setUp();
        const std::string elsewhereBefore = readBytes(elsewhere);
        EXPECT_TRUE(Index::changeInterrupted(index)) << "the start's check would not rebuild it";
        Error err;
        auto ix = open(err);
        ASSERT_TRUE(ix) << err.message;
        EXPECT_TRUE(ix->interrupted());
        std::vector<Index::ChangedRecord> named;
        EXPECT_FALSE(ix->restoreInterrupted(named, err));
        EXPECT_EQ(err.code, ErrorCode::CorruptIndex);
        EXPECT_NE(err.message.find("eine Änderung wurde unterbrochen"), std::string::npos)
            << err.message;
        EXPECT_TRUE(ix->interrupted());
        ix.reset();
        EXPECT_EQ(readBytes(index), marked) << "a journal that was not trusted changed the file";
        EXPECT_EQ(readBytes(elsewhere), elsewhereBefore);
    }
    std::filesystem::remove_all(jpath);
    std::filesystem::remove(elsewhere);
    // The valid journal itself puts the file right.
    writeBytes(index, marked);
    writeBytes(jpath, journal);
    EXPECT_FALSE(Index::changeInterrupted(index));
}

// A journal path that leads to another file (a symbolic link, a second name) is never written
// through: a shared change is refused and tells why, a change without a journal (exclusive) goes
// on, and the other file keeps every byte.
// The journal of a batch names each of its records; the one of a single record keeps the layout
// it always had. Cut anywhere, neither is taken.
TEST_P(IndexJournal, AJournalNamesEveryRecordOfABatch)
{
    std::string marked, journal;
    markedWithJournal(marked, journal);
    detail::JournalContent one;
    std::string why;
    ASSERT_TRUE(detail::decodeJournal(index, journal, marked.size(), one, why)) << why;
    ASSERT_EQ(one.records.size(), 1u);
    EXPECT_EQ(journal.substr(0, 4), "XBJ1");

    detail::JournalContent batch = one;
    batch.records.push_back({40, false, {}});
    batch.records.push_back({3, true, std::string(one.records[0].former.size(), 'B')});
    const std::string bytes = detail::encodeJournal(index, batch);
    EXPECT_EQ(bytes.substr(0, 4), "XBJ2");
    detail::JournalContent back;
    ASSERT_TRUE(detail::decodeJournal(index, bytes, marked.size(), back, why)) << why;
    ASSERT_EQ(back.records.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.records[i].recno, batch.records[i].recno);
        EXPECT_EQ(back.records[i].existed, batch.records[i].existed);
        EXPECT_EQ(back.records[i].former, batch.records[i].former);
    }
    EXPECT_EQ(back.ranges.size(), one.ranges.size());
    for (const size_t cut : {size_t(12), bytes.size() / 3, bytes.size() - 1})
        EXPECT_FALSE(detail::decodeJournal(index, bytes.substr(0, cut), marked.size(), back, why))
            << cut;
}

// Every journal one open writes describes its own change, whatever larger or different change
// came before it: exactly the records of the save (a change with its former image, an append, a
// batch), the file's sizes before and after, the former bytes of every range the change wrote,
// and the sums of those ranges as the change left them.
TEST_P(IndexJournal, EveryJournalOfOneOpenDescribesItsOwnChange)
{
    const std::string table = dir.str() + "/LISTE.DBF";
    Table t;
    Error err;
    ASSERT_TRUE(t.open(table, ShareMode::Shared, false, err) && t.openIndex(index, err))
        << err.message;
    // The image of record `recno` as the table file holds it.
    const auto recordOnFile = [&](uint32_t recno) {
        const std::string dbf = readBytes(table);
        const auto u16 = [&](size_t at) {
            return size_t(uint8_t(dbf[at])) | size_t(uint8_t(dbf[at + 1])) << 8;
        };
        return dbf.substr(u16(8) + (recno - 1) * u16(10), u16(10));
    };
    const auto append = [&](const std::string& name) {
        return t.appendRecord([&](Error& e) { return t.putString("NAME", name, e); }, err);
    };
    const auto rename = [&](uint32_t recno, const std::string& name) {
        return t.go(recno, &err) && t.lockRecord(err) && t.putString("NAME", name, err) &&
               t.flush(err) && t.unlockAll(&err);
    };
    const auto batch = [&](uint32_t n) {
        bool ok = t.lockFile(err);
        for (uint32_t k = 0; ok && k < n; ++k)
            ok = append("Stapel " + nameOf(k));
        return t.unlockAll(&err) && ok;
    };
    struct Save {
        const char* label;
        std::function<bool()> run;
        std::vector<detail::JournalRecord> named; // former images filled in before the save
    };
    std::vector<Save> saves;
    std::vector<detail::JournalRecord> forty;
    for (uint32_t k = 0; k < 40; ++k)
        forty.push_back({301 + k, false, {}});
    saves.push_back({"a batch of forty appends", [&] { return batch(40); }, forty});
    saves.push_back(
        {"a change of one record", [&] { return rename(7, "Zuletzt 7"); }, {{7, true, {}}}});
    saves.push_back(
        {"one append", [&] { return append("Allein") && t.unlockAll(&err); }, {{341, false, {}}}});
    saves.push_back({"a batch of three",
                     [&] { return batch(3); },
                     {{342, false, {}}, {343, false, {}}, {344, false, {}}}});
    saves.push_back(
        {"a change of the first record", [&] { return rename(1, "Aaa"); }, {{1, true, {}}}});
    for (Save& save : saves) {
        SCOPED_TRACE(save.label);
        for (detail::JournalRecord& r : save.named)
            if (r.existed)
                r.former = recordOnFile(r.recno);
        const std::string pre = readBytes(index);
        ASSERT_TRUE(save.run()) << err.message;
        const std::string now = readBytes(index);
        detail::JournalContent j;
        std::string why;
        ASSERT_TRUE(detail::readJournal(index, now.size(), j, why)) << why;
        ASSERT_EQ(j.records.size(), save.named.size());
        for (size_t k = 0; k < j.records.size(); ++k) {
            EXPECT_EQ(j.records[k].recno, save.named[k].recno);
            EXPECT_EQ(j.records[k].existed, save.named[k].existed);
            EXPECT_EQ(j.records[k].former, save.named[k].former);
        }
        EXPECT_EQ(j.sizeBefore, pre.size());
        EXPECT_EQ(j.sizeAfter, now.size());
        std::vector<bool> covered(pre.size(), false);
        for (const detail::JournalRange& r : j.ranges) {
            ASSERT_LE(r.off + r.bytes.size(), pre.size());
            EXPECT_EQ(r.bytes, pre.substr(r.off, r.bytes.size())) << "range at " << r.off;
            EXPECT_EQ(r.afterSums, detail::pageSums(r.off, now.substr(r.off, r.bytes.size()),
                                                    j.stamp, j.pageSize))
                << "range at " << r.off;
            std::fill_n(covered.begin() + std::ptrdiff_t(r.off), r.bytes.size(), true);
        }
        for (size_t at = 0; at < pre.size(); ++at)
            if (pre[at] != now[at]) {
                ASSERT_TRUE(covered[at]) << "the byte at " << at << " changed outside the journal";
            }
    }
    EXPECT_TRUE(t.close(&err)) << err.message;
}

// A finished change leaves its journal beside the file (no longer followed: the mark is off) until
// the file is closed, which empties it under the update lock. A file that still carries a mark
// keeps its journal when closed, and so does one whose update lock another holds.
TEST_P(IndexJournal, ClosingEmptiesTheJournalOnlyOfAnUnmarkedFileNobodyChanges)
{
    const std::string jpath = detail::journalPath(index);
    {
        Error err;
        auto ix = open(err);
        ASSERT_TRUE(ix) << err.message;
        ASSERT_TRUE(ix->beginChange(true, err) && ix->insert("Neu", 1000, err) &&
                    ix->commitChange(7, &former, err) && ix->flush(err) && ix->clearChangeMark(err))
            << err.message;
        ix->endChange();
        EXPECT_GT(sizeOf(jpath), 0u) << "kept until the close";
        EXPECT_FALSE(Index::changeInterrupted(index));
        // Another workstation holds the update lock at the close: the journal stays.
        const int other = ::open(index.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_TRUE(ofdLock(other, Index::updateLock(index), LockKind::Write, false));
        ix.reset();
        EXPECT_GT(sizeOf(jpath), 0u);
        ::close(other);
    }
    {
        // Its next close, with the lock free, empties it.
        Error err;
        auto ix = open(err);
        ASSERT_TRUE(ix && ix->beginChange(true, err) && ix->insert("Neu 2", 1001, err) &&
                    ix->commitChange(8, nullptr, err) && ix->flush(err) && ix->clearChangeMark(err))
            << err.message;
        ix->endChange();
        ix.reset();
        EXPECT_EQ(sizeOf(jpath), 0u);
    }

    // A writer killed between its mark and its pages; the file is put back from the journal
    // but closed before the record's keys are in line: the mark and the journal both stay, and
    // the next writer follows the journal again.
    std::string marked, journal;
    markedWithJournal(marked, journal);
    writeBytes(index, marked);
    writeBytes(jpath, journal);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Error err;
        auto ix = open(err);
        ASSERT_TRUE(ix) << err.message;
        std::vector<Index::ChangedRecord> named;
        ASSERT_TRUE(ix->restoreInterrupted(named, err)) << err.message;
        ASSERT_EQ(named.size(), 1u);
        ix.reset();
        EXPECT_EQ(readBytes(index)[kMark], 1);
        EXPECT_EQ(readBytes(jpath), journal);
        EXPECT_FALSE(Index::changeInterrupted(index)) << "left for a rebuild";
    }
}

TEST_P(IndexJournal, NoChangeWritesThroughAJournalThatLeadsToAnotherFile)
{
    const std::string table = dir.str() + "/LISTE.DBF";
    const std::string jpath = detail::journalPath(index);
    const std::string victim = dir.str() + "/OPFER.TXT";
    const std::string victimBytes = "Inhalt, der bleiben muss\n";
    const std::function<void()> kinds[] = {
        [&] { std::filesystem::create_symlink(victim, jpath); },
        [&] { std::filesystem::create_hard_link(victim, jpath); },
    };
    for (const auto& makeLink : kinds) {
        std::filesystem::remove(jpath);
        writeBytes(victim, victimBytes);
        writeBytes(index, before);
        makeLink();
        for (const ShareMode mode : {ShareMode::Shared, ShareMode::Exclusive}) {
            Table t;
            Error err;
            ASSERT_TRUE(t.open(table, mode, false, err) && t.openIndex(index, err)) << err.message;
            ASSERT_TRUE(t.go(5, &err) && t.lockRecord(err));
            ASSERT_TRUE(t.putString("NAME", "Anders", err));
            if (mode == ShareMode::Shared) {
                EXPECT_FALSE(t.unlockAll(&err));
                EXPECT_NE(err.message.find("Änderungsprotokoll"), std::string::npos) << err.message;
                EXPECT_EQ(readBytes(index), before);
                ASSERT_TRUE(t.putString("NAME", nameOf(5), err));
            }
            EXPECT_TRUE(t.unlockAll(&err)) << err.message;
            EXPECT_TRUE(t.check(err)) << err.message;
            // The record as it was, so that the next round's index agrees with the table.
            ASSERT_TRUE(t.go(5, &err) && t.lockRecord(err) && t.putString("NAME", nameOf(5), err) &&
                        t.unlockAll(&err))
                << err.message;
        }
        EXPECT_EQ(readBytes(victim), victimBytes);
    }
}

// A mark set without a journal (an exclusive table, a batch under the file lock) empties a
// journal left beside the file first: a writer that dies with such a mark leaves its file for a
// rebuild, never to an older journal that does not describe its change.
TEST_P(IndexJournal, AMarkWithoutAJournalNeverMeetsAnOlderJournal)
{
    // A journal left by a writer killed between its journal and its mark: the file unmarked.
    std::string at;
    ASSERT_EQ(runKilledAt(
                  2, [&] { return change(); }, &at),
              -1);
    ASSERT_EQ(at, "index.write");
    ASSERT_EQ(readBytes(index), before);
    ASSERT_GT(sizeOf(detail::journalPath(index)), 0u);

    // An exclusive writer killed in the middle of writing its pages.
    const std::string table = dir.str() + "/LISTE.DBF";
    ASSERT_EQ(runKilledAt(2,
                          [&] {
                              Table t;
                              Error e;
                              if (!t.open(table, ShareMode::Exclusive, false, e) ||
                                  !t.openIndex(index, e))
                                  return false;
                              for (uint32_t r = 1; r <= 60; ++r) {
                                  std::string name = nameOf(r);
                                  name.insert(name.begin(), 'Z');
                                  if (!t.go(r, &e) || !t.putString("NAME", name, e))
                                      return false;
                              }
                              return t.flush(e);
                          }),
              -1);
    EXPECT_EQ(readBytes(index)[kMark], 1);
    EXPECT_EQ(sizeOf(detail::journalPath(index)), 0u);
    EXPECT_TRUE(Index::changeInterrupted(index));
    Error err;
    auto ix = open(err);
    ASSERT_TRUE(ix) << err.message;
    std::vector<Index::ChangedRecord> named;
    EXPECT_FALSE(ix->restoreInterrupted(named, err));
    EXPECT_EQ(err.code, ErrorCode::CorruptIndex);
}

// The journal's checksum is the standard CRC-32 (as zlib computes it), so that journals written
// by any build of the program stay readable; the expected sum was taken from zlib.
TEST(IndexJournalFormat, TheChecksumIsTheStandardCrc32)
{
    detail::JournalContent j;
    j.sizeBefore = 4096;
    std::string former(300, '\0'), range(1000, '\0');
    for (size_t i = 0; i < former.size(); ++i)
        former[i] = char((i * 7) % 256);
    for (size_t i = 0; i < range.size(); ++i)
        range[i] = char((i * 13 + 5) % 256);
    j.records.push_back({7, true, former});
    j.ranges.push_back({512, range, {}});
    const std::string bytes = detail::encodeJournal("/daten/byname.cdx", j);
    ASSERT_EQ(bytes.size(), 1357u);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const uint32_t sum =
        uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
    EXPECT_EQ(sum, 0xAE9AA464u);
}

// The sum over every length and start a journal can hand it (short pieces, whole pages, pieces
// that end between the steps of a faster path) is the one a bit-by-bit CRC-32 gives.
TEST(IndexJournalFormat, TheChecksumOfEveryLengthAndStartIsTheStandardCrc32)
{
    const auto bitwise = [](const unsigned char* p, size_t n) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = 0; i < n; ++i) {
            c ^= p[i];
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    };
    EXPECT_EQ(detail::journalCrc32("123456789", 9), 0xCBF43926u);
    std::string bytes(5000, '\0');
    uint32_t x = 12345;
    for (char& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = char(x >> 23);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    for (const size_t start : {0, 1, 3, 8, 13})
        for (const size_t n :
             {0,   1,   7,   8,   15,  16,  17,  48,  63,  64,  65,   79,   80,   95,
              127, 128, 129, 191, 255, 256, 284, 511, 512, 513, 1000, 1958, 2048, 4099}) {
            SCOPED_TRACE("start " + std::to_string(start) + ", length " + std::to_string(n));
            EXPECT_EQ(detail::journalCrc32(p + start, n), bitwise(p + start, n));
        }
}

INSTANTIATE_TEST_SUITE_P(Drivers, IndexJournal, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
