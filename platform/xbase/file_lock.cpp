#include "file_lock.h"

#include "platform/xbase/io_count.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>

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

bool ofdLockTimed(int fd, LockRange r, LockKind kind, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Locks of index and memo files are held for some microseconds per record: the first tries
    // come soon, so that a waiting workstation does not sleep long past the release; a lock
    // held longer is tried every two milliseconds (a refused try costs one system call).
    std::chrono::microseconds pause{20};
    for (;;) {
        if (ofdLock(fd, r, kind, false))
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        io::sleepFor(pause);
        pause = std::min(pause * 2, std::chrono::microseconds{2000});
    }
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
