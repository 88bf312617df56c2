// A shared append waits for the table's append lock as long as its holder makes progress (its
// writes change the table's or its index and memo files' sizes or times), however long that
// takes on a busy server; it is refused, with a reason that says the holder gets nowhere, only
// when the holder changed nothing for a whole stall of the wait.
#include "table_test_util.h"

#include "platform/xbase/file_lock.h"
#include "platform/xbase/table.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace xbase;
using namespace table_test;

namespace
{

// A process that holds the append lock of a table: `progressing` writes the table's first bytes
// back as they are every 50 ms (what a holder at work does to the file's change time) until told
// to let go, another holds it without a write. Told through a pipe when to let go; says when it
// holds the lock.
class AppendLockHolder
{
  public:
    AppendLockHolder(const std::string& table, LockScheme scheme, bool progressing)
    {
        EXPECT_EQ(::pipe(to_), 0);
        EXPECT_EQ(::pipe(from_), 0);
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(to_[1]);
            ::close(from_[0]);
            const int fd = ::open(table.c_str(), O_RDWR | O_CLOEXEC);
            const char held =
                fd >= 0 && ofdLock(fd, appendLockRange(scheme), LockKind::Write, false) ? 'y' : 'n';
            if (::write(from_[1], &held, 1) != 1)
                _exit(1);
            ::fcntl(to_[0], F_SETFL, O_NONBLOCK);
            unsigned char head[4] = {};
            char c = 0;
            while (::read(to_[0], &c, 1) != 1) {
                if (progressing && ::pread(fd, head, sizeof head, 0) == ssize_t(sizeof head) &&
                    ::pwrite(fd, head, sizeof head, 0) != ssize_t(sizeof head))
                    _exit(2);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            _exit(0); // the lock ends with the process
        }
        ::close(to_[0]);
        ::close(from_[1]);
        char held = 0;
        holds_ = ::read(from_[0], &held, 1) == 1 && held == 'y';
    }
    ~AppendLockHolder()
    {
        letGo();
        ::close(from_[0]);
    }
    bool holds() const { return holds_; }
    // Lets go of the lock (the process ends).
    void letGo()
    {
        if (pid_ <= 0)
            return;
        const char c = 'x';
        (void)!::write(to_[1], &c, 1);
        ::close(to_[1]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    // Lets go once `ms` milliseconds have passed, from a thread of the test.
    std::thread letGoAfter(int ms)
    {
        return std::thread([this, ms] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            letGo();
        });
    }

  private:
    pid_t pid_ = -1;
    int to_[2] = {-1, -1};
    int from_[2] = {-1, -1};
    bool holds_ = false;
};

class AppendWait : public ::testing::TestWithParam<DriverCase>
{
  protected:
    void SetUp() override { Table::setLockTimeout(0); } // the waits as the program has them
    testsupport::TempDir dir;
};

TEST_P(AppendWait, AWriterWaitsWhileTheHolderWorksAndIsRefusedOnlyWhenItIsStuck)
{
    // The stall of the wait is 2 s: the working holder lets go after half as long again.
    const struct {
        const char* label;
        bool progressing;
        bool refused;
    } kCases[] = {
        {"a holder that keeps writing past the stall", true, false},
        {"a holder that writes nothing", false, true},
    };
    std::string path;
    std::vector<std::string> indexes;
    makeIndexedSample(dir, GetParam(), "T.DBF", 1, path, indexes);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        Table t;
        Error err;
        ASSERT_TRUE(openSharedWithIndexes(t, path, indexes, err)) << err.message;
        const uint32_t before = t.recordCount();
        AppendLockHolder holder(path, t.lockScheme(), c.progressing);
        ASSERT_TRUE(holder.holds());
        std::thread letGo;
        if (c.progressing)
            letGo = holder.letGoAfter(3000);
        const bool appended =
            t.appendRecord([&](Error& x) { return t.putString("NAME", "Neu, Satz", x); }, err) &&
            t.unlockAll(&err);
        if (letGo.joinable())
            letGo.join();
        holder.letGo();
        EXPECT_EQ(appended, !c.refused) << err.message;
        if (c.refused) {
            EXPECT_EQ(err.code, ErrorCode::LockFailed) << err.message;
            EXPECT_EQ(err.message, "Die Tabelle " + path +
                                       " kann zum Anhängen nicht gesperrt werden. Ein anderer "
                                       "Arbeitsplatz oder ein anderes Programm hält sie seit 2 "
                                       "Sekunden gesperrt, ohne an ihr oder ihren Index- und "
                                       "Memodateien etwas zu ändern: Es kommt nicht weiter.");
        }
        EXPECT_EQ(t.recordCount(), before + (c.refused ? 0 : 1));
        EXPECT_TRUE(t.check(err)) << err.message;
        ASSERT_TRUE(t.close(&err)) << err.message;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, AppendWait, ::testing::ValuesIn(kDriverCases),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
