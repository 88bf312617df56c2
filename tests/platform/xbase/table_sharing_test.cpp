// Two processes meeting on one table: whoever holds it exclusively (also only for reading, also
// while packing) keeps others out; a writer that cannot get the index locks times out without
// writing anything, and a retry succeeds; a writer killed in the middle of its work loses no
// record whose write had returned success, and costs the other workstations nothing: they go on
// saving without a refusal, find what they search, and every index agrees with the table.
#include "table_test_util.h"

#include "platform/xbase/dbf_tail.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

    // Another workstation that holds the update lock of index file `file` until told to end.
    static std::function<int(Peer&)> holdingUpdateLock(const std::string& file)
    {
        return [file](Peer& me) {
            const int fd = ::open(file.c_str(), O_RDWR);
            if (fd < 0 || !ofdLock(fd, Index::updateLock(file), LockKind::Write, false))
                return 1;
            me.signal();
            me.wait();
            return 0;
        };
    }

    // Another workstation that renames record 1 to `name` and dies at the first index page it
    // writes after the record: its marks and journals stay.
    std::function<int(Peer&)> dyingAfterTheRecord(const std::string& name)
    {
        return [this, name](Peer&) {
            Table t;
            Error e;
            if (!openShared(t, e) || !t.go(1, &e) || !t.lockRecord(e) ||
                !t.putString("NAME", name, e))
                return 1;
            bool recordWritten = false;
            setFaultHook([&](std::string_view step) {
                if (recordWritten && step == "index.write")
                    ::raise(SIGKILL);
                recordWritten = recordWritten || step == "record.write";
                return false;
            });
            return t.unlockAll(&e) ? 0 : 2;
        };
    }

    // A third index file, on a number, for the tests of writers that keep three of them.
    void addNumberIndex() { addAmountIndex(dir, GetParam(), path, indexes); }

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
    EXPECT_TRUE(t.close());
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
    Peer locker(holdingUpdateLock(indexes[1]));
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
    EXPECT_TRUE(appender.close());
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
    EXPECT_TRUE(t.close());
    expectIndexesAgree();
    Table after;
    ASSERT_TRUE(after.open(path, ShareMode::Shared, true, err));
    ASSERT_TRUE(after.go(1, &err));
    EXPECT_EQ(after.getTrimmed("NAME"), "Neu, Name");
    std::string memo;
    ASSERT_TRUE(after.getMemo(after.fieldIndex("NOTIZ"), memo, err));
    EXPECT_EQ(memo, "kurz");
}

// A save locks only the index files whose keys it changes: while another workstation holds the
// update lock of the ORT index, saves that leave ORT as it is go through at once (a new name, or a
// field no index holds); one that changes ORT waits, is refused and stays pending, and its retry
// succeeds once the lock is free.
TEST_P(TableSharing, AnIndexLockHeldElsewhereStopsOnlyTheSavesThatChangeItsKeys)
{
    Table t;
    Error err;
    ASSERT_TRUE(openShared(t, err)) << err.message;
    Peer locker(holdingUpdateLock(indexes[1]));
    ASSERT_EQ(locker.wait(), '.');
    Table::setLockTimeout(50);

    const auto save = [&](uint32_t recno, const char* field, const std::string& value) {
        return t.go(recno, &err) && t.lockRecord(err) && t.putString(field, value, err) &&
               t.unlockAll(&err);
    };
    EXPECT_TRUE(save(2, "NAME", "Anders, Neu")) << err.message;
    EXPECT_TRUE(t.go(3, &err) && t.lockRecord(err) && t.putDouble("BETRAG", 99.5, err) &&
                t.putString("NOTIZ", "nur Text", err) && t.unlockAll(&err))
        << err.message;
    EXPECT_FALSE(save(1, "ORT", "Neustadt"));
    EXPECT_EQ(err.code, ErrorCode::LockFailed);
    EXPECT_TRUE(t.isRecordLocked(1)) << "the pending change keeps its lock";
    {
        Table check;
        ASSERT_TRUE(check.open(path, ShareMode::Shared, true, err)) << err.message;
        ASSERT_TRUE(check.go(2, &err));
        EXPECT_EQ(check.getTrimmed("NAME"), "Anders, Neu");
        ASSERT_TRUE(check.go(3, &err));
        EXPECT_DOUBLE_EQ(check.getDouble("BETRAG"), 99.5);
        ASSERT_TRUE(check.go(1, &err));
        EXPECT_EQ(check.getTrimmed("ORT"), sampleRows()[0].ort) << "the refused save wrote nothing";
    }

    // Once the lock is free the pending change goes through: the ORT index finds it, and every
    // index agrees with the table.
    locker.signal();
    ASSERT_EQ(locker.exitCode(), 0);
    EXPECT_TRUE(t.unlockAll(&err)) << err.message;
    ASSERT_TRUE(t.setOrder(2, &err)) << err.message;
    EXPECT_TRUE(t.seek("Neustadt", false, &err)) << err.message;
    EXPECT_EQ(t.recno(), 1u);
    EXPECT_TRUE(t.close());
    expectIndexesAgree();
}

// A record appended with its fields reaches the other workstation whole: found by its key, with
// every field and its memo, and locked by the writer until it unlocks. A fill that fails, or that
// tries to move the table, appends nothing and leaves the writer on the record it stood on.
TEST_P(TableSharing, ARecordAppendedWithItsFieldsArrivesWholeOrNotAtAll)
{
    Table writer, reader;
    Error err;
    ASSERT_TRUE(openShared(writer, err) && openShared(reader, err)) << err.message;
    ASSERT_TRUE(writer.go(1, &err)) << err.message;
    const std::string firstName = writer.getTrimmed("NAME");
    const uint32_t before = reader.recordCount();
    const struct {
        const char* label;
        std::function<bool(Error&)> fill;
    } refused[] = {
        {"a field refuses its value",
         [&](Error& e) {
             return writer.putString("NAME", "Halb, Gefüllt", e) &&
                    writer.putString("BETRAG", "keine Zahl", e);
         }},
        {"the fill moves the table",
         [&](Error& e) {
             return writer.putString("NAME", "Halb, Gefüllt", e) && writer.go(1, &e);
         }},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        err = {};
        EXPECT_FALSE(writer.appendRecord(c.fill, err));
        EXPECT_TRUE(err);
        EXPECT_EQ(reader.recordCount(), before);
        EXPECT_EQ(writer.recno(), 1u);
        EXPECT_EQ(writer.getTrimmed("NAME"), firstName);
    }

    err = {};
    ASSERT_TRUE(writer.appendRecord(
        [&](Error& e) {
            return writer.putString("NAME", "Gefüllt, Ganz", e) &&
                   writer.putString("ORT", "Mitte", e) && writer.putDouble("BETRAG", 12.5, e) &&
                   writer.putString("NOTIZ", "Notiz des neuen Satzes", e);
        },
        err))
        << err.message;
    EXPECT_EQ(writer.recno(), before + 1);
    EXPECT_TRUE(writer.isRecordLocked(before + 1));
    ASSERT_TRUE(reader.setOrder(1, &err)) << err.message;
    ASSERT_TRUE(reader.seek("Gefüllt, Ganz", false, &err)) << err.message;
    ASSERT_TRUE(reader.found());
    EXPECT_EQ(reader.recno(), before + 1);
    EXPECT_EQ(reader.getTrimmed("ORT"), "Mitte");
    EXPECT_DOUBLE_EQ(reader.getDouble(reader.fieldIndex("BETRAG")), 12.5);
    std::string memo;
    EXPECT_TRUE(reader.getMemo(reader.fieldIndex("NOTIZ"), memo, err)) << err.message;
    EXPECT_EQ(memo, "Notiz des neuen Satzes");
    EXPECT_FALSE(reader.lockRecord(before + 1, err)) << "the writer holds its new record";
    ASSERT_TRUE(writer.unlockAll(&err)) << err.message;
    EXPECT_TRUE(reader.lockRecord(before + 1, err)) << err.message;
    ASSERT_TRUE(reader.unlockAll(&err)) << err.message;
    EXPECT_TRUE(writer.close());
    EXPECT_TRUE(reader.close());
    expectIndexesAgree();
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
                !t.putString("ORT", std::string("O").append(std::to_string(i % 7)), err) ||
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

    // As the start does: the count put right first (the writer may have died between a record
    // and its count, which waits for the record on the disk), then the indexes rebuilt.
    const TailRepair repair = putCountRight(path);
    ASSERT_NE(repair.kind, TailRepair::Kind::Failed) << repair.message;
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
    EXPECT_TRUE(t.close());
    expectIndexesAgree();
}

// Whether the index file at `path` carries the mark of a change in progress (header byte 279).
bool markedOnDisk(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    const int b = std::fseek(f, 279, SEEK_SET) == 0 ? std::fgetc(f) : 0;
    std::fclose(f);
    return b > 0;
}

// Whether a workstation that keeps the table open saves a record after another one died, and
// every index agrees with the table afterwards (checked by the same workstation, as it goes on
// working). Counts a refused save and the disagreeing keys.
void saveAndCheck(Table& t, const std::string& name, double amount, int& refused, size_t& faults)
{
    Error err;
    if (!(t.appendBlank(err) && t.putString("NAME", name, err) &&
          t.putDouble("BETRAG", amount, err) && t.putString("NOTIZ", "von " + name, err) &&
          t.unlockAll(&err))) {
        ++refused;
        ADD_FAILURE() << "save refused: " << err.message;
    }
    std::vector<KeyFault> found;
    if (!t.check(err, &found)) {
        faults += std::max<size_t>(found.size(), 1);
        ADD_FAILURE() << err.message;
    }
}

// A writer killed at each step of its saves in turn (each key change, each journal write, each
// mark, each page write, the record and count writes, each clearing of a mark and each emptying
// of a journal) of an append, its fields, and a key change of a stored record: saved record by
// record, each under the table's file lock (as a candidate's save holds it), or all in one batch
// under the file lock (as an import or a bulk change writes). The workstation that has the table
// open all the while saves its next record without a refusal, every index agrees with the table
// after it, and no file is left for a rebuild.
TEST_P(TableSharing, AWriterKilledAtAnyStepOfASaveCostsTheOtherWorkstationNothing)
{
    addNumberIndex();
    enum class Saves { RecordByRecord, EachUnderTheFileLock, OneBatch };
    const struct {
        const char* label;
        Saves saves;
        bool filled; // the new record is appended with its fields (appendRecord)
    } cases[] = {{"record by record", Saves::RecordByRecord, false},
                 {"record by record, appended with its fields", Saves::RecordByRecord, true},
                 {"each save under the file lock", Saves::EachUnderTheFileLock, false},
                 {"one batch under the file lock", Saves::OneBatch, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Table survivor;
        Error err;
        ASSERT_TRUE(openShared(survivor, err)) << err.message;
        int marked = 0, refused = 0, leftForRebuild = 0;
        size_t faults = 0;
        int n = 1;
        for (;; ++n) {
            ASSERT_LT(n, 400) << "the saves never got through";
            Peer writer([&](Peer&) {
                Table t;
                Error e;
                if (!openShared(t, e))
                    return 1;
                int steps = 0;
                setFaultHook([&](std::string_view) {
                    if (++steps == n)
                        ::raise(SIGKILL);
                    return false;
                });
                const auto lock = [&] { return c.saves == Saves::RecordByRecord || t.lockFile(e); };
                // Within one batch the saves end only at the last unlock.
                const auto endSave = [&] { return c.saves == Saves::OneBatch || t.unlockAll(&e); };
                const auto lockStored = [&] {
                    return c.saves == Saves::OneBatch         ? true
                           : c.saves == Saves::RecordByRecord ? t.lockRecord(e)
                                                              : lock();
                };
                const auto fill = [&](Error& x) {
                    return t.putString("NAME", "Zuletzt, Gekommen", x) &&
                           t.putString("ORT", "Irgendwo", x) && t.putDouble("BETRAG", 7.5, x) &&
                           t.putString("NOTIZ", "Notiz des Satzes", x);
                };
                const bool ok =
                    lock() && (c.filled ? t.appendRecord(fill, e) : t.appendBlank(e) && fill(e)) &&
                    endSave() &&
                    (c.saves != Saves::OneBatch ||
                     (t.appendBlank(e) && t.putString("NAME", "Dazu, Gekommen", e))) &&
                    t.go(1, &e) && lockStored() &&
                    t.putString("NAME", "Umbenannt " + std::to_string(n), e) &&
                    t.putDouble("BETRAG", double(n), e) && t.unlockAll(&e);
                setFaultHook({});
                return ok ? 0 : 2;
            });
            const int rc = writer.exitCode();
            for (const auto& i : indexes)
                marked += markedOnDisk(i) ? 1 : 0;
            saveAndCheck(survivor, "Danach " + std::to_string(n), -double(n), refused, faults);
            for (const auto& i : indexes)
                leftForRebuild += Index::changeInterrupted(i) ? 1 : 0;
            if (rc == 0)
                break; // the saves ran past the last step
            ASSERT_EQ(rc, -1) << "the writer failed instead of being killed";
        }
        std::printf("[ %s ] %s: kill points: %d, marks left by the killed writer: %d, refused "
                    "saves: %d, index faults: %zu, files left for a rebuild: %d\n",
                    GetParam().label, c.label, n - 1, marked, refused, faults, leftForRebuild);
        EXPECT_EQ(refused, 0);
        EXPECT_EQ(faults, 0u);
        EXPECT_EQ(leftForRebuild, 0);
        EXPECT_GT(marked, 0) << "no kill left a change half done";
    }
}

// Whether the index file at `path` carries the mark of a writer that ended in the middle of a
// change: read under the file's update lock, which every live writer holds while its mark is set.
bool deadMarkOnDisk(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool marked = false;
    if (ofdLockTimed(fd, Index::updateLock(path), LockKind::Read, 5000)) {
        marked = markedOnDisk(path);
        ofdUnlock(fd, Index::updateLock(path));
    }
    ::close(fd);
    return marked;
}

// Eight workstations append to one table with a memo and three index files, round after round,
// half of them each save under the table's file lock (as a candidate's save does), every other
// append with its fields set before the record is appended; in each round
// one of them is killed at a random moment and another kills itself at a random step of its
// saves: the others never have an append refused, and after every round every index agrees with
// the table.
TEST_P(TableSharing, WritersKilledAtRandomCostTheOthersNoRefusedAppend)
{
    addNumberIndex();
    constexpr int kRounds = 8;
    constexpr int kWriters = 8;
    constexpr int kAppends = 100;
    std::mt19937 rng(4711);
    int kills = 0, refused = 0, deadMarks = 0;
    size_t faults = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int killAtStep = 20 + int(rng() % 200);
        std::vector<std::unique_ptr<Peer>> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.push_back(std::make_unique<Peer>([&, w](Peer& me) {
                Table t;
                Error e;
                if (!openShared(t, e))
                    return 255;
                int steps = 0;
                if (w == 1)
                    setFaultHook([&](std::string_view) {
                        if (++steps == killAtStep)
                            ::raise(SIGKILL);
                        return false;
                    });
                int refusedHere = 0;
                // The first writer goes on until it is killed.
                for (int i = 0; w == 0 || i < kAppends; ++i) {
                    char name[32];
                    std::snprintf(name, sizeof name, "R%dW%d-%d", round, w, 100000 + i);
                    std::string note(name);
                    note.append(size_t(20 + i % 90), '.');
                    const char ort[] = {'O', char('0' + i % 5), '\0'};
                    // The file lock is refused while another holds a record or appends: it is
                    // asked for again, as a user answers "erneut versuchen", for up to a minute
                    // (a loaded machine can hold a writer's syncs for seconds).
                    const auto lockFile = [&] {
                        const auto until =
                            std::chrono::steady_clock::now() + std::chrono::seconds(60);
                        while (std::chrono::steady_clock::now() < until) {
                            if (t.lockFile(e))
                                return true;
                            ::usleep(500);
                        }
                        return false;
                    };
                    const bool underFileLock = (w + round) % 2 == 1;
                    const auto fill = [&](Error& x) {
                        return t.putString("NAME", name, x) && t.putString("ORT", ort, x) &&
                               t.putDouble("BETRAG", double(i % 37), x) &&
                               t.putString("NOTIZ", note, x);
                    };
                    // Every other append sets its fields before the record is appended.
                    const bool filled = i % 2 == 1;
                    if (!((!underFileLock || lockFile()) &&
                          (filled ? t.appendRecord(fill, e) : t.appendBlank(e) && fill(e)) &&
                          t.unlockAll(&e))) {
                        ++refusedHere;
                        std::fprintf(stderr, "refused: %s\n", e.message.c_str());
                    }
                    if (i == 2)
                        me.signal();
                }
                return std::min(refusedHere, 250);
            }));
        ASSERT_EQ(writers[0]->wait(), '.');
        ::usleep(useconds_t(rng() % 15000));
        kill(writers[0]->pid(), SIGKILL);
        for (int v = 0; v < 2; ++v) {
            EXPECT_EQ(writers[size_t(v)]->exitCode(), -1) << "writer " << v << " was not killed";
            for (const auto& i : indexes)
                deadMarks += deadMarkOnDisk(i) ? 1 : 0;
        }
        kills += 2;
        for (int w = 2; w < kWriters; ++w) {
            const int rc = writers[size_t(w)]->exitCode();
            ASSERT_NE(rc, 255) << "writer " << w << " could not open the table";
            refused += rc;
        }
        writers.clear();
        Table t;
        Error err;
        ASSERT_TRUE(openShared(t, err)) << err.message;
        std::vector<KeyFault> found;
        if (!t.check(err, &found)) {
            faults += std::max<size_t>(found.size(), 1);
            ADD_FAILURE() << err.message;
        }
    }
    std::printf("[ %s ] rounds: %d, writers killed: %d, marks of a killed writer found: %d, "
                "refused appends of the others: %d, index faults: %zu\n",
                GetParam().label, kRounds, kills, deadMarks, refused, faults);
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(faults, 0u);
}

// A workstation that has the table open for writing finds a record by its new key right after
// the writer that changed it died between the record and its index pages (it puts the index
// right first); one that has it open only for reading is told that the index is damaged, never
// that the record is not there.
TEST_P(TableSharing, ASearchAfterAWriterDiedFindsTheRecordOrReportsTheIndexDamaged)
{
    Peer writer(dyingAfterTheRecord("Gesucht, Gefunden"));
    ASSERT_EQ(writer.exitCode(), -1);
    ASSERT_TRUE(markedOnDisk(indexes[0]));

    Table reader;
    Error err;
    ASSERT_TRUE(reader.open(path, ShareMode::Shared, true, err)) << err.message;
    ASSERT_TRUE(reader.openIndex(indexes[0], err)) << err.message;
    ASSERT_TRUE(reader.setOrder(1, &err));
    EXPECT_FALSE(reader.seek("Gesucht", false, &err));
    EXPECT_EQ(err.code, ErrorCode::CorruptIndex) << "a marked index answered \"not found\"";
    EXPECT_NE(err.message.find("eine Änderung wurde unterbrochen"), std::string::npos)
        << err.message;

    Table writable;
    ASSERT_TRUE(openShared(writable, err)) << err.message;
    ASSERT_TRUE(writable.setOrder(1, &err));
    EXPECT_TRUE(writable.seek("Gesucht", false, &err)) << err.message;
    EXPECT_EQ(writable.recno(), 1u);
    EXPECT_FALSE(markedOnDisk(indexes[0]));
    EXPECT_TRUE(writable.check(err)) << err.message;
    // The reader's next search finds it too.
    err.clear();
    EXPECT_TRUE(reader.seek("Gesucht", false, &err)) << err.message;
}

// A header whose root lies past the end of the file beside the mark of a dead writer: no kill
// leaves it (a header follows the pages it points at), and it is neither the header the change
// found nor the one it writes, so its journal is not followed. A workstation that kept the table
// open reads that header when it locks the index next: it rebuilds the index from the records
// under its locks and its save goes through; what it read of the unfinished change is not kept
// as damage of the file, and the start's check finds nothing left to rebuild.
TEST_P(TableSharing, AHeaderLeftHalfWrittenByADeadWriterIsNoLastingDamage)
{
    Table survivor;
    Error err;
    ASSERT_TRUE(openShared(survivor, err)) << err.message;
    ASSERT_TRUE(survivor.go(2, &err) && survivor.lockRecord(err) &&
                survivor.putString("NAME", "Vorher, Gespeichert", err) && survivor.unlockAll(&err))
        << err.message;

    Peer writer(dyingAfterTheRecord("Halb, Geschrieben"));
    ASSERT_EQ(writer.exitCode(), -1);
    ASSERT_TRUE(markedOnDisk(indexes[0]));
    // The dead writer's header as it was written: its root is a page at the end of the file that
    // the writer never wrote (the journal holds the header as it was).
    {
        const bool cdx = std::string(GetParam().ext) == ".CDX";
        const long rootAt = cdx ? 1536 : 4; // this engine's single tag header, the NTX header
        std::FILE* f = std::fopen(indexes[0].c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
        const uint32_t end = uint32_t(std::ftell(f));
        const unsigned char root[4] = {uint8_t(end), uint8_t(end >> 8), uint8_t(end >> 16),
                                       uint8_t(end >> 24)};
        ASSERT_EQ(std::fseek(f, rootAt, SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(root, 1, 4, f), 4u);
        std::fclose(f);
    }

    ASSERT_TRUE(survivor.appendBlank(err) &&
                survivor.putString("NAME", "Danach, Gespeichert", err) && survivor.unlockAll(&err))
        << err.message;
    ASSERT_TRUE(survivor.close(&err)) << err.message;
    EXPECT_EQ(rebuildInterrupted(path, indexes), 0) << "the workstation left the mark";
    ASSERT_TRUE(openShared(survivor, err)) << err.message;
    EXPECT_FALSE(markedOnDisk(indexes[0]));
    EXPECT_TRUE(survivor.check(err)) << err.message;
    ASSERT_TRUE(survivor.go(1, &err) && survivor.lockRecord(err) &&
                survivor.putString("NAME", "Wieder, Gespeichert", err) && survivor.unlockAll(&err))
        << err.message;
    ASSERT_TRUE(survivor.close(&err)) << err.message;
    expectIndexesAgree();
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableSharing, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
