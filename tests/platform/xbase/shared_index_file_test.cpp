// The owner of an index file moves only as its states allow: legal sequences reach the right
// state and the right bytes on disk, illegal moves are refused and write nothing, a failed write
// or sync leaves only rollback, abandon and unlock, a rollback from any state of a change leaves
// the file as it was at begin, and a rollback whose own write or sync fails leaves the mark on
// the file and the owner in Error. Run on real files of both formats, through the owner their
// layout opens.
#include "table_test_util.h"

#include "platform/xbase/cdx_tree.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/ntx_tree.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace xbase;
using namespace xbase::detail;
using namespace table_test;

namespace
{

using State = SharedIndexFile::State;

enum class Move {
    Lock,
    LockForReading,
    Unlock,
    Begin,
    BeginDirect,
    WritePage,
    GrowPage,
    Commit,
    Pages,
    Clear,
    End,
    Finish,
    Rollback,
    Abandon,
    Recover,
    FailNextWrite,
    FailSecondWrite,
    FailThirdWrite,
    FailEveryWrite,
    FailNextSync,
    HoldAlone,
    OtherLocks,
    Free,
    ThrowInChange
};
enum class Outcome { Done, Refused, Failed };

// What the index file holds at the end: as before the first begin (the change id aside), the mark
// alone (journal and stamp written, no page), the changed page with the mark, or the page alone.
enum class Disk { AsAtBegin, MarkOnly, PageAndMark, PageOnly };

struct OwnerCase {
    const char* name;
    // The moves, in order: "lock begin write commit pages clear end"; a move followed by "?" must
    // be refused, one followed by "!" must fail its write.
    const char* moves;
    State end;
    Disk disk;
};

const OwnerCase kOwnerCases[] = {
    // Legal sequences.
    {"commit, pages, clear, end", "lock begin write commit pages clear end", State::Locked,
     Disk::PageOnly},
    {"commit, finish", "lock begin write commit finish", State::Locked, Disk::PageOnly},
    {"committed: journal and mark, no page", "lock begin write commit", State::Journaled,
     Disk::MarkOnly},
    {"a page next to the header goes in its write: the mark is cleared on its own",
     "lock begin near commit pages", State::PagesWritten, Disk::PageAndMark},
    {"near, then cleared", "lock begin near commit pages clear end", State::Locked, Disk::PageOnly},
    {"pages written (brought to the disk): the mark stays until a write of its own",
     "lock begin write commit pages", State::PagesWritten, Disk::PageAndMark},
    {"a change that keeps nothing ends without a write", "lock begin commit finish", State::Locked,
     Disk::AsAtBegin},
    {"direct: mark at once, page straight, cleared", "lock direct write clear end", State::Locked,
     Disk::PageOnly},
    {"direct, ended without its clear, keeps the mark", "lock direct write end", State::Locked,
     Disk::PageAndMark},
    // The mark of a direct change reaches the disk before anything of the change: a begin whose
    // sync fails does not begin, and its mark stays (the run may have changed its table already).
    {"a direct begin whose sync of the mark fails does not begin and stays marked",
     "lock failsync direct! unlock", State::Reading, Disk::MarkOnly},
    // The update lock: held from lock to unlock, never given up under a running change, not had
    // while another holds it, given back when an exception passes its scope.
    {"the lock is held from lock to unlock", "free lock free! unlock free", State::Reading,
     Disk::AsAtBegin},
    {"unlock while a change runs", "lock begin write unlock? free!", State::Changing,
     Disk::AsAtBegin},
    {"unlock while a direct change runs", "lock direct write unlock? free!", State::Direct,
     Disk::PageAndMark},
    {"unlock while committed", "lock begin write commit unlock? free!", State::Journaled,
     Disk::MarkOnly},
    {"no change under a lock for reading", "lockread free! begin? direct? unlock free",
     State::Reading, Disk::AsAtBegin},
    {"no lock while another holds it", "other lock! begin?", State::Reading, Disk::AsAtBegin},
    {"the lock given back when an exception passes", "throw free", State::Reading, Disk::AsAtBegin},
    {"held alone: no lock, a direct change", "alone free direct write clear end unlock",
     State::Reading, Disk::PageOnly},
    // Rollback from each state of a change.
    {"rollback while changing", "lock begin write rollback", State::Locked, Disk::AsAtBegin},
    {"rollback once journaled", "lock begin write commit rollback", State::Locked, Disk::AsAtBegin},
    {"rollback once the pages are written", "lock begin write commit pages rollback", State::Locked,
     Disk::AsAtBegin},
    {"rollback once the mark is cleared", "lock begin write commit pages clear rollback",
     State::Locked, Disk::AsAtBegin},
    {"rollback of a grown file", "lock begin write grow commit pages rollback", State::Locked,
     Disk::AsAtBegin},
    {"rollback after a failed page write", "lock begin write commit failnext pages! rollback",
     State::Locked, Disk::AsAtBegin},
    {"rollback after a failed sync of the pages",
     "lock begin write commit failsync pages! rollback", State::Locked, Disk::AsAtBegin},
    {"rollback after a failed sync of the mark", "lock begin write failsync commit! rollback",
     State::Locked, Disk::AsAtBegin},
    // A rollback whose own writes fail: the mark stays on the file and the owner in Error.
    {"a rollback whose writes fail keeps the mark",
     "lock begin write commit pages failall rollback!", State::Error, Disk::PageAndMark},
    {"a rollback whose sync fails keeps the mark",
     "lock begin write commit pages failsync rollback!", State::Error, Disk::MarkOnly},
    {"a rollback whose clearing fails keeps the mark",
     "lock begin write commit pages failthird rollback!", State::Error, Disk::MarkOnly},
    {"after a failed rollback only rollback, abandon or unlock",
     "lock begin write commit pages failall rollback! commit? pages? clear? end? begin? recover? "
     "unlock",
     State::Reading, Disk::PageAndMark},
    // Illegal moves: refused, nothing written.
    {"begin without the lock", "begin?", State::Reading, Disk::AsAtBegin},
    {"a direct begin without the lock", "direct?", State::Reading, Disk::AsAtBegin},
    {"commit before begin", "lock commit?", State::Locked, Disk::AsAtBegin},
    {"pages without a commit", "lock begin write pages?", State::Changing, Disk::AsAtBegin},
    {"finish without a commit", "lock begin write finish?", State::Changing, Disk::AsAtBegin},
    {"the mark cleared before the pages", "lock begin write commit clear?", State::Journaled,
     Disk::MarkOnly},
    {"end before the pages", "lock begin write commit end?", State::Journaled, Disk::MarkOnly},
    {"rollback without a change", "lock rollback?", State::Locked, Disk::AsAtBegin},
    {"recover during a change", "lock begin write recover?", State::Changing, Disk::AsAtBegin},
    {"after an error only rollback, abandon or unlock",
     "lock begin write commit failnext pages! commit? pages? clear? end? begin? recover? abandon",
     State::Locked, Disk::MarkOnly},
    {"unlock after an error", "lock begin write commit failnext pages! unlock", State::Reading,
     Disk::MarkOnly},
    // Recovery: the journal a writer left puts the pages back; the mark stays for the caller.
    {"recover what an abandoned change wrote before its header",
     "lock begin write commit failsecond pages! abandon recover", State::Locked, Disk::MarkOnly},
};

struct Step {
    Move move;
    Outcome outcome;
};

std::vector<Step> parseMoves(const std::string& text)
{
    static const std::pair<const char*, Move> names[] = {
        {"lock", Move::Lock},
        {"lockread", Move::LockForReading},
        {"unlock", Move::Unlock},
        {"begin", Move::Begin},
        {"direct", Move::BeginDirect},
        {"write", Move::WritePage},
        {"near", Move::WritePage},
        {"grow", Move::GrowPage},
        {"commit", Move::Commit},
        {"pages", Move::Pages},
        {"clear", Move::Clear},
        {"end", Move::End},
        {"finish", Move::Finish},
        {"rollback", Move::Rollback},
        {"abandon", Move::Abandon},
        {"recover", Move::Recover},
        {"failnext", Move::FailNextWrite},
        {"failsecond", Move::FailSecondWrite},
        {"failthird", Move::FailThirdWrite},
        {"failall", Move::FailEveryWrite},
        {"failsync", Move::FailNextSync},
        {"alone", Move::HoldAlone},
        {"other", Move::OtherLocks},
        {"free", Move::Free},
        {"throw", Move::ThrowInChange},
    };
    std::vector<Step> steps;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        Outcome outcome = Outcome::Done;
        if (word.back() == '?' || word.back() == '!') {
            outcome = word.back() == '?' ? Outcome::Refused : Outcome::Failed;
            word.pop_back();
        }
        const auto it = std::find_if(std::begin(names), std::end(names),
                                     [&](const auto& n) { return word == n.first; });
        EXPECT_NE(it, std::end(names)) << word;
        if (it != std::end(names))
            steps.push_back({it->second, outcome});
    }
    return steps;
}

// One index file of each format, opened through its layout, with its owner.
struct Opened {
    std::unique_ptr<NtxTree> ntx;
    std::shared_ptr<CdxFile> cdx;
    SharedIndexFile* owner = nullptr;
    uint32_t pageSize = 0;
};

Opened openOwner(const DriverCase& c, const std::string& path)
{
    Opened o;
    if (c.index == IndexFormat::NTX) {
        o.ntx = NtxTree::open(path, false);
        o.owner = &o.ntx->owner();
        o.pageSize = NtxTree::shape().pageSize;
    } else {
        o.cdx = CdxTree::openFile(path, false);
        o.owner = &o.cdx->file;
        o.pageSize = CdxTree::shape().pageSize;
    }
    return o;
}

// Fails a write of an index page (or a sync of the file, `step`) once: the next one, or one
// after it (`skip`); or (`every`) each one from then on.
struct FailOnce {
    bool armed = false;
    int skip = 0;
    bool every = false;
    std::string_view step = "index.write";
    FailOnce()
    {
        setFaultHook([this](std::string_view s) {
            if (!armed || stepKind(s) != step)
                return false;
            if (skip > 0) {
                --skip;
                return false;
            }
            armed = every;
            return true;
        });
    }
    ~FailOnce() { setFaultHook({}); }
};

std::string readFileBytes(const std::string& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whether another workstation could take the update lock of `index` now (given back at once).
bool updateLockFree(const std::string& index)
{
    const int probe = ::open(index.c_str(), O_RDWR | O_CLOEXEC);
    const bool free =
        probe >= 0 && ofdLock(probe, Index::updateLock(index), LockKind::Write, false);
    if (probe >= 0)
        ::close(probe);
    return free;
}

class SharedIndexFileMoves : public ::testing::TestWithParam<DriverCase>
{
};

TEST_P(SharedIndexFileMoves, EveryMoveIsCheckedAndARollbackLeavesTheFileAsAtBegin)
{
    const DriverCase& dc = GetParam();
    for (const OwnerCase& c : kOwnerCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string table;
        std::vector<std::string> indexes;
        makeIndexedSample(dir, dc, "OWNER.DBF", 40, table, indexes);
        const QString index = QString::fromStdString(indexes[0]);
        const QString journal = QString::fromStdString(journalPath(indexes[0]));
        const QByteArray before = fileBytes(index);
        // The page the change writes, filled anew: one apart from the header, or ("near") the
        // one next to it, which goes to the file in one piece with the header.
        const uint64_t pageAt =
            std::string(c.moves).find("near") != std::string::npos ? 1024 : 2048;
        const std::string newPage(dc.index == IndexFormat::NTX ? 1024 : 512, '\x5A');
        QByteArray atBegin = before;
        FailOnce failing;
        // The update lock as another workstation sees it, on a descriptor of its own.
        const LockRange update = Index::updateLock(indexes[0]);
        const int other = ::open(indexes[0].c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        const auto closeOther = HeldLock([other] { ::close(other); });
        {
            Opened o = openOwner(dc, indexes[0]);
            SharedIndexFile& f = *o.owner;
            ASSERT_EQ(f.state(), State::Reading);
            const std::vector<Step> steps = parseMoves(c.moves);
            for (size_t k = 0; k < steps.size(); ++k) {
                const Step& s = steps[k];
                SCOPED_TRACE("step " + std::to_string(k));
                const QByteArray fileBefore = fileBytes(index), journalBefore = fileBytes(journal);
                if (s.move == Move::Begin || s.move == Move::BeginDirect)
                    atBegin = fileBefore;
                Outcome got = Outcome::Done;
                try {
                    JournalContent j;
                    std::string why;
                    switch (s.move) {
                    case Move::Lock:
                        if (!f.lock(LockKind::Write, 50))
                            got = Outcome::Failed;
                        break;
                    case Move::LockForReading:
                        if (!f.lock(LockKind::Read, 50))
                            got = Outcome::Failed;
                        break;
                    case Move::HoldAlone:
                        f.holdAlone();
                        break;
                    case Move::OtherLocks:
                        if (!ofdLock(other, update, LockKind::Write, false))
                            got = Outcome::Failed;
                        break;
                    case Move::Free:
                        if (!updateLockFree(indexes[0]))
                            got = Outcome::Failed;
                        break;
                    case Move::ThrowInChange:
                        try {
                            HeldUpdateLock held(f);
                            ASSERT_TRUE(held.take(LockKind::Write, 50));
                            f.begin();
                            f.write(pageAt, newPage.data(), newPage.size());
                            throw std::runtime_error("cut off");
                        } catch (const std::runtime_error&) {
                            EXPECT_EQ(int(f.state()), int(State::Reading));
                        }
                        break;
                    case Move::Unlock:
                        f.unlock();
                        break;
                    case Move::Begin:
                        f.begin();
                        break;
                    case Move::BeginDirect:
                        f.beginDirect();
                        break;
                    case Move::WritePage: {
                        // A page, and the header written whole as a layout's flush does.
                        f.write(pageAt, newPage.data(), newPage.size());
                        std::string header(1024, '\0');
                        f.read(0, header.data(), header.size());
                        f.write(0, header.data(), header.size());
                        break;
                    }
                    case Move::GrowPage: {
                        const uint64_t end = f.size();
                        f.write(end - end % o.pageSize, newPage.data(), o.pageSize);
                        break;
                    }
                    case Move::Commit:
                        f.commit({{1, false, {}}});
                        break;
                    case Move::Pages:
                        f.writePages();
                        break;
                    case Move::Clear:
                        f.clearMark();
                        break;
                    case Move::End:
                        f.end();
                        break;
                    case Move::Finish:
                        f.finish();
                        break;
                    case Move::Rollback:
                        // As the layout does: its header (and the mark in it) is read anew.
                        f.rollback([&] {
                            if (o.ntx)
                                o.ntx->forgetAll();
                            else
                                o.cdx->reload();
                        });
                        break;
                    case Move::Abandon:
                        f.abandon();
                        break;
                    case Move::Recover:
                        EXPECT_TRUE(f.recover(j, why)) << why;
                        break;
                    case Move::FailNextWrite:
                    case Move::FailSecondWrite:
                    case Move::FailThirdWrite:
                        failing.armed = true;
                        failing.step = "index.write";
                        failing.skip = s.move == Move::FailNextWrite     ? 0
                                       : s.move == Move::FailSecondWrite ? 1
                                                                         : 2;
                        break;
                    case Move::FailEveryWrite:
                        failing.armed = failing.every = true;
                        failing.step = "index.write";
                        break;
                    case Move::FailNextSync:
                        failing.armed = true;
                        failing.step = "index.sync";
                        break;
                    }
                } catch (const IllegalMove& e) {
                    got = Outcome::Refused;
                    EXPECT_NE(std::string(e.what()).find("nicht erlaubt"), std::string::npos);
                } catch (const IoFailure&) {
                    got = Outcome::Failed;
                }
                EXPECT_EQ(int(got), int(s.outcome));
                if (got == Outcome::Refused) {
                    EXPECT_EQ(fileBytes(index), fileBefore) << "a refused move wrote the file";
                    EXPECT_EQ(fileBytes(journal), journalBefore)
                        << "a refused move wrote the journal";
                }
            }
            EXPECT_EQ(int(f.state()), int(c.end)) << SharedIndexFile::stateName(f.state());
            failing.armed = failing.every = false;
            const QByteArray after = fileBytes(index);
            ASSERT_GE(after.size(), 1024 + int(newPage.size()));
            const bool pageOnDisk =
                after.mid(int(pageAt), int(newPage.size())) == QByteArray::fromStdString(newPage);
            EXPECT_EQ(pageOnDisk, c.disk == Disk::PageAndMark || c.disk == Disk::PageOnly);
            EXPECT_EQ(after[int(kChangeMarkOffset)] != 0,
                      c.disk == Disk::MarkOnly || c.disk == Disk::PageAndMark);
            if (c.disk == Disk::AsAtBegin) {
                // The change id stays as the change wrote it: its journal still names the file.
                QByteArray masked = after, want = atBegin;
                const int idAt =
                    int(dc.index == IndexFormat::NTX ? kNtxChangeIdOffset : kCdxChangeIdOffset);
                masked.replace(idAt, 8, QByteArray(8, '\0'));
                want.replace(idAt, 8, QByteArray(8, '\0'));
                EXPECT_EQ(masked.size(), want.size());
                EXPECT_TRUE(masked == want) << "the file is not as it was at begin";
            }
            f.close();
        }
    }
}

// An index used on its own (no table takes the lock for it): the change holds the update lock
// from its begin to its end however it ends, and one that cannot have the lock is refused
// before it writes anything.
enum class AloneEnd { Ended, Undone, Abandoned };
struct AloneCase {
    const char* name;
    bool otherHolds; // another workstation holds the update lock at the begin
    AloneEnd end;
};
const AloneCase kAloneCases[] = {
    {"finished", false, AloneEnd::Ended},
    {"taken back", false, AloneEnd::Undone},
    {"abandoned once committed", false, AloneEnd::Abandoned},
    {"another holds the lock", true, AloneEnd::Ended},
};

TEST_P(SharedIndexFileMoves, AnIndexUsedAloneHoldsItsUpdateLockForItsChange)
{
    const DriverCase& dc = GetParam();
    const int wait = updateLockWaitMs();
    const auto restoreWait = HeldLock([wait] { setUpdateLockWaitMs(wait); });
    setUpdateLockWaitMs(50);
    for (const AloneCase& c : kAloneCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        std::string table;
        std::vector<std::string> indexes;
        makeIndexedSample(dir, dc, "ALONE.DBF", 3, table, indexes);
        Error err;
        std::vector<FieldInfo> fields;
        {
            Table t;
            ASSERT_TRUE(t.open(table, ShareMode::Shared, true, err)) << err.message;
            fields = t.fields();
        }
        const std::string& index = indexes[0];
        const int other = ::open(index.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        const auto closeOther = HeldLock([other] { ::close(other); });
        if (c.otherHolds) {
            ASSERT_TRUE(ofdLock(other, Index::updateLock(index), LockKind::Write, false));
        }
        auto ix = Index::open(index, fields, CodePage::Ansi1252, err);
        ASSERT_TRUE(ix) << err.message;
        const QByteArray before = fileBytes(QString::fromStdString(index));
        const bool began = ix->beginChange(true, err) && ix->insert("NEU", 99, err);
        EXPECT_EQ(began, !c.otherHolds) << err.message;
        if (!began) {
            EXPECT_EQ(int(err.code), int(ErrorCode::LockFailed));
            EXPECT_FALSE(ix->changing());
            EXPECT_TRUE(fileBytes(QString::fromStdString(index)) == before);
            continue;
        }
        EXPECT_FALSE(updateLockFree(index)) << "the change runs without the update lock";
        switch (c.end) {
        case AloneEnd::Ended:
            ASSERT_TRUE(ix->commitChange(99, nullptr, err) && ix->flush(err) &&
                        ix->clearChangeMark(err))
                << err.message;
            EXPECT_FALSE(updateLockFree(index));
            ix->endChange();
            break;
        case AloneEnd::Undone:
            EXPECT_TRUE(ix->undoChange(err)) << err.message;
            break;
        case AloneEnd::Abandoned:
            ASSERT_TRUE(ix->commitChange(99, nullptr, err)) << err.message;
            ix->abandonChange();
            break;
        }
        EXPECT_TRUE(updateLockFree(index)) << "the lock is not given back";
    }
}

// A shared save of a table with two index files that fails at any step (any write of either
// file, the second file's journal, the record, a batch's records or count) leaves every file's
// owner without a lock and without a change: another workstation's save goes through at once,
// this open's own next save too, and the indexes agree with the table.
struct FailedSaveCase {
    const char* label;
    const char* step; // failed at its 1st, 2nd, ... reach, until the save goes through
    bool append;
    bool batch; // under the table's file lock
};
const FailedSaveCase kFailedSaves[] = {
    {"a change, its record", "record.write", false, false},
    {"a change, a journal", "index.journal", false, false},
    {"a change, a write of an index file", "index.write", false, false},
    {"an append, its record", "append.record", true, false},
    {"an append, its count", "append.header", true, false},
    {"an append, a journal", "index.journal", true, false},
    {"an append, a write of an index file", "index.write", true, false},
    {"a batch, a journal", "index.journal", true, true},
    {"a batch, its records", "batch.records", true, true},
    {"a batch, its count", "batch.header", true, true},
    {"a batch, a write of an index file", "index.write", true, true},
};

TEST_P(SharedIndexFileMoves, AFailedSaveLeavesEveryFileUnlockedWithoutAChange)
{
    const DriverCase& dc = GetParam();
    const int wait = updateLockWaitMs();
    const auto restoreWait = HeldLock([wait] { setUpdateLockWaitMs(wait); });
    setUpdateLockWaitMs(50);
    for (const FailedSaveCase& c : kFailedSaves) {
        SCOPED_TRACE(c.label);
        int failed = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("failed at reach " + std::to_string(n));
            ASSERT_LT(n, 60) << "the save never got through";
            testsupport::TempDir dir;
            std::string path;
            std::vector<std::string> indexes;
            makeIndexedSample(dir, dc, "FAIL.DBF", 2, path, indexes);
            Table t;
            Error err;
            ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
            bool saved = false;
            {
                int reached = 0;
                setFaultHook(
                    [&](std::string_view step) { return step == c.step && ++reached == n; });
                const auto removeHook = HeldLock([] { setFaultHook({}); });
                if (c.append) {
                    saved = !c.batch || t.lockFile(err);
                    for (int k = 0; saved && k < (c.batch ? 3 : 1); ++k)
                        saved = t.appendRecord(
                            [&](Error& e) {
                                return t.putString("NAME", "Neu " + std::to_string(k), e);
                            },
                            err);
                    saved = t.unlockAll(&err) && saved;
                } else {
                    saved = t.go(1, &err) && t.lockRecord(err) &&
                            t.putString("NAME", "Geändert", err) &&
                            t.putString("ORT", "Anderswo", err) && t.flush(err);
                }
            }
            if (saved) {
                ASSERT_TRUE(t.close(&err)) << err.message;
                break;
            }
            ++failed;
            for (int k = 1; k <= t.indexCount(); ++k) {
                const SharedIndexFile& owner = IndexOwner(*t.index(k)).file();
                EXPECT_EQ(owner.state(), State::Reading)
                    << "index " << k << ": " << SharedIndexFile::stateName(owner.state());
                EXPECT_EQ(int(owner.hold()), int(SharedIndexFile::Hold::None)) << "index " << k;
            }
            for (const std::string& index : indexes)
                EXPECT_TRUE(updateLockFree(index)) << index << " stays locked";
            {
                Table other;
                Error e;
                ASSERT_TRUE(openSharedWithIndexes(other, path, indexes, e)) << e.message;
                EXPECT_TRUE(
                    other.appendRecord(
                        [&](Error& x) { return other.putString("NAME", "Andere", x); }, e) &&
                    other.unlockAll(&e))
                    << "another workstation is kept out: " << e.message;
                EXPECT_TRUE(other.close(&e)) << e.message;
            }
            EXPECT_TRUE(
                t.appendRecord([&](Error& x) { return t.putString("NAME", "Danach", x); }, err) &&
                t.unlockAll(&err))
                << "the next save of the same open: " << err.message;
            (void)t.unlockAll();
            EXPECT_TRUE(t.check(err)) << err.message;
            EXPECT_TRUE(t.close(&err)) << err.message;
            expectIndexesAgree(path, indexes);
        }
        EXPECT_GT(failed, 0) << "the step was never reached";
    }
}

// A shared open reads an index file under its update lock, which the file's owner takes for
// reading and gives back once the file is read: while another workstation holds it for writing
// (in the middle of a change) the open waits and is refused, leaving nothing locked, and succeeds
// once the writer is done; a reader beside it is no obstacle. A table held alone takes no lock.
TEST_P(SharedIndexFileMoves, AnOpenReadsTheIndexFileUnderItsOwnersReadLock)
{
    const DriverCase& dc = GetParam();
    const int wait = updateLockWaitMs();
    const auto restoreWait = HeldLock([wait] { setUpdateLockWaitMs(wait); });
    setUpdateLockWaitMs(50);
    struct Case {
        const char* label;
        ShareMode mode;
        std::optional<LockKind> other; // what another workstation holds of the update lock
        bool opens;
    };
    const Case cases[] = {
        {"shared, nobody holds the lock", ShareMode::Shared, std::nullopt, true},
        {"shared, another reads", ShareMode::Shared, LockKind::Read, true},
        {"shared, another writes", ShareMode::Shared, LockKind::Write, false},
        {"held alone, another writes", ShareMode::Exclusive, LockKind::Write, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::TempDir dir;
        std::string path;
        std::vector<std::string> indexes;
        makeIndexedSample(dir, dc, "OPEN.DBF", 2, path, indexes);
        const std::string& index = indexes[0];
        const int other = ::open(index.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        const auto closeOther = HeldLock([other] { ::close(other); });
        if (c.other) {
            ASSERT_TRUE(ofdLock(other, Index::updateLock(index), *c.other, false));
        }
        Table t;
        Error err;
        ASSERT_TRUE(t.open(path, c.mode, false, err)) << err.message;
        EXPECT_EQ(t.openIndex(index, err), c.opens) << err.message;
        if (!c.opens) {
            EXPECT_EQ(int(err.code), int(ErrorCode::LockFailed));
            EXPECT_EQ(t.indexCount(), 0);
            ofdUnlock(other, Index::updateLock(index));
            EXPECT_TRUE(updateLockFree(index)) << "the refused open keeps a lock";
            ASSERT_TRUE(t.openIndex(index, err)) << err.message;
        }
        ASSERT_EQ(t.indexCount(), 1);
        const SharedIndexFile& owner = IndexOwner(*t.index(1)).file();
        EXPECT_EQ(owner.state(), State::Reading) << SharedIndexFile::stateName(owner.state());
        EXPECT_EQ(int(owner.hold()), int(SharedIndexFile::Hold::None));
        ofdUnlock(other, Index::updateLock(index));
        if (c.mode == ShareMode::Shared) {
            EXPECT_TRUE(updateLockFree(index)) << "the lock taken for the reading stays";
        }
        ASSERT_TRUE(t.setOrder(1, &err) && t.goTop(&err)) << err.message;
        EXPECT_EQ(t.recno(), t.index(1)->first(err));
        EXPECT_TRUE(t.close(&err)) << err.message;
    }
}

// A table keeps the owners of its index files from save to save: whatever it attaches,
// detaches or rebuilds in between, the next saves (an append, and a change that leaves the keys of
// some files as they are) change exactly the files attached at their time, each with the keys of
// its records, and leave every other file as it was.
TEST_P(SharedIndexFileMoves, EverySaveChangesTheFilesAttachedAtItsTime)
{
    const DriverCase& dc = GetParam();
    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
    makeIndexedSample(dir, dc, "KEPT.DBF", 2, path, indexes);
    addAmountIndex(dir, dc, path, indexes);
    struct Step {
        const char* label;
        std::vector<size_t> attached; // places in `indexes`, in the order of attaching
        bool rebuilt;
    };
    const Step steps[] = {
        {"by name and by place", {0, 1}, false},
        {"by place alone", {1}, false},
        {"by amount and by name", {2, 0}, false},
        {"all three, rebuilt", {0, 1, 2}, true},
        {"none", {}, false},
        {"by name again", {0}, false},
        {"by name, then by place as well", {0, 1}, false},
    };
    Table t;
    Error err;
    ASSERT_TRUE(t.open(path, ShareMode::Shared, false, err)) << err.message;
    for (size_t k = 0; k < std::size(steps); ++k) {
        const Step& step = steps[k];
        SCOPED_TRACE(step.label);
        // The last step attaches one more file to those its previous save used.
        if (k + 1 < std::size(steps)) {
            ASSERT_TRUE(t.closeIndexes(&err)) << err.message;
        }
        for (const size_t i : step.attached) {
            if (k + 1 < std::size(steps) || i != 0) {
                ASSERT_TRUE(t.openIndex(indexes[i], err)) << err.message;
            }
        }
        if (step.rebuilt) {
            ASSERT_TRUE(t.reindex(err)) << err.message;
        }
        ASSERT_EQ(size_t(t.indexCount()), step.attached.size());
        std::vector<std::string> detached;
        for (size_t i = 0; i < indexes.size(); ++i)
            if (std::find(step.attached.begin(), step.attached.end(), i) == step.attached.end())
                detached.push_back(readFileBytes(indexes[i]));
        const std::string name = "Neu " + std::to_string(k);
        ASSERT_TRUE(t.appendRecord(
                        [&](Error& e) {
                            return t.putString("NAME", name, e) &&
                                   t.putString("ORT", "Ort " + std::to_string(k), e) &&
                                   t.putDouble("BETRAG", double(k) + 0.5, e);
                        },
                        err) &&
                    t.unlockAll(&err))
            << err.message;
        // Only the name changes: the files by place and by amount are set aside for this save.
        ASSERT_TRUE(t.go(1, &err) && t.lockRecord(err) &&
                    t.putString("NAME", "Geändert " + std::to_string(k), err) && t.flush(err) &&
                    t.unlockAll(&err))
            << err.message;
        // Read from disk by another open: each attached file holds the keys of this step's
        // records, added and changed (a file detached in an earlier step lacks earlier ones).
        for (const size_t i : step.attached) {
            Table reader;
            Error e;
            ASSERT_TRUE(reader.open(path, ShareMode::Shared, true, e) &&
                        reader.openIndex(indexes[i], e))
                << e.message;
            Index& ix = *reader.index(1);
            for (const uint32_t recno : {uint32_t(1), reader.recordCount()}) {
                ASSERT_TRUE(reader.go(recno, &e)) << e.message;
                EXPECT_TRUE(ix.seekExact(ix.keyOf(reader), recno, e))
                    << indexes[i] << " lacks the key of record " << recno;
            }
            EXPECT_TRUE(ix.check(e)) << e.message;
        }
        size_t d = 0;
        for (size_t i = 0; i < indexes.size(); ++i) {
            if (std::find(step.attached.begin(), step.attached.end(), i) == step.attached.end()) {
                EXPECT_EQ(readFileBytes(indexes[i]), detached[d++])
                    << indexes[i] << " was changed while detached";
            }
        }
    }
    EXPECT_TRUE(t.close(&err)) << err.message;
}

INSTANTIATE_TEST_SUITE_P(Formats, SharedIndexFileMoves, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
