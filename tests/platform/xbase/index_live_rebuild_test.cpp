// A live workstation's rebuild in place of an index file that a writer which died in the middle
// of its change left marked: it leaves another xBase program's writer no key twice, whatever
// record locks of this engine's workstations stand beside that program's lock, and the dead
// writer's mark goes only with a rebuilt file that is on the disk.
#include "index_replace_fixture.h"
#include "other_programs_writer.h"
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/index.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;
using namespace table_test;
using namespace index_replace;

namespace
{

class LiveRebuild : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void TearDown() override { setFaultHook({}); }
    Fixture makeFixture(int copies) { return makeReplaceFixture(dir, GetParam(), copies); }

    testsupport::TempDir dir;
    Fixture fixture;
};

// A live workstation's rebuild gives another xBase program's writer no key twice. Such a
// program writes an appended or changed record under its record lock before it takes the index
// lock and then adds the record's key; a rebuild from the records in between would hold that key
// already. The rebuild waits for such a lock; while it stands (the wait given up here at once)
// or when it is taken while a file is built, the files stay marked and are rebuilt at the first
// lock after it was given back. A record lock of one of this engine's workstations (which writes
// a record and its keys under the index locks) does not hold the rebuild up.
TEST_P(LiveRebuild, ALiveRebuildLeavesAnotherProgramsWriterNoKeyTwice)
{
    enum class Other { None, Stands, GivenBackInTheWait, TakenInTheBuild };
    // `ours`: the record a workstation of this engine holds locked (0: none), opened before the
    // other program took its lock, so that the system names that lock first.
    const struct {
        const char* label;
        Other other;
        uint32_t ours;
        bool rebuilt;
    } kCases[] = {
        {"another program's record lock that stands", Other::Stands, 0, false},
        {"another program's record lock given back in the wait", Other::GivenBackInTheWait, 0,
         true},
        {"another program's record lock taken while a file is built", Other::TakenInTheBuild, 0,
         false},
        {"a record lock of a workstation of this engine", Other::None, 3, true},
        {"another program's record lock below one of ours taken earlier", Other::Stands, 6, false},
        {"another program's record lock above one of ours taken earlier", Other::Stands, 1, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        fixture = makeFixture(10);
        leaveADeadWritersMark(fixture.path, fixture.indexes);
        Error err;
        Table mine;
        ASSERT_TRUE(mine.open(fixture.path, ShareMode::Shared, false, err)) << err.message;
        auto other = std::make_unique<OtherProgramsWriter>(fixture.path, mine.lockScheme(), 3);
        if (c.ours != 0) {
            ASSERT_TRUE(mine.go(c.ours, &err) && mine.lockRecord(err)) << err.message;
        }
        if (c.other == Other::Stands || c.other == Other::GivenBackInTheWait) {
            ASSERT_TRUE(other->lock());
        }
        int waited = 0, taken = 0;
        setFaultHook([&](std::string_view step) {
            if (step == "index.rebuild.wait") {
                ++waited;
                return c.other == Other::Stands ||
                       (c.other == Other::GivenBackInTheWait && !other->unlock());
            }
            if (c.other == Other::TakenInTheBuild && taken == 0 && step == "index.write")
                taken = other->lock() ? 1 : -1;
            return false;
        });
        Table next;
        ASSERT_TRUE(openSharedWithIndexes(next, fixture.path, fixture.indexes, err) &&
                    next.setOrder(1, &err))
            << err.message;
        next.seek("Tot", false, &err);
        setFaultHook({});
        EXPECT_EQ(waited > 0, c.other == Other::Stands || c.other == Other::GivenBackInTheWait);
        EXPECT_EQ(taken, c.other == Other::TakenInTheBuild ? 1 : 0);
        for (const auto& i : fixture.indexes)
            EXPECT_EQ(Index::changeInterrupted(i), !c.rebuilt) << i;

        ASSERT_TRUE(other->unlock());
        ASSERT_TRUE(mine.close(&err)) << err.message;
        EXPECT_TRUE(next.seek("Tot", false, &err))
            << "not rebuilt once the lock was given back: " << err.message;
        EXPECT_TRUE(next.check(err)) << err.message;
        ASSERT_TRUE(next.close(&err)) << err.message;
        other.reset(); // its open keeps an exclusive open out
        EXPECT_EQ(expectNoneSilentlyWrong(fixture), 0);
    }
}

// While another xBase program's record lock keeps a dead writer's index file from its live
// rebuild, every save of this engine is refused as a lock that may be asked for again
// (LockBlocked: the record lock itself once this workstation knows of the mark), naming that
// program's lock and the file, never as damage nobody can put right; the first save after that
// lock ends rebuilds the file and goes through.
TEST_P(LiveRebuild, ASaveMeetingAnotherProgramsLockIsRefusedForARetry)
{
    const struct {
        const char* label;
        std::function<bool(Table&, Error&)> save;
    } kSaves[] = {
        {"a record's change",
         [](Table& t, Error& e) {
             return t.go(1, &e) && t.lockRecord(e) && t.putString("NAME", "Neu, Name", e) &&
                    t.unlockAll(&e);
         }},
        {"an append",
         [](Table& t, Error& e) {
             return t.appendRecord([&](Error& x) { return t.putString("NAME", "Neu, Satz", x); },
                                   e) &&
                    t.unlockAll(&e);
         }},
    };
    for (const auto& c : kSaves) {
        SCOPED_TRACE(c.label);
        fixture = makeFixture(10);
        leaveADeadWritersMark(fixture.path, fixture.indexes);
        Error err;
        Table ws;
        ASSERT_TRUE(openSharedWithIndexes(ws, fixture.path, fixture.indexes, err)) << err.message;
        auto other = std::make_unique<OtherProgramsWriter>(fixture.path, ws.lockScheme(), 3);
        ASSERT_TRUE(other->lock());
        // The rebuild's wait for that lock is given up at once.
        setFaultHook([](std::string_view at) { return at == "index.rebuild.wait"; });
        for (int tries = 1; tries <= 2; ++tries) {
            SCOPED_TRACE("try " + std::to_string(tries));
            Error refused;
            EXPECT_FALSE(c.save(ws, refused));
            EXPECT_EQ(refused.code, ErrorCode::LockBlocked) << refused.message;
            EXPECT_NE(refused.message.find("Ein anderes Programm hält einen Satz der Tabelle " +
                                           fixture.path + " gesperrt"),
                      std::string::npos)
                << refused.message;
            EXPECT_NE(refused.message.find("Indexdatei"), std::string::npos) << refused.message;
        }
        for (const auto& i : fixture.indexes)
            EXPECT_TRUE(Index::changeInterrupted(i)) << i;
        setFaultHook({});
        ASSERT_TRUE(other->unlock());
        EXPECT_TRUE(c.save(ws, err)) << "refused after the lock ended: " << err.message;
        for (const auto& i : fixture.indexes)
            EXPECT_FALSE(Index::changeInterrupted(i)) << i << " was not rebuilt";
        EXPECT_TRUE(ws.check(err)) << err.message;
        ASSERT_TRUE(ws.close(&err)) << err.message;
        other.reset();
        EXPECT_EQ(expectNoneSilentlyWrong(fixture), 0);
    }
}

// A record or file lock refused by another xBase program's lock of a record is told as that
// program's (LockBlocked, so that a save asks to try again and names it), one refused by another
// workstation of this system as that workstation's (LockFailed), and neither leaves a lock behind:
// the same lock is taken once the holder lets go.
TEST_P(LiveRebuild, ARefusedLockNamesWhoHoldsIt)
{
    const struct {
        const char* label;
        bool file;
        bool otherProgram;
        ErrorCode code;
        const char* named;
    } kCases[] = {
        {"record, another program", false, true, ErrorCode::LockBlocked,
         "Ein anderes Programm hält einen Satz der Tabelle "},
        {"file, another program", true, true, ErrorCode::LockBlocked,
         "Ein anderes Programm hält die Tabelle "},
        {"record, another workstation", false, false, ErrorCode::LockFailed,
         "von einem anderen Benutzer gesperrt"},
        {"file, another workstation", true, false, ErrorCode::LockFailed,
         "von einem anderen Benutzer gesperrt"},
    };
    fixture = makeFixture(10);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Error err;
        Table mine;
        ASSERT_TRUE(openSharedWithIndexes(mine, fixture.path, fixture.indexes, err)) << err.message;
        std::unique_ptr<OtherProgramsWriter> other;
        Table workstation;
        if (c.otherProgram) {
            other = std::make_unique<OtherProgramsWriter>(fixture.path, mine.lockScheme(), 3);
            ASSERT_TRUE(other->lock());
        } else {
            ASSERT_TRUE(openSharedWithIndexes(workstation, fixture.path, fixture.indexes, err))
                << err.message;
            ASSERT_TRUE(workstation.go(3, &err) && workstation.lockRecord(err)) << err.message;
        }
        Error refused;
        EXPECT_FALSE(c.file ? mine.lockFile(refused) : mine.lockRecord(3, refused));
        EXPECT_EQ(refused.code, c.code) << refused.message;
        EXPECT_NE(refused.message.find(c.named), std::string::npos) << refused.message;
        EXPECT_NE(refused.message.find(fixture.path), std::string::npos) << refused.message;

        if (other) {
            ASSERT_TRUE(other->unlock());
        } else {
            ASSERT_TRUE(workstation.unlockAll(&err)) << err.message;
        }
        EXPECT_TRUE(c.file ? mine.lockFile(err) : mine.lockRecord(3, err)) << err.message;
        EXPECT_TRUE(mine.unlockAll(&err)) << err.message;
        ASSERT_TRUE(mine.close(&err)) << err.message;
        if (!other) {
            ASSERT_TRUE(workstation.close(&err)) << err.message;
        }
    }
}

// A live workstation's rebuild of a dead writer's index file whose sync fails (and with
// `andAfter` every step of an index file after it too, the putting back included) leaves that
// file marked: the dead writer's mark goes only with a rebuilt file whose headers and pages are
// on the disk. The next save rebuilds it and goes on.
TEST_P(LiveRebuild, AFailedSyncOfALiveRebuildKeepsTheDeadWritersMark)
{
    const std::string_view kSync = "index.sync:";
    for (const bool andAfter : {false, true}) {
        SCOPED_TRACE(andAfter ? "and every step after it" : "the sync alone");
        int failures = 0;
        for (int n = 1;; ++n) {
            SCOPED_TRACE("failing at sync " + std::to_string(n));
            ASSERT_LT(n, 100) << "the rebuild never got through";
            fixture = makeFixture(10);
            leaveADeadWritersMark(fixture.path, fixture.indexes);
            int syncs = 0;
            bool failing = false;
            std::string failedOn;
            setFaultHook([&](std::string_view at) {
                if (failing)
                    return indexStep(at);
                if (at.substr(0, kSync.size()) != kSync || ++syncs != n)
                    return false;
                failedOn = std::string(at.substr(kSync.size()));
                failing = andAfter;
                return true;
            });
            Error err;
            {
                Table next;
                if (openSharedWithIndexes(next, fixture.path, fixture.indexes, err) &&
                    next.setOrder(1, &err))
                    next.seek("Tot", false, &err);
            }
            setFaultHook({});
            if (failedOn.empty())
                break;
            ++failures;
            EXPECT_TRUE(Index::changeInterrupted(failedOn))
                << failedOn << ": the dead writer's mark went with a rebuild not on the disk";
            expectNoneSilentlyWrong(fixture);

            Table t;
            ASSERT_TRUE(openSharedWithIndexes(t, fixture.path, fixture.indexes, err))
                << err.message;
            EXPECT_TRUE(
                t.appendRecord([&](Error& x) { return t.putString("NAME", "Danach", x); }, err) &&
                t.unlockAll(&err))
                << "the next save is refused: " << err.message;
            for (const auto& i : fixture.indexes)
                EXPECT_FALSE(Index::changeInterrupted(i)) << i << " was not rebuilt";
            EXPECT_TRUE(t.check(err)) << err.message;
            ASSERT_TRUE(t.close(&err)) << err.message;
        }
        EXPECT_GT(failures, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, LiveRebuild, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
