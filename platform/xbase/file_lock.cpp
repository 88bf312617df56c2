#include "file_lock.h"

#include "platform/xbase/io_count.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace xbase
{

namespace
{
constexpr off_t kFoxBase = 0x40000000;
constexpr off_t kFoxFileLength = 0x3FFFFFFD;
constexpr off_t kClipperBase = 1000000000;
constexpr off_t kClipperFileLength = 1000000000;
constexpr int kDefaultUpdateLockWaitMs = 30000;
std::atomic<int> g_updateLockWaitMs{kDefaultUpdateLockWaitMs};

// The time-out of a blocking lock request. A POSIX timer of the waiting thread sends a
// real-time signal to that thread alone when the time is up (and every 10 ms after, so that a
// signal that came just before the request was made cannot leave it waiting); its handler does
// nothing, so the blocked request ends with EINTR. Nothing of the process changes for other
// threads: the handler is installed while a thread of this process waits and the former
// disposition comes back when the last waiter ends; the thread's signal mask lets the signal
// through for the wait and is put back after it. The signal is the highest real-time signal
// that nobody else handles when the first wait begins; when another part of the program has
// taken it since, a lock that is not free at once is refused rather than wait unbounded.
int g_waitSignal = 0;
std::mutex g_waitMutex;
int g_waiters = 0;
struct sigaction g_savedAction {
};

extern "C" void onWaitSignal(int) {}

int chooseWaitSignal()
{
    for (int sig = SIGRTMAX; sig >= SIGRTMIN; --sig) {
        struct sigaction cur {
        };
        if (io::signalAction(sig, nullptr, &cur) == 0 && !(cur.sa_flags & SA_SIGINFO) &&
            cur.sa_handler == SIG_DFL)
            return sig;
    }
    return 0;
}

// The thread's timer, made at its first wait and deleted when the thread ends.
struct ThreadTimer {
    timer_t id{};
    bool made = false;
    ~ThreadTimer()
    {
        if (made)
            ::timer_delete(id);
    }
};
thread_local ThreadTimer t_timer;

// A forked child has only the thread that forked, and no timer of its parent: it makes its own
// at its first wait, and a disposition its parent had installed for another thread's wait goes
// back to what it was. The wait's lock is held across the fork, so that the child finds it free.
void beforeFork()
{
    g_waitMutex.lock();
}
void afterForkParent()
{
    g_waitMutex.unlock();
}
void afterForkChild()
{
    t_timer.made = false;
    if (g_waiters > 0)
        ::sigaction(g_waitSignal, &g_savedAction, nullptr);
    g_waiters = 0;
    g_waitMutex.unlock();
}

// Registered while the program loads, before any thread can wait or fork: a registration on
// first use would run inside a guarded static initialisation, and a child forked meanwhile would
// find the guard taken for good.
const bool g_forkHandled = ::pthread_atfork(beforeFork, afterForkParent, afterForkChild) == 0;

class WaitTimer
{
  public:
    WaitTimer() = default;
    WaitTimer(const WaitTimer&) = delete;
    WaitTimer& operator=(const WaitTimer&) = delete;
    ~WaitTimer()
    {
        if (armed_) {
            const itimerspec off{};
            io::timerSettime(t_timer.id, off);
        }
        if (unmasked_) {
            sigset_t set;
            sigemptyset(&set);
            sigaddset(&set, sig_);
            io::threadSignalMask(SIG_BLOCK, &set, nullptr);
        }
        if (installed_) {
            const std::lock_guard<std::mutex> hold(g_waitMutex);
            if (--g_waiters == 0)
                io::signalAction(sig_, &g_savedAction, nullptr);
        }
    }

    bool start(int timeoutMs)
    {
        {
            const std::lock_guard<std::mutex> hold(g_waitMutex);
            if (!g_forkHandled)
                return false;
            if (g_waitSignal == 0)
                g_waitSignal = chooseWaitSignal();
            sig_ = g_waitSignal;
            if (sig_ == 0)
                return false;
            if (g_waiters == 0) {
                struct sigaction ours {
                };
                ours.sa_handler = onWaitSignal;
                sigemptyset(&ours.sa_mask);
                ours.sa_flags = 0; // no SA_RESTART: the blocked request is to end
                struct sigaction before {
                };
                if (io::signalAction(sig_, &ours, &before) != 0)
                    return false;
                if (before.sa_handler != SIG_DFL || (before.sa_flags & SA_SIGINFO)) {
                    // Another part of the program handles the signal now: leave it to it.
                    io::signalAction(sig_, &before, nullptr);
                    return false;
                }
                g_savedAction = before;
            }
            ++g_waiters;
            installed_ = true;
        }
        if (!t_timer.made) {
            struct sigevent ev {
            };
            ev.sigev_notify = SIGEV_THREAD_ID;
            ev.sigev_signo = sig_;
            ev._sigev_un._tid = ::gettid(); // sigev_notify_thread_id
            if (::timer_create(CLOCK_MONOTONIC, &ev, &t_timer.id) != 0)
                return false;
            t_timer.made = true;
        }
        sigset_t set, before;
        sigemptyset(&set);
        sigaddset(&set, sig_);
        if (io::threadSignalMask(SIG_UNBLOCK, &set, &before) != 0)
            return false;
        unmasked_ = sigismember(&before, sig_) == 1;
        itimerspec due{};
        due.it_value.tv_sec = timeoutMs / 1000;
        due.it_value.tv_nsec = long(timeoutMs % 1000) * 1000000L;
        due.it_interval.tv_nsec = 10 * 1000000L;
        if (io::timerSettime(t_timer.id, due) != 0)
            return false;
        armed_ = true;
        return true;
    }

  private:
    int sig_ = 0;
    bool installed_ = false;
    bool unmasked_ = false;
    bool armed_ = false;
};

bool setLock(int fd, LockRange r, short type, bool wait)
{
    struct flock fl {
    };
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = r.start;
    fl.l_len = r.length;
    fl.l_pid = 0;
    for (;;) {
        if (io::lock(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}
} // namespace

LockRange recordLockRange(LockScheme s, uint32_t recno, uint32_t headerLength,
                          uint32_t recordLength)
{
    if (s == LockScheme::FoxPro)
        return {kFoxBase + off_t(headerLength) + off_t(recno - 1) * off_t(recordLength), 1};
    return {kClipperBase + off_t(recno), 1};
}

LockRange fileLockRange(LockScheme s)
{
    return s == LockScheme::FoxPro ? LockRange{kFoxBase, kFoxFileLength}
                                   : LockRange{kClipperBase, kClipperFileLength};
}

LockRange indexUpdateLock(LockScheme s)
{
    return s == LockScheme::FoxPro ? LockRange{0x7FFFFFFE, 1} : LockRange{kClipperBase, 1};
}

LockRange appendLockRange(LockScheme s)
{
    return s == LockScheme::FoxPro ? LockRange{kFoxBase, 1} : LockRange{kClipperBase, 1};
}

bool ofdLock(int fd, LockRange r, LockKind kind, bool wait)
{
    return setLock(fd, r, kind == LockKind::Write ? F_WRLCK : F_RDLCK, wait);
}

void ofdUnlock(int fd, LockRange r)
{
    setLock(fd, r, F_UNLCK, false);
}

bool ofdLockedByOther(int fd, LockRange r, LockKind kind)
{
    struct flock fl {
    };
    fl.l_type = kind == LockKind::Write ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = r.start;
    fl.l_len = r.length;
    if (io::lock(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}

bool processLockedByOther(int fd, LockRange r)
{
    // The system names one conflicting lock per question, the first it keeps, which need not be
    // the lowest: an open file description lock (whose holder it gives as -1) may lie above a
    // process's lock that it did not name. So both sides of each such lock are asked again, until
    // a process's lock is named or every piece of the range is free of any but such locks. Each
    // answer takes a lock's span out of the pieces still to ask, so the questions are at most
    // twice the open file description locks on the range, plus one.
    std::vector<LockRange> pieces{r};
    while (!pieces.empty()) {
        const LockRange piece = pieces.back();
        pieces.pop_back();
        if (piece.length <= 0)
            continue;
        struct flock fl {
        };
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = piece.start;
        fl.l_len = piece.length;
        if (io::lock(fd, F_OFD_GETLK, &fl) != 0)
            return true; // what cannot be asked counts as held
        if (fl.l_type == F_UNLCK)
            continue;
        if (fl.l_pid != -1)
            return true;
        const off_t end = piece.start + piece.length;
        const off_t lockStart = std::max(piece.start, fl.l_start);
        const off_t lockEnd = fl.l_len == 0 ? end : std::min(end, fl.l_start + fl.l_len);
        if (lockEnd <= lockStart)
            return true; // an answer outside the question: taken as held
        pieces.push_back({piece.start, lockStart - piece.start});
        pieces.push_back({lockEnd, end - lockEnd});
    }
    return false;
}

bool ofdLockTimed(int fd, LockRange r, LockKind kind, int timeoutMs)
{
    // A lock that is free costs one try; only a refused one waits.
    if (ofdLock(fd, r, kind, false))
        return true;
    if (errno != EAGAIN && errno != EACCES)
        return false;
    if (timeoutMs <= 0)
        return false;
    WaitTimer timer;
    if (!timer.start(timeoutMs))
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    struct flock fl {
    };
    fl.l_type = kind == LockKind::Write ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = r.start;
    fl.l_len = r.length;
    for (;;) {
        if (io::lock(fd, F_OFD_SETLKW, &fl) == 0)
            return true;
        // Interrupted by the timer (or by another signal before the time is up: the wait goes
        // on for the rest of the time).
        if (errno != EINTR || std::chrono::steady_clock::now() >= end)
            return false;
    }
}

LockWait ofdLockWhileProgressing(int fd, LockRange r, LockKind kind, int stallMs, int limitMs,
                                 const std::function<uint64_t()>& progress)
{
    if (ofdLock(fd, r, kind, false))
        return LockWait::Taken;
    const auto start = std::chrono::steady_clock::now();
    uint64_t seen = progress();
    for (;;) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start)
                               .count();
        if (spent >= limitMs)
            return LockWait::Busy;
        if (ofdLockTimed(fd, r, kind, int(std::min<long long>(stallMs, limitMs - spent))))
            return LockWait::Taken;
        const uint64_t now = progress();
        if (now == seen)
            return LockWait::Stuck;
        seen = now;
    }
}

namespace
{
bool takeFlock(int fd, int op)
{
    for (;;) {
        if (io::flock(fd, op | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}
} // namespace

bool takeOpenMark(int fd, LockKind kind, bool exclusive)
{
    const LockRange mark{kOpenMarkOffset, 1};
    if (!ofdLock(fd, mark, kind, false))
        return false;
    if (takeFlock(fd, exclusive ? LOCK_EX : LOCK_SH))
        return true;
    const int e = errno;
    ofdUnlock(fd, mark);
    errno = e;
    return false;
}

bool raiseOpenMark(int fd)
{
    const LockRange mark{kOpenMarkOffset, 1};
    if (!ofdLock(fd, mark, LockKind::Write, false))
        return false;
    if (takeFlock(fd, LOCK_EX))
        return true;
    // A refused conversion may have given up the shared flock(): it is taken again.
    ofdLock(fd, mark, LockKind::Read, false);
    takeFlock(fd, LOCK_SH);
    return false;
}

void lowerOpenMark(int fd)
{
    takeFlock(fd, LOCK_SH);
    ofdLock(fd, {kOpenMarkOffset, 1}, LockKind::Read, false);
}

bool openMarkHeldByOther(int fd, LockKind kind)
{
    if (ofdLockedByOther(fd, {kOpenMarkOffset, 1}, kind))
        return true;
    if (!takeFlock(fd, kind == LockKind::Write ? LOCK_EX : LOCK_SH))
        return errno == EWOULDBLOCK;
    io::flock(fd, LOCK_UN);
    return false;
}

int updateLockWaitMs()
{
    return g_updateLockWaitMs.load();
}

void setUpdateLockWaitMs(int ms)
{
    g_updateLockWaitMs = ms > 0 ? ms : kDefaultUpdateLockWaitMs;
}

} // namespace xbase
