// The independent xBase engine the shared-append benchmark measures against
// (../shared/xbase-peer, Harbour's DBFCDX and DBFNTX drivers; EDK_PEER_DIR): its writers doing
// its own work on a table of its own, with and without their syncs, their system calls, and its
// check of a table written by this engine. Everything here answers "not there" (a negative
// figure, or a check that did not run) where the engine, strace or the library that turns its
// syncs off (EDK_NO_SYNC_LIB) is missing, so that the benchmark runs without them.
#pragma once

#include "shared_work.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace bench_shared
{

// Starts a program with its arguments, its standard output and error sent to the file `out`;
// its pid, or -1.
pid_t startProgram(const std::vector<std::string>& args, const std::string& out = "/dev/null");
// Waits for `pid`; true when it ended by itself with exit status 0.
bool endedWell(pid_t pid);

// `procs` of the engine's writers at once, each with `each` appends (hload), on a table of its own
// (hmk) in `dir`/peer, made afresh for every run and removed at the end.
class PeerWriters
{
  public:
    PeerWriters(const Driver& d, const std::string& dir, int procs, int each);
    ~PeerWriters();
    PeerWriters(const PeerWriters&) = delete;
    PeerWriters& operator=(const PeerWriters&) = delete;

    bool there() const;
    // One run's wall time: as the engine runs (it brings its writes to the disk with fdatasync)
    // or with fdatasync and fsync made no-ops by the preloaded library (like this engine, which
    // syncs nothing on a save); -1 when a writer failed or something needed is missing.
    double run(bool syncs) const;
    // Its system calls per append counted by strace, and the syncs among them; -1, -1 when not
    // counted.
    std::pair<double, double> count() const;

  private:
    // One run of the writers, each started through `prefix` (with the writer's number): its wall
    // time, or -1 when a writer failed.
    double writers(const std::function<std::vector<std::string>(int)>& prefix) const;

    std::string peer_, folder_, driver_;
    int procs_, each_;
};

// What the engine's check found on a table (-1: not read).
struct PeerCheck {
    bool ran = false; // false when the engine's check is not there
    bool passed = false;
    long records = -1, indexes = -1, memoBytes = -1, faults = -1;
};

// The engine's check of the independent engine's work's table in `dir` (kPeerTable with
// kPeerIndexes): opened shared and read-only, every note read, every index walked for one key
// per record in key order. Its output goes to a file in `dir`, removed afterwards.
PeerCheck peerCheck(const Driver& d, const std::string& dir);

} // namespace bench_shared
