// Waiting for a byte-range lock: a waiter gets the lock as soon as its holder lets it go, without
// polling and without a pause, and a lock that stays held is refused when the waiter's time is up,
// for each waiting thread on its own time; the wait leaves the process's signal dispositions, the
// thread's signal mask and the other threads as they were. Two opens of one file stand for two
// workstations: open-file-description locks of different opens exclude each other also within
// one process; a forked child waits on a timer of its own.
#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"
#include "support/temp_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace xbase;
using Clock = std::chrono::steady_clock;

namespace
{

long long msSince(Clock::time_point t0)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
}

// Two opens of one file in a temporary folder.
struct TwoOpens {
    testsupport::TempDir dir;
    int holder = -1;
    int waiter = -1;
    TwoOpens()
    {
        const std::string path = dir.str() + "/SPERRE.DBF";
        holder = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        waiter = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    ~TwoOpens()
    {
        ::close(holder);
        ::close(waiter);
    }
};

// The disposition of every real-time signal: what a wait must leave as it was. The C library
// adds its own return trampoline flag to every disposition it sets, the default one put back
// included; it changes nothing of what the signal does and is left out.
std::vector<std::pair<void (*)(int), int>> realtimeDispositions()
{
    constexpr int kLibraryTrampoline = 0x04000000;
    std::vector<std::pair<void (*)(int), int>> out;
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
        struct sigaction a {
        };
        sigaction(sig, nullptr, &a);
        out.emplace_back(a.sa_handler, a.sa_flags & ~kLibraryTrampoline);
    }
    return out;
}

constexpr LockRange kRange{0x7FFFFFFE, 1};

struct WakeCase {
    const char* label;
    LockKind held;
    LockKind wanted;
};

const WakeCase kWakeCases[] = {
    {"write lock waits for a write lock", LockKind::Write, LockKind::Write},
    {"read lock waits for a write lock", LockKind::Write, LockKind::Read},
    {"write lock waits for read locks", LockKind::Read, LockKind::Write},
};

} // namespace

// The holder lets go after 150 ms: the waiter has the lock right after, having made a few calls
// (a try, the blocking request and the calls that bound it) instead of a try every few
// milliseconds with a pause between.
TEST(FileLockWait, AWaiterGetsTheLockWhenItsHolderLetsGoWithoutPollingOrPauses)
{
    for (const WakeCase& c : kWakeCases) {
        SCOPED_TRACE(c.label);
        TwoOpens f;
        ASSERT_GE(f.holder, 0);
        ASSERT_GE(f.waiter, 0);
        ASSERT_TRUE(ofdLock(f.holder, kRange, c.held, false));
        const auto dispositions = realtimeDispositions();
        const auto t0 = Clock::now();
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            ofdUnlock(f.holder, kRange);
        });
        const IoCalls before = ioCalls();
        const bool got = ofdLockTimed(f.waiter, kRange, c.wanted, 20000);
        const IoCalls used = ioCalls() - before;
        const long long waited = msSince(t0);
        release.join();
        EXPECT_TRUE(got);
        EXPECT_GE(waited, 140) << "the lock was held: the waiter waited";
        EXPECT_LT(waited, 5000) << "the release woke the waiter";
        EXPECT_EQ(used.sleeps, 0u) << "no pause while waiting";
        EXPECT_LE(used.locks, 10u) << "the wait polled the lock";
        EXPECT_EQ(realtimeDispositions(), dispositions);
        ofdUnlock(f.waiter, kRange);
    }
}

// Three threads wait at once for a lock that stays held, with their own time-outs, one of them
// with every real-time signal blocked beforehand; a fourth thread sits in a read of a pipe all
// the while. Each waiter is refused when its own time is up (not before, not long after), the
// reader is not interrupted, and signal dispositions and masks are as before.
TEST(FileLockWait, ALockThatStaysHeldIsRefusedWhenEachWaitersTimeIsUpAndNothingElseIsDisturbed)
{
    TwoOpens f;
    ASSERT_GE(f.holder, 0);
    ASSERT_TRUE(ofdLock(f.holder, kRange, LockKind::Write, false));
    const auto dispositions = realtimeDispositions();

    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    std::atomic<ssize_t> readResult{-2};
    std::atomic<int> readErrno{0};
    std::thread reader([&] {
        char c = 0;
        const ssize_t n = ::read(pipeFds[0], &c, 1);
        readErrno = n < 0 ? errno : 0;
        readResult = n;
    });

    struct Waiter {
        int timeoutMs;
        bool blockSignals;
        bool got = true;
        long long waited = 0;
        bool maskKept = false;
    };
    std::vector<Waiter> waiters = {{100, false}, {400, false}, {250, true}};
    std::vector<int> fds;
    for (size_t i = 0; i < waiters.size(); ++i)
        fds.push_back(::open((f.dir.str() + "/SPERRE.DBF").c_str(), O_RDWR | O_CLOEXEC));
    std::vector<std::thread> threads;
    for (size_t i = 0; i < waiters.size(); ++i)
        threads.emplace_back([&, i] {
            Waiter& w = waiters[i];
            if (w.blockSignals) {
                sigset_t all;
                sigemptyset(&all);
                for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
                    sigaddset(&all, sig);
                pthread_sigmask(SIG_BLOCK, &all, nullptr);
            }
            sigset_t before, after;
            pthread_sigmask(SIG_BLOCK, nullptr, &before);
            const auto t0 = Clock::now();
            w.got = ofdLockTimed(fds[i], kRange, LockKind::Write, w.timeoutMs);
            w.waited = msSince(t0);
            pthread_sigmask(SIG_BLOCK, nullptr, &after);
            w.maskKept = true;
            for (int sig = 1; sig <= SIGRTMAX; ++sig)
                w.maskKept = w.maskKept && sigismember(&before, sig) == sigismember(&after, sig);
        });
    for (auto& t : threads)
        t.join();
    for (int fd : fds)
        ::close(fd);

    EXPECT_EQ(readResult.load(), -2) << "the reader was interrupted (errno " << readErrno << ")";
    ASSERT_EQ(::write(pipeFds[1], "x", 1), 1);
    reader.join();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    EXPECT_EQ(readResult.load(), 1);

    for (const Waiter& w : waiters) {
        SCOPED_TRACE(std::to_string(w.timeoutMs) + " ms" + (w.blockSignals ? ", blocked" : ""));
        EXPECT_FALSE(w.got);
        EXPECT_GE(w.waited, w.timeoutMs - 5) << "refused before its time";
        EXPECT_LT(w.waited, w.timeoutMs + 3000) << "refused long after its time";
        EXPECT_TRUE(w.maskKept);
    }
    EXPECT_EQ(realtimeDispositions(), dispositions);
    ofdUnlock(f.holder, kRange);
}

// A workstation process forks after it waited for a lock (its thread has a timer by then): the
// child, which has no timer of its parent, still waits its whole time for a lock that stays held
// and is then refused, and gets one that its holder lets go.
TEST(FileLockWait, AForkedChildWaitsOnItsOwnTimer)
{
    TwoOpens f;
    ASSERT_GE(f.holder, 0);
    ASSERT_TRUE(ofdLock(f.holder, kRange, LockKind::Write, false));
    ASSERT_FALSE(ofdLockTimed(f.waiter, kRange, LockKind::Write, 20)) << "a wait before the fork";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const auto t0 = Clock::now();
        const bool got = ofdLockTimed(f.waiter, kRange, LockKind::Write, 200);
        const long long waited = msSince(t0);
        _exit(got ? 1 : waited < 195 ? 2 : waited > 3200 ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: got a held lock, 2: refused early, 3: refused late";

    const pid_t waiter = fork();
    ASSERT_GE(waiter, 0);
    if (waiter == 0)
        _exit(ofdLockTimed(f.waiter, kRange, LockKind::Write, 20000) ? 0 : 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ofdUnlock(f.holder, kRange);
    ASSERT_EQ(waitpid(waiter, &status, 0), waiter);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the release did not reach the child's wait";
}
