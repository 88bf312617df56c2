// Byte-range locks of shared tables, in the layout the FoxPro and Clipper drivers use, so that
// locks taken here and by those drivers exclude each other on a shared data folder.
//
// All locks are open-file-description locks (F_OFD_SETLK): they belong to one open of a file,
// so two Table objects of one process that open the same file see each other's locks, and
// closing any other descriptor of the file does not drop them.
//
// Offsets in the DBF file:
//   FoxPro scheme (tables used with CDX indexes and FPT memos):
//     base 0x40000000; record lock of record n: base + header length + (n - 1) * record length,
//     1 byte; file lock: base, 0x3FFFFFFD bytes; append (header) lock: base, 1 byte.
//   Clipper scheme (tables used with NTX indexes and DBT memos):
//     base 1000000000; record lock of record n: base + n, 1 byte; file lock: base,
//     1000000000 bytes; append (header) lock: base, 1 byte (record 0).
//   Both schemes: the append lock lies inside the file lock, every record lock too, so a file
//   lock excludes appends and record locks of others and the reverse.
//   Open mark: byte 0x7FFFFFFF. Every open takes a read lock on it, an exclusive open a write
//   lock; so an exclusive open fails while others have the table open and the reverse. Beside
//   it every open takes the whole-file flock() that the other xBase engines take on every open
//   (shared; exclusive for an exclusive open): on Linux a flock() and a byte-range lock never
//   see each other, so only both together keep an exclusive open of either engine apart from
//   every open of the other.
// Offsets in memo and index files (the update lock, 1 byte):
//   memo files (FPT and DBT): byte 0, write-locked while a process allocates or writes a memo;
//   CDX index files: byte 0x7FFFFFFE; NTX index files: byte 1000000000 (the Clipper place).
//   An index's lock is write-locked while a process changes the file and read-locked while it
//   opens or reads it in shared mode. A table locks all its index files at once, in the order of
//   their device and inode numbers, so that processes that attached them in different orders
//   cannot deadlock.
#pragma once

#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <utility>

namespace xbase
{

enum class LockScheme { FoxPro, Clipper };

struct LockRange {
    off_t start = 0;
    off_t length = 0;
};

LockRange recordLockRange(LockScheme s, uint32_t recno, uint32_t headerLength,
                          uint32_t recordLength);
LockRange fileLockRange(LockScheme s);
LockRange appendLockRange(LockScheme s);
constexpr off_t kOpenMarkOffset = 0x7FFFFFFF;
// The update lock of an index file of the scheme's format (FoxPro: CDX, Clipper: NTX) and the
// one of a memo file.
LockRange indexUpdateLock(LockScheme s);
constexpr LockRange kMemoUpdateLock{0, 1};

enum class LockKind { Read, Write };

// The open mark of a table open at `fd` (see above), taken without waiting: the byte-range lock
// of `kind` and the flock(), exclusive when `exclusive` (a descriptor opened for reading only
// can hold the exclusive flock() beside a read lock). False (nothing held) when either is
// refused.
bool takeOpenMark(int fd, LockKind kind, bool exclusive);
// Raises the shared open mark held at `fd` to an exclusive one; false (the shared mark still
// held) while another open holds either lock. lowerOpenMark makes it shared again.
bool raiseOpenMark(int fd);
void lowerOpenMark(int fd);
// Whether another open holds an open mark that conflicts with `kind` (Write: any open; Read: an
// exclusive one). For a descriptor that holds no open mark itself.
bool openMarkHeldByOther(int fd, LockKind kind);

// Tries the lock once (wait = false) or waits for it. Returns false when refused.
bool ofdLock(int fd, LockRange r, LockKind kind, bool wait);
void ofdUnlock(int fd, LockRange r);
// True when another open file description holds a lock that conflicts with `kind` on `r`.
bool ofdLockedByOther(int fd, LockRange r, LockKind kind);
// True when a process-associated lock (fcntl F_SETLK, as other xBase programs lock) of another
// process lies on `r`; the open file description locks of this engine's workstations do not
// count. On a file system that does not tell the two apart, every lock of another counts.
bool processLockedByOther(int fd, LockRange r);

// Waits for a lock for at most `timeoutMs` milliseconds: one try, and when that is refused a
// blocking request that the holder's release wakes at once, ended by a timer of the waiting
// thread when the time is up (file_lock.cpp). No sleep, no polling; other threads and the
// process's signal dispositions are left as they were.
bool ofdLockTimed(int fd, LockRange r, LockKind kind, int timeoutMs);

// How a wait for a lock ended: taken; refused once `limitMs` passed while the holder kept
// working; refused because the holder changed nothing for a whole `stallMs`.
enum class LockWait { Taken, Busy, Stuck };
// Waits for a lock as long as its holder makes progress: `progress` gives a value that changes
// whenever the holder writes what the lock guards (the files' sizes and change times). The wait
// goes on stall by stall (ofdLockTimed, `stallMs` each) while that value moved during the last
// one, at most `limitMs` in all.
LockWait ofdLockWhileProgressing(int fd, LockRange r, LockKind kind, int stallMs, int limitMs,
                                 const std::function<uint64_t()>& progress);

// A lock held by a scope: `release` gives it back when the scope ends, by a return or by an
// exception that passes, unless it was handed on (keep: another owner gives it back now) or
// given back before (release). hold() marks a lock taken after the guard was made.
template <class Release> class HeldLock
{
  public:
    explicit HeldLock(Release release, bool held = true) : release_(std::move(release)), held_(held)
    {
    }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() { release(); }
    void hold() { held_ = true; }
    bool held() const { return held_; }
    void keep() { held_ = false; }
    void release()
    {
        if (held_) {
            held_ = false;
            release_();
        }
    }

  private:
    Release release_;
    bool held_;
};

// The byte-range lock `r` at `fd`, held by the scope (when `held`).
inline auto heldRange(int fd, LockRange r, bool held = true)
{
    return HeldLock([fd, r] { ofdUnlock(fd, r); }, held);
}

// How long a writer waits for the update lock of an index or memo file: 30000 ms unless set
// (Table::setLockTimeout); a value <= 0 restores the default.
int updateLockWaitMs();
void setUpdateLockWaitMs(int ms);

} // namespace xbase
