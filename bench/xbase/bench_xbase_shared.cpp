// Shared appends: several processes append to one shared table with a memo and three index files
// at once. Every writer is a program of its own (this benchmark started anew in a writer mode), as
// the independent engine's writers are; a forked copy of this process would pay a copy-on-write
// fault for every page of its memory it touches first. Two kinds of work (shared_work.h), each
// per driver (CDX/FPT and NTX/DBT):
//
// - The independent engine's work, done by our writers and by that engine's own writers
//   (../shared/xbase-peer, whose drivers keep the same lock protocol): the same table shape,
//   keys, records, notes and renames on both sides, as many writers at once. Ours brings each
//   save to the disk in the order that survives a power cut (per index file it changes: its mark
//   before its pages, its pages before the mark goes; the records before the marks go) and holds
//   every index file's update lock from before its journal until after its last page; that
//   engine syncs only its own way, and its writers also run with fdatasync and fsync made no-ops
//   by a library preloaded into them (no_sync.c, built beside this benchmark). The ratio of ours
//   to theirs without their syncs is printed, not judged: the crash-safe order costs it. After
//   each of our runs the table is checked by this engine (record count, every index's structure
//   and key count) and by the independent engine's check program (every note read, every index
//   walked for one key per record in order; its record count and the notes' bytes compared with
//   what the writers wrote).
// - The candidate-like work: what the program's saves do (17 fields, 725-byte records, three long
//   keys, a key change of a random record after every 7th append). Printed with its ratio to the
//   same work done by one process on an exclusive open (the engine's bulk path) and to the
//   independent engine's writers with their syncs off; neither is judged (the work differs, and
//   an exclusive open syncs only at its close).
//
// The three runs (the same work by ours and by theirs, in an order that alternates from turn to
// turn, then the candidate-like work) take turns three times, each on a fresh table; the best of
// each is printed with every turn's figures, so that load from elsewhere on the machine shows as
// spread.
//
// Then the engine's system calls per shared append, counted through its counting layer (reads,
// writes, locks, stats, truncates, syncs, lock waits with their timer calls, and every pause while
// waiting for a lock). Those of the same work without the syncs are judged against the
// independent engine's calls on it counted by strace less its syncs (goal <= 1.1 times them,
// since under eight writers either engine's count varies by a few per cent with how often the
// locks meet; without that engine or strace, goal <= 20); our syncs per append are printed
// beside. strace counts every call of that engine's writers, their start and opens included
// (about 160 for a writer of one append), ours only the engine's calls on its files: at
// thousands of appends per writer the difference is a small fraction of a call per append.
// Those of the candidate-like work are printed. The pauses while waiting for a lock are counted
// in either run (goal 0).
//
// Last, per format, the realistic load (shared_work.h): as many workstations as writers above,
// each saving one record a second (eight workstations: eight saves a second, many times the pace
// of a board at work) on a candidate-like table with six index files, each save changing the key
// of one of them, every sync of a save on; the mean, the 99th percentile and the longest of the
// saves (goals: 99 % < 100 ms, longest < 300 ms, also on a machine loaded by other work), with
// the syncs per save and one fdatasync's time measured in the same folder. "over" follows a figure
// past its goal, "FAILED" a run whose writer or check failed (the exit status is then 1).
//
//   bench_xbase_shared [processes] [appends each] [folder]
//   bench_xbase_shared --realistic [workstations] [saves each] [folder]   (the realistic load
//   alone)
#include "peer_writers.h"
#include "platform/system/memory.h"
#include "platform/xbase/io_count.h"
#include "shared_work.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace xbase;
using namespace bench_shared;
using Clock = std::chrono::steady_clock;

namespace
{

// How often the runs take turns.
constexpr int kRounds = 3;

const Work* const kWorks[] = {&kCandidateWork, &kPeerWork};

// Seconds one fdatasync of a freshly written journal-sized piece takes in `dir`: what each sync
// of a save costs on this disk.
double syncSeconds(const std::string& dir)
{
    const std::string file = dir + "/SYNC.JNL";
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;
    const std::string piece(2048, 'j');
    constexpr int kRuns = 200;
    const auto t0 = Clock::now();
    for (int i = 0; i < kRuns; ++i)
        if (::pwrite(fd, piece.data(), piece.size(), 0) != ssize_t(piece.size()) ||
            ::fdatasync(fd) != 0)
            break;
    const double each = std::chrono::duration<double>(Clock::now() - t0).count() / kRuns;
    ::close(fd);
    ::unlink(file.c_str());
    return each;
}

// Our shared run of `work`: `procs` writers at once on its table prepared in `dir`, each a
// program of its own, as the independent engine's writers are: this benchmark started anew in
// the work's writer mode, so that no writer inherits the memory of this process (a forked copy
// pays a copy-on-write fault for every page it touches first). Each hands the engine's calls of
// its run to this process through a pipe; they are added to `calls`. The run's wall time, or -1
// when a writer failed.
double oursShared(const Work& work, const Driver& d, const std::string& dir, int procs, int each,
                  IoCalls& calls)
{
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return -1;
    const auto t0 = Clock::now();
    std::vector<pid_t> kids;
    for (int id = 0; id < procs; ++id) {
        const pid_t pid = fork();
        if (pid == 0) {
            if (dup2(pipeEnds[1], 1) != 1)
                _exit(8);
            // This very program, also when its file was replaced since it started.
            const char* const self = "/proc/self/exe";
            const std::string format = std::to_string(&d - kDrivers);
            const std::string ids = std::to_string(id), eachs = std::to_string(each);
            execl(self, self, work.writerMode, dir.c_str(), format.c_str(), ids.c_str(),
                  eachs.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        kids.push_back(pid);
    }
    ::close(pipeEnds[1]);
    IoCalls one;
    while (read(pipeEnds[0], &one, sizeof one) == ssize_t(sizeof one))
        calls += one;
    ::close(pipeEnds[0]);
    bool ok = true;
    for (pid_t pid : kids) {
        int status = 0;
        ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    return ok ? std::chrono::duration<double>(Clock::now() - t0).count() : -1;
}

// One shared writer of `work`: `<mode> folder format id appends`, the table made by the work's
// prepare in `folder`; the engine's calls of its run go to standard output.
int writer(const Work& work, char** argv)
{
    const Driver& d = kDrivers[std::atoi(argv[3]) == 0 ? 0 : 1];
    const IoCalls before = ioCalls();
    const int rc =
        work.write(d, argv[2], ShareMode::Shared, std::atoi(argv[4]), std::atoi(argv[5]));
    const IoCalls used = ioCalls() - before;
    const bool sent = write(1, &used, sizeof used) == ssize_t(sizeof used);
    return rc != 0 ? rc : sent ? 0 : 8;
}

// The best (least) of the runs so far, -1 while none ran; a failed run (-1) is not counted.
void keepBest(double& best, double run)
{
    if (run > 0)
        best = best < 0 ? run : std::min(best, run);
}

const char* over(bool past)
{
    return past ? " over" : "";
}

// The counts of `calls` per append, as printed.
std::string perAppend(const IoCalls& calls, double appends)
{
    char text[200];
    std::snprintf(text, sizeof text,
                  "%.1f reads, %.1f writes, %.1f locks, %.1f stats, %.1f syncs, %.1f other",
                  double(calls.reads) / appends, double(calls.writes) / appends,
                  double(calls.locks) / appends, double(calls.stats) / appends,
                  double(calls.syncs) / appends, double(calls.other) / appends);
    return text;
}

// The shared runs of one driver and what their checks found.
struct SharedRuns {
    int rounds = 0;
    // Best wall times (-1: none ran): ours on the candidate-like work, ours on the independent
    // engine's work, its writers on it with their syncs off.
    double candidate = -1, same = -1, peerNoSync = -1;
    IoCalls candidateCalls, sameCalls;
    bool candidateOk = true, sameOk = true;
    std::string candidateTurns, sameTurns;
    std::string checked = "no check by the independent engine here";
};

// The independent engine's check of our run of its work in `dir`, as printed; false in `right`
// when it found a fault or not what the writers wrote.
std::string checkedByPeer(const Driver& d, const std::string& dir, int procs, int each, bool& right)
{
    const PeerCheck check = peerCheck(d, dir);
    right = true;
    if (!check.ran)
        return "no check by the independent engine here";
    right = check.passed && check.records == long(procs) * each &&
            check.memoBytes == long(peerWorkNoteBytes(procs, each));
    char said[200];
    std::snprintf(said, sizeof said,
                  "checked by the independent engine: %ld records, %ld note bytes, %ld faults%s",
                  check.records, check.memoBytes, check.faults, right ? "" : " (not as written)");
    return said;
}

// Ours on the other engine's work, the other engine's writers on it with their syncs off and the
// candidate-like shared run take turns, kRounds times, on a fresh table each time; the best of
// each is judged, so that a moment of load from elsewhere on the machine falls on one run, not on
// a ratio. Within a turn the judged pair comes first, in an order that alternates from turn to
// turn, so that neither side always follows the other's run (and what the system is still writing
// back of it).
SharedRuns takeTurns(const Driver& d, const std::string& dir, const PeerWriters& peerWriters,
                     int procs, int each)
{
    SharedRuns runs;
    const std::string candidateDir = dir + "/candidate", sameDir = dir + "/same";
    for (; runs.rounds < kRounds && runs.candidateOk && runs.sameOk; ++runs.rounds) {
        const char* const comma = runs.rounds == 0 ? "" : ", ";
        char one[80];
        if (!kCandidateWork.prepare(d, candidateDir) || !kPeerWork.prepare(d, sameDir)) {
            runs.candidateOk = runs.sameOk = false;
            break;
        }
        const bool oursFirst = runs.rounds % 2 == 0;
        double theirs = oursFirst ? -1 : peerWriters.run(false);
        const double ours = oursShared(kPeerWork, d, sameDir, procs, each, runs.sameCalls);
        bool right = false;
        runs.checked = checkedByPeer(d, sameDir, procs, each, right);
        runs.sameOk = ours > 0 && kPeerWork.verify(d, sameDir, procs, each) && right;
        if (oursFirst)
            theirs = peerWriters.run(false);
        keepBest(runs.same, ours);
        keepBest(runs.peerNoSync, theirs);
        std::snprintf(one, sizeof one, "%s%.2f", comma, ours);
        runs.sameTurns += one;
        if (theirs > 0) {
            std::snprintf(one, sizeof one, "/%.2f s (%.2f)", theirs, ours / theirs);
            runs.sameTurns += one;
        }

        const double cand =
            oursShared(kCandidateWork, d, candidateDir, procs, each, runs.candidateCalls);
        runs.candidateOk = cand > 0 && kCandidateWork.verify(d, candidateDir, procs, each);
        keepBest(runs.candidate, cand);
        std::snprintf(one, sizeof one, "%s%.2f", comma, cand);
        runs.candidateTurns += one;
    }
    return runs;
}

// The line of our run of the independent engine's work: its time against that engine's writers
// with their syncs off and as they run, with them (not judged: ours brings each save to the disk
// in the crash-safe order); its calls per append without the syncs against theirs without
// theirs (judged), its pauses while waiting for a lock and both engines' checks.
void printSameWork(const Driver& d, const SharedRuns& runs, const PeerWriters& peerWriters,
                   int procs, int each)
{
    const double peerSyncs = peerWriters.run(true);
    double peerCalls = -1, peerSyncsPerAppend = -1;
    std::tie(peerCalls, peerSyncsPerAppend) = peerWriters.count();
    std::string line;
    char part[700];
    if (runs.peerNoSync > 0) {
        std::snprintf(part, sizeof part,
                      "ours %.2f s, the independent engine's writers with their syncs off %.2f "
                      "s, ratio %.2f (not judged: the crash-safe order costs it), best of %d "
                      "turns each (ours/theirs: %s)",
                      runs.same, runs.peerNoSync, runs.same / runs.peerNoSync, runs.rounds,
                      runs.sameTurns.c_str());
    } else {
        std::snprintf(part, sizeof part,
                      "ours %.2f s, best of %d turns (%s); no run of the independent engine "
                      "without its syncs",
                      runs.same, runs.rounds, runs.sameTurns.c_str());
    }
    line = part;
    if (peerSyncs > 0) {
        char syncs[64] = "their syncs";
        if (peerSyncsPerAppend >= 0)
            std::snprintf(syncs, sizeof syncs, "%.1f fdatasync per append", peerSyncsPerAppend);
        std::snprintf(part, sizeof part, "; theirs with %s, as they run: %.2f s, ratio %.2f", syncs,
                      peerSyncs, runs.same / peerSyncs);
        line += part;
    }
    const double appends = double(procs) * each * std::max(runs.rounds, 1);
    // Like for like: either engine's calls without its syncs.
    const double callsEach = double(runs.sameCalls.total() - runs.sameCalls.syncs) / appends;
    const double peerCallsNoSync =
        peerCalls > 0 ? peerCalls - std::max(0.0, peerSyncsPerAppend) : -1;
    const double callGoal = peerCallsNoSync > 0 ? 1.1 * peerCallsNoSync : 20;
    if (peerCallsNoSync > 0) {
        std::snprintf(part, sizeof part,
                      "goal <= 1.1x the independent engine's %.1f calls/append without its "
                      "%.1f syncs (%.1f with them), ratio %.2f",
                      peerCallsNoSync, std::max(0.0, peerSyncsPerAppend), peerCalls,
                      callsEach / peerCallsNoSync);
    } else {
        std::snprintf(part, sizeof part, "no independent engine here: goal <= 20");
    }
    std::printf("%s, %s: %d processes x %d shared appends: %s; %.1f calls/append without the "
                "syncs%s (%s; %s); %llu sleeps while waiting for a lock%s (goal 0); %s%s\n",
                d.label, kPeerWork.label, procs, each, line.c_str(), callsEach,
                over(callsEach > callGoal), part, perAppend(runs.sameCalls, appends).c_str(),
                static_cast<unsigned long long>(runs.sameCalls.sleeps),
                over(runs.sameCalls.sleeps > 0), runs.checked.c_str(),
                runs.sameOk ? "" : "  FAILED");
}

// The line of the candidate-like run: its time against the exclusive run and against the other
// engine's writers, which do other work (neither judged); its calls per append and pauses while
// waiting for a lock.
void printCandidateWork(const Driver& d, const SharedRuns& runs, double exclusive, int procs,
                        int each)
{
    const double toExclusive = runs.candidate / exclusive;
    char toPeer[200] = " (not judged: an exclusive open syncs only at its close)";
    if (runs.peerNoSync > 0)
        std::snprintf(toPeer, sizeof toPeer,
                      " (not judged); to the independent engine's writers with their syncs off "
                      "%.2f (not judged: other work)",
                      runs.candidate / runs.peerNoSync);
    const double appends = double(procs) * each * std::max(runs.rounds, 1);
    std::printf("%s, %s: %d processes x %d shared appends: %.2f s, best of %d turns (%s); "
                "exclusive, one process: %.2f s, ratio %.2f%s; %.1f calls/append (%s); "
                "%llu sleeps while waiting for a lock%s (goal 0)%s\n",
                d.label, kCandidateWork.label, procs, each, runs.candidate, runs.rounds,
                runs.candidateTurns.c_str(), exclusive, toExclusive, toPeer,
                double(runs.candidateCalls.total()) / appends,
                perAppend(runs.candidateCalls, appends).c_str(),
                static_cast<unsigned long long>(runs.candidateCalls.sleeps),
                over(runs.candidateCalls.sleeps > 0), runs.candidateOk ? "" : "  FAILED");
}

// The realistic load's records, and the pace of each workstation's saves.
constexpr int kRealisticRecords = 2000;
constexpr int kRealisticEveryMs = 1000;
// The goals of a save under that load, in milliseconds.
constexpr double kRealisticP99Ms = 100;
constexpr double kRealisticLongestMs = 300;
const char* const kRealisticMode = "--realistic-writer";

// One workstation of the realistic load: `<mode> folder format id writers saves startNs`; the
// engine's calls of its run, then the number of its saves and each one's time in milliseconds
// go to standard output.
int realisticWriterMain(char** argv)
{
    const Driver& d = kDrivers[std::atoi(argv[3]) == 0 ? 0 : 1];
    std::vector<double> times;
    const IoCalls before = ioCalls();
    const int rc =
        realisticWriter(d, argv[2], std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                        kRealisticEveryMs, std::atoll(argv[7]), times);
    const IoCalls used = ioCalls() - before;
    const uint64_t n = times.size();
    const bool sent = write(1, &used, sizeof used) == ssize_t(sizeof used) &&
                      write(1, &n, sizeof n) == ssize_t(sizeof n) &&
                      write(1, times.data(), n * sizeof(double)) == ssize_t(n * sizeof(double));
    return rc != 0 ? rc : sent ? 0 : 8;
}

// The realistic load of `procs` workstations with `saves` each on a fresh table in `dir`: every
// save's time (ms), the engine's calls, and whether every writer and the check went through.
struct RealisticRun {
    std::vector<double> times;
    IoCalls calls;
    bool ok = false;
};

RealisticRun runRealistic(const Driver& d, const std::string& dir, int procs, int saves)
{
    RealisticRun run;
    if (!prepareRealistic(d, dir, kRealisticRecords))
        return run;
    // Every writer starts at the same moment, once all of them are up.
    const long long start = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                (Clock::now() + std::chrono::milliseconds(500)).time_since_epoch())
                                .count();
    std::vector<std::pair<pid_t, int>> kids;
    run.ok = true;
    for (int id = 0; id < procs; ++id) {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            run.ok = false;
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            if (dup2(ends[1], 1) != 1)
                _exit(8);
            const char* const self = "/proc/self/exe";
            const std::string format = std::to_string(&d - kDrivers), ids = std::to_string(id),
                              writers = std::to_string(procs), each = std::to_string(saves),
                              at = std::to_string(start);
            execl(self, self, kRealisticMode, dir.c_str(), format.c_str(), ids.c_str(),
                  writers.c_str(), each.c_str(), at.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ::close(ends[1]);
        kids.emplace_back(pid, ends[0]);
    }
    for (const auto& [pid, out] : kids) {
        IoCalls one;
        uint64_t n = 0;
        if (read(out, &one, sizeof one) == ssize_t(sizeof one) &&
            read(out, &n, sizeof n) == ssize_t(sizeof n) && n <= uint64_t(saves)) {
            std::vector<double> times(n);
            if (read(out, times.data(), n * sizeof(double)) == ssize_t(n * sizeof(double)))
                run.times.insert(run.times.end(), times.begin(), times.end());
            run.calls += one;
        }
        ::close(out);
        int status = 0;
        run.ok = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                 run.ok;
    }
    run.ok = run.ok && run.times.size() == size_t(procs) * size_t(saves) &&
             verifyRealistic(d, dir, kRealisticRecords);
    std::sort(run.times.begin(), run.times.end());
    return run;
}

// The realistic load's line: the mean, the 99th percentile and the longest of its saves against
// their goals, its syncs per save, what one sync costs here and the machine's load (the
// one-minute load average at its end): other work on the machine shows in the tail.
void printRealistic(const Driver& d, const RealisticRun& run, int procs, int saves, double sync)
{
    double load[1] = {-1};
    if (getloadavg(load, 1) != 1)
        load[0] = -1;
    const size_t n = run.times.size();
    double sum = 0;
    for (const double t : run.times)
        sum += t;
    const double mean = n ? sum / double(n) : 0;
    const double p99 = n ? run.times[std::min(n - 1, size_t(std::ceil(0.99 * double(n))) - 1)] : 0;
    const double longest = n ? run.times.back() : 0;
    std::printf("%s, realistic load: %d workstations x %d saves, each one every %d ms, on %d "
                "records with six index files, a key of one of them changed per save: a save "
                "mean %.2f ms, 99%% %.2f ms (goal < %.0f)%s, longest %.2f ms (goal < %.0f)%s; %.1f "
                "syncs and %.1f calls per save; one fdatasync here %.3f ms; load average "
                "%.1f%s\n",
                d.label, procs, saves, kRealisticEveryMs, kRealisticRecords, mean, p99,
                kRealisticP99Ms, over(p99 >= kRealisticP99Ms), longest, kRealisticLongestMs,
                over(longest >= kRealisticLongestMs), n ? double(run.calls.syncs) / double(n) : 0.0,
                n ? double(run.calls.total()) / double(n) : 0.0, sync * 1e3, load[0],
                run.ok ? "" : "  FAILED");
}

} // namespace

int main(int argc, char** argv)
{
    // As the programs start.
    sys::heapOnHugePages();
    if (argc == 6)
        for (const Work* work : kWorks)
            if (std::strcmp(argv[1], work->writerMode) == 0)
                return writer(*work, argv);
    if (argc == 8 && std::strcmp(argv[1], kRealisticMode) == 0)
        return realisticWriterMain(argv);
    if (argc > 1 && std::strcmp(argv[1], "--realistic") == 0) {
        const int procs = argc > 2 ? std::atoi(argv[2]) : 8;
        const int saves = argc > 3 ? std::atoi(argv[3]) : 50;
        const std::string dir =
            argc > 4 ? argv[4]
                     : std::filesystem::temp_directory_path().string() + "/bench_xbase_shared";
        int failures = 0;
        for (const Driver& d : kDrivers) {
            const RealisticRun realistic = runRealistic(d, dir + "/realistic", procs, saves);
            failures += !realistic.ok;
            printRealistic(d, realistic, procs, saves, syncSeconds(dir));
        }
        std::filesystem::remove_all(dir);
        return failures == 0 ? 0 : 1;
    }
    const int procs = argc > 1 ? std::atoi(argv[1]) : 8;
    const int each = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::string dir =
        argc > 3 ? argv[3]
                 : std::filesystem::temp_directory_path().string() + "/bench_xbase_shared";
    const std::string exclusiveDir = dir + "/exclusive";
    int failures = 0;
    for (const Driver& d : kDrivers) {
        // Reference: one process, exclusive open, the same records and key changes.
        if (!kCandidateWork.prepare(d, exclusiveDir))
            return 1;
        auto t0 = Clock::now();
        for (int id = 0; id < procs; ++id)
            if (kCandidateWork.write(d, exclusiveDir, ShareMode::Exclusive, id, each) != 0)
                return 1;
        const double exclusive = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!kCandidateWork.verify(d, exclusiveDir, procs, each))
            ++failures;
        std::filesystem::remove_all(exclusiveDir);

        const PeerWriters peerWriters(d, dir, procs, each);
        SharedRuns runs = takeTurns(d, dir, peerWriters, procs, each);
        failures += !runs.sameOk + !runs.candidateOk;
        printSameWork(d, runs, peerWriters, procs, each);
        printCandidateWork(d, runs, exclusive, procs, each);

        // The realistic load: a fortieth as many saves per workstation as appends above (the
        // default 2,000 give 50 each: 400 saves of eight workstations, so that the 99th
        // percentile is not the longest; at one save a second they take 50 seconds), no fewer
        // than 5.
        const int saves = std::max(5, each / 40);
        const RealisticRun realistic = runRealistic(d, dir + "/realistic", procs, saves);
        failures += !realistic.ok;
        printRealistic(d, realistic, procs, saves, syncSeconds(dir));
    }
    std::filesystem::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
