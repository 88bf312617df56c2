// Two processes meeting on one table: whoever holds it exclusively (also only for reading, also
// while packing) keeps others out; a writer that cannot get the index locks times out without
// writing anything, and a retry succeeds; a writer killed in the middle of its work loses no
// record whose write had returned success.
#include "table_test_util.h"

#include "platform/xbase/fault.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace xbase;
using namespace table_test;

namespace
{

// A forked process and two pipes to step along with it.
class Peer
{
  public:
    explicit Peer(const std::function<int(Peer&)>& body)
    {
        int a[2], b[2];
        if (pipe(a) != 0 || pipe(b) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(a[1]);
            ::close(b[0]);
            in_ = a[0];
            out_ = b[1];
            const int rc = body(*this);
            std::fflush(stderr);
            _exit(rc);
        }
        ::close(a[0]);
        ::close(b[1]);
        out_ = a[1];
        in_ = b[0];
    }
    ~Peer()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        ::close(in_);
        ::close(out_);
    }
    void signal(char c = '.') { (void)!::write(out_, &c, 1); }
    void send(const std::string& s) { (void)!::write(out_, s.data(), s.size()); }
    // The next byte from the other side, 0 when it has gone.
    char wait()
    {
        char c = 0;
        return ::read(in_, &c, 1) == 1 ? c : 0;
    }
    int readFd() const { return in_; }
    pid_t pid() const { return pid_; }
    int exitCode()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
    bool reaped_ = false;
};

class TableSharing : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void SetUp() override { makeIndexedSample(dir, GetParam(), "SHARED.DBF", 1, path, indexes); }
    void TearDown() override { Table::setLockTimeout(0); }

    bool openShared(Table& t, Error& err, bool withIndexes = true)
    {
        if (!t.open(path, ShareMode::Shared, false, err))
            return false;
        for (const auto& i : indexes)
            if (withIndexes && !t.openIndex(i, err))
                return false;
        return true;
    }

    void expectIndexesAgree() { table_test::expectIndexesAgree(path, indexes); }

    testsupport::TempDir dir;
    std::string path;
    std::vector<std::string> indexes;
};

// What the other process does while it holds the table.
enum class Hold { ExclusiveReadOnly, Exclusive, Pack };

struct HoldCase {
    const char* label;
    Hold hold;
};

TEST_P(TableSharing, ASecondProcessIsRefusedWhileOneHoldsTheTable)
{
    const HoldCase cases[] = {
        {"exclusive read-only open", Hold::ExclusiveReadOnly},
        {"exclusive open", Hold::Exclusive},
        {"pack", Hold::Pack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Peer holder([&](Peer& me) {
            Table t;
            Error err;
            if (!t.open(path, ShareMode::Exclusive, c.hold == Hold::ExclusiveReadOnly, err))
                return 10;
            if (c.hold != Hold::Pack) {
                me.signal();
                me.wait();
                return 0;
            }
            for (const auto& i : indexes)
                if (!t.openIndex(i, err))
                    return 11;
            // The pack stops right before its files are swapped and lets the other side try.
            bool told = false;
            setFaultHook([&](std::string_view step) {
                if (step == "pack.backup" && !told) {
                    told = true;
                    me.signal();
                    me.wait();
                }
                return false;
            });
            const bool ok = t.pack(err);
            setFaultHook({});
            return ok && told ? 0 : 12;
        });
        ASSERT_EQ(holder.wait(), '.');
        for (const auto mode : {ShareMode::Shared, ShareMode::Exclusive}) {
            for (const bool readOnly : {false, true}) {
                Table t;
                Error err;
                EXPECT_FALSE(t.open(path, mode, readOnly, err));
                EXPECT_EQ(err.code, ErrorCode::AccessDenied);
                EXPECT_EQ(err.message,
                          "Die Tabelle " + path + " wird von einem anderen Programm benutzt.");
            }
        }
        holder.signal();
        EXPECT_EQ(holder.exitCode(), 0);
        Table t;
        Error err;
        EXPECT_TRUE(t.open(path, ShareMode::Shared, false, err)) << err.message;
    }
    // After the pack the deleted sample record is gone and the swapped indexes agree.
    Table t;
    Error err;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, true, err));
    EXPECT_EQ(t.recordCount(), sampleRows().size() - 1);
    t.close();
    expectIndexesAgree();
}

TEST_P(TableSharing, AnExclusiveOpenIsRefusedWhileAnotherProcessReads)
{
    Table reader;
    Error err;
    ASSERT_TRUE(reader.open(path, ShareMode::Shared, true, err));
    Peer other([&](Peer&) {
        Table t;
        Error e;
        const bool refused =
            !t.open(path, ShareMode::Exclusive, true, e) && e.code == ErrorCode::AccessDenied;
        return refused ? 0 : 1;
    });
    EXPECT_EQ(other.exitCode(), 0);
}

TEST_P(TableSharing, AnIndexLockHeldElsewhereMakesTheWriterTimeOutWithoutWritingAndARetrySucceeds)
{
    Table t, appender;
    Error err;
    ASSERT_TRUE(openShared(t, err)) << err.message;
    ASSERT_TRUE(openShared(appender, err)) << err.message;
    Peer locker([&](Peer& me) {
        const int fd = ::open(indexes[1].c_str(), O_RDWR);
        if (fd < 0 || !ofdLock(fd, {kUpdateLockOffset, 1}, LockKind::Write, false))
            return 1;
        me.signal();
        me.wait();
        return 0;
    });
    ASSERT_EQ(locker.wait(), '.');
    Table::setLockTimeout(50);
    struct stat before {
    };
    ASSERT_EQ(stat(path.c_str(), &before), 0);

    ASSERT_TRUE(t.go(1, &err));
    ASSERT_TRUE(t.lockRecord(err)) << err.message;
    ASSERT_TRUE(t.putString("NAME", "Neu, Name", err));
    ASSERT_TRUE(t.putString("ORT", "Neustadt", err));
    ASSERT_TRUE(t.putString("NOTIZ", "kurz", err)); // fits into the old memo's blocks
    EXPECT_FALSE(t.unlockAll(&err));
    EXPECT_EQ(err.code, ErrorCode::LockFailed);
    EXPECT_TRUE(t.isRecordLocked(1)) << "the pending change keeps its lock";

    // An append that cannot update the indexes leaves the table as it was.
    EXPECT_FALSE(appender.appendBlank(err));
    EXPECT_EQ(err.code, ErrorCode::LockFailed);
    EXPECT_EQ(appender.recordCount(), sampleRows().size());
    appender.close();
    struct stat during {
    };
    ASSERT_EQ(stat(path.c_str(), &during), 0);
    EXPECT_EQ(during.st_size, before.st_size);

    locker.signal();
    ASSERT_EQ(locker.exitCode(), 0);
    {
        // Nothing of the change reached the file: the table still agrees with its indexes.
        Table check;
        ASSERT_TRUE(check.open(path, ShareMode::Shared, true, err));
        ASSERT_TRUE(check.go(1, &err));
        EXPECT_EQ(check.getTrimmed("NAME"), sampleRows()[0].name);
        std::string memo;
        ASSERT_TRUE(check.getMemo(check.fieldIndex("NOTIZ"), memo, err));
        EXPECT_EQ(memo, sampleRows()[0].notiz) << "the old record keeps its old memo text";
    }
    EXPECT_TRUE(t.unlockAll(&err)) << err.message;
    t.close();
    expectIndexesAgree();
    Table after;
    ASSERT_TRUE(after.open(path, ShareMode::Shared, true, err));
    ASSERT_TRUE(after.go(1, &err));
    EXPECT_EQ(after.getTrimmed("NAME"), "Neu, Name");
    std::string memo;
    ASSERT_TRUE(after.getMemo(after.fieldIndex("NOTIZ"), memo, err));
    EXPECT_EQ(memo, "kurz");
}

TEST_P(TableSharing, AWriterKilledMidRunLosesNoConfirmedRecordAndNoMemoPointsOutside)
{
    Peer writer([&](Peer& me) {
        Table t;
        Error err;
        if (!openShared(t, err))
            return 1;
        for (int i = 0;; ++i) {
            const std::string name = std::string("K").append(std::to_string(10000 + i));
            if (!t.appendBlank(err) || !t.putString("NAME", name, err) ||
                !t.putString("ORT", "O" + std::to_string(i % 7), err) ||
                !t.putString("NOTIZ", name + std::string(size_t(50 + i % 300), 'x'), err) ||
                !t.unlockAll(&err))
                return 2;
            if (i % 4 == 0 && t.go(1 + uint32_t(i) % t.recordCount(), &err) && t.lockRecord(err)) {
                if (!t.putString("NOTIZ",
                                 t.getTrimmed("NAME") + std::string(size_t(400 + i % 500), 'y'),
                                 err) ||
                    !t.unlockAll(&err))
                    return 3;
            }
            // Only now is the record confirmed.
            me.send(name + "\n");
        }
    });
    // Confirmations are read until enough have come; then the writer dies mid-run.
    std::set<std::string> confirmed;
    std::string line;
    while (confirmed.size() < 150) {
        const char ch = writer.wait();
        ASSERT_NE(ch, 0) << "writer ended early";
        if (ch == '\n')
            confirmed.insert(std::exchange(line, {}));
        else
            line += ch;
    }
    kill(writer.pid(), SIGKILL);
    writer.exitCode();

    Table t;
    Error err;
    ASSERT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    for (const auto& i : indexes)
        ASSERT_TRUE(t.openIndex(i, err)) << err.message;
    ASSERT_TRUE(t.reindex(err)) << err.message;
    std::set<std::string> present;
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        ASSERT_TRUE(t.go(r, &err));
        present.insert(t.getTrimmed("NAME"));
        std::string memo;
        EXPECT_TRUE(t.getMemo(t.fieldIndex("NOTIZ"), memo, err))
            << "record " << r << ": " << err.message;
    }
    for (const auto& name : confirmed)
        EXPECT_TRUE(present.count(name)) << name;
    t.close();
    expectIndexesAgree();
}

// The start of the program after a crash: an index file left in the middle of a change is
// rebuilt (as the start-up index check does), then every key is checked against its record.
// Returns the number of disagreeing keys; `rebuilt` counts the files that needed the rebuild.
size_t faultsAfterNextOpen(const std::string& path, const std::vector<std::string>& indexes,
                           int& rebuilt)
{
    Table t;
    Error err;
    EXPECT_TRUE(t.open(path, ShareMode::Exclusive, false, err)) << err.message;
    bool interrupted = false;
    for (const auto& i : indexes) {
        interrupted = Index::changeInterrupted(i) || interrupted;
        EXPECT_TRUE(t.openIndex(i, err)) << err.message;
    }
    if (interrupted) {
        ++rebuilt;
        EXPECT_TRUE(t.reindex(err)) << err.message;
    }
    std::vector<KeyFault> faults;
    if (t.check(err, &faults))
        return 0;
    ADD_FAILURE() << err.message;
    return std::max<size_t>(faults.size(), 1);
}

// A writer killed at each step of a save in turn (right before its record write, before each
// key change, before each index page write): the next open finds index and records agreeing,
// or finds the mark of the unfinished change and rebuilds; no stale key goes unnoticed.
TEST_P(TableSharing, AWriterKilledAtAnyStepOfASaveLeavesNoUnnoticedStaleKey)
{
    int rebuilt = 0;
    size_t faults = 0;
    int n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 200) << "the save never got through";
        Peer writer([&](Peer&) {
            Table t;
            Error err;
            if (!openShared(t, err) || !t.appendBlank(err))
                return 1;
            int steps = 0;
            setFaultHook([&](std::string_view) {
                if (++steps == n)
                    ::raise(SIGKILL);
                return false;
            });
            const bool ok = t.putString("NAME", "Zuletzt, Gekommen", err) &&
                            t.putString("ORT", "Irgendwo", err) && t.unlockAll(&err);
            setFaultHook({});
            return ok ? 0 : 2;
        });
        const int rc = writer.exitCode();
        faults += faultsAfterNextOpen(path, indexes, rebuilt);
        if (rc == 0)
            break; // the save ran past the last step
        ASSERT_EQ(rc, -1) << "the writer failed instead of being killed";
    }
    std::printf("[ %s ] kill points: %d, rebuilt after the next open: %d, index faults: %zu\n",
                GetParam().label, n - 1, rebuilt, faults);
    EXPECT_EQ(faults, 0u);
    EXPECT_GT(rebuilt, 0);
}

// Writers append to one table while one of them is killed at a random moment, round after
// round; after each round the next open (with the start's rebuild of a file left in the middle
// of a change) finds every key agreeing with its record.
TEST_P(TableSharing, WritersKilledAtRandomLeaveNoIndexFaultAfterTheNextOpen)
{
    constexpr int kRounds = 8;
    constexpr int kWriters = 3;
    std::mt19937 rng(4711);
    int rebuilt = 0;
    size_t faults = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<Peer>> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.push_back(std::make_unique<Peer>([&, w](Peer& me) {
                Table t;
                Error err;
                if (!openShared(t, err))
                    return 1;
                for (int i = 0; w == 0 || i < 40; ++i) {
                    const std::string name = "R" + std::to_string(round) + "W" + std::to_string(w) +
                                             "-" + std::to_string(1000 + i);
                    // A writer that meets the mark of a killed one is refused: it stops.
                    if (!t.appendBlank(err) || !t.putString("NAME", name, err) ||
                        !t.putString("ORT", "O" + std::to_string(i % 5), err) || !t.unlockAll(&err))
                        return err.code == ErrorCode::CorruptIndex ? 0 : 2;
                    if (i == 3)
                        me.signal();
                }
                return 0;
            }));
        ASSERT_EQ(writers[0]->wait(), '.');
        ::usleep(useconds_t(rng() % 4000));
        kill(writers[0]->pid(), SIGKILL);
        writers[0]->exitCode();
        for (int w = 1; w < kWriters; ++w)
            EXPECT_EQ(writers[size_t(w)]->exitCode(), 0);
        writers.clear();
        faults += faultsAfterNextOpen(path, indexes, rebuilt);
    }
    std::printf("[ %s ] rounds: %d, rebuilt after the next open: %d, index faults: %zu\n",
                GetParam().label, kRounds, rebuilt, faults);
    EXPECT_EQ(faults, 0u);
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableSharing, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
