// The system calls the engine makes on its files, counted per process: reads, writes, locks and
// stats of tables, memo and index files. A benchmark or test takes the counts before and after
// a run and divides by the rows it walked; the figure does not depend on the machine's speed.
//
// Every positioned read and write, byte-range lock, fstat, truncate and sync of the engine, and
// every pause while it waits for a lock, goes through the wrappers below. The counters are relaxed
// atomics: one uncontended increment per call, cheap beside the call itself, so they are always on.
// Opening and closing files is not counted (it happens per table, not per row).
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <sys/types.h>

struct flock;
struct itimerspec;
struct sigaction;
struct stat;
struct statfs;

namespace xbase
{

struct IoCalls {
    uint64_t reads = 0;  // pread
    uint64_t writes = 0; // pwrite
    uint64_t locks = 0; // fcntl byte-range locks, flock(), tests and releases; the timer and signal
                        // calls that bound a lock wait (file_lock.cpp)
    uint64_t stats = 0; // fstat, fstatfs, statx (fileSize)
    uint64_t other = 0; // ftruncate
    uint64_t sleeps = 0; // pauses while waiting for a lock (each one a system call too)
    uint64_t syncs = 0;  // fdatasync, fsync
    uint64_t total() const { return reads + writes + locks + stats + other + sleeps + syncs; }
    IoCalls& operator+=(const IoCalls& o)
    {
        reads += o.reads;
        writes += o.writes;
        locks += o.locks;
        stats += o.stats;
        other += o.other;
        sleeps += o.sleeps;
        syncs += o.syncs;
        return *this;
    }
    IoCalls operator-(const IoCalls& o) const
    {
        return {reads - o.reads, writes - o.writes, locks - o.locks, stats - o.stats,
                other - o.other, sleeps - o.sleeps, syncs - o.syncs};
    }
};

// The counts of this process so far.
IoCalls ioCalls();

namespace io
{
ssize_t pread(int fd, void* buf, size_t n, off_t pos);
ssize_t pwrite(int fd, const void* buf, size_t n, off_t pos);
int lock(int fd, int cmd, struct flock* fl);
// A whole-file flock(), counted with the locks.
int flock(int fd, int op);
int fstat(int fd, struct stat* st);
// The file's size alone, counted as a stat. It does not ask for the file's times: a file whose
// times were asked for gets a fine-grained time stamp with its next write, and on ext4 that costs
// the write an inode update of its own.
bool fileSize(int fd, uint64_t& size);
int fstatfs(int fd, struct statfs* st);
int ftruncate(int fd, off_t length);
int fdatasync(int fd);
int fsync(int fd);
void sleepFor(std::chrono::microseconds d);
// The calls that bound a blocking lock wait, counted with the locks.
int timerSettime(timer_t t, const struct itimerspec& value);
int signalAction(int sig, const struct sigaction* act, struct sigaction* old);
int threadSignalMask(int how, const sigset_t* set, sigset_t* old);
} // namespace io

} // namespace xbase
