/*
 * Counts the engine's system calls for the whole process and passes each one on. Every wrapper
 * raises one counter and then calls the system function of the same purpose, handing back its
 * result, so failed calls are counted too. The counters are shared by all threads, and ioCalls()
 * copies them out for callers that compare two readings.
 */
#include "platform/xbase/io_count.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>

namespace xbase
{

namespace
{
struct Counters {
    std::atomic<uint64_t> reads{0}, writes{0}, locks{0}, stats{0}, other{0}, sleeps{0}, syncs{0};
};
Counters& counters()
{
    // Built on first use, which the language makes thread-safe, so a call during static
    // initialization finds it ready.
    static Counters c;
    return c;
}
void bump(std::atomic<uint64_t>& c)
{
    // Relaxed order loses no increment; it only gives no ordering against other memory, which a
    // plain count does not need.
    c.fetch_add(1, std::memory_order_relaxed);
}
} // namespace

IoCalls ioCalls()
{
    const Counters& c = counters();
    // The values follow the field order of IoCalls. Each is loaded on its own, so while other
    // threads work the set is not one instant's picture.
    return {c.reads.load(std::memory_order_relaxed), c.writes.load(std::memory_order_relaxed),
            c.locks.load(std::memory_order_relaxed), c.stats.load(std::memory_order_relaxed),
            c.other.load(std::memory_order_relaxed), c.sleeps.load(std::memory_order_relaxed),
            c.syncs.load(std::memory_order_relaxed)};
}

namespace io
{

ssize_t pread(int fd, void* buf, size_t n, off_t pos)
{
    bump(counters().reads);
    // The leading :: is needed here and in the wrappers below: without it the function would call
    // itself.
    return ::pread(fd, buf, n, pos);
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t pos)
{
    bump(counters().writes);
    return ::pwrite(fd, buf, n, pos);
}

int lock(int fd, int cmd, struct flock* fl)
{
    bump(counters().locks);
    return ::fcntl(fd, cmd, fl);
}

int flock(int fd, int op)
{
    bump(counters().locks);
    return ::flock(fd, op);
}

int fstat(int fd, struct stat* st)
{
    bump(counters().stats);
    return ::fstat(fd, st);
}

bool fileSize(int fd, uint64_t& size)
{
    bump(counters().stats);
    struct statx sx {
    };
    const int r = ::statx(fd, "", AT_EMPTY_PATH, STATX_SIZE, &sx);
    // Success alone does not prove that the size was filled in; the mask tells which fields were.
    if (r == 0 && (sx.stx_mask & STATX_SIZE)) {
        size = sx.stx_size;
        return true;
    }
    // A kernel without statx, or a file system that does not give the size that way.
    struct stat st {
    };
    // errno is looked at only when statx failed. Any failure but ENOSYS returns false and leaves
    // `size` untouched.
    if ((r == 0 || errno == ENOSYS) && ::fstat(fd, &st) == 0) {
        size = uint64_t(st.st_size);
        return true;
    }
    return false;
}

int fstatfs(int fd, struct statfs* st)
{
    bump(counters().stats);
    return ::fstatfs(fd, st);
}

int ftruncate(int fd, off_t length)
{
    bump(counters().other);
    return ::ftruncate(fd, length);
}

int fdatasync(int fd)
{
    bump(counters().syncs);
    return ::fdatasync(fd);
}

int fsync(int fd)
{
    bump(counters().syncs);
    return ::fsync(fd);
}

void sleepFor(std::chrono::microseconds d)
{
    bump(counters().sleeps);
    std::this_thread::sleep_for(d);
}

int timerSettime(timer_t t, const struct itimerspec& value)
{
    bump(counters().locks);
    // Flags of 0 make the time in `value` relative to now.
    return ::timer_settime(t, 0, &value, nullptr);
}

int signalAction(int sig, const struct sigaction* act, struct sigaction* old)
{
    bump(counters().locks);
    return ::sigaction(sig, act, old);
}

int threadSignalMask(int how, const sigset_t* set, sigset_t* old)
{
    bump(counters().locks);
    // Returns the error number itself instead of setting errno, unlike the calls above.
    return ::pthread_sigmask(how, set, old);
}

} // namespace io

} // namespace xbase
