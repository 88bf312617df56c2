// Shared appends: several processes append to one table with a memo and three index files (each
// record with its fields set before it is appended, so that its keys reach the index files with
// it, and every 5th with a note), and after every 7th append each changes a key of a random
// record. Printed per driver (CDX/FPT and NTX/DBT) beside two references measured in the same
// run: the same work done by one process on an exclusive open (the engine's bulk path), and an
// independent xBase engine (../shared/xbase-peer, whose drivers keep the same lock protocol) doing
// the same kind of work with as many writers at once.
//
// Each format's line gives the shared run's time with its ratio to the exclusive run and to the
// independent engine's writers. That engine brings its writes to the disk (several fdatasync
// per append, most of its time) and ours syncs nothing on a save, so its writers run twice: with
// fdatasync and fsync made no-ops by a library preloaded into them (built beside this benchmark),
// the like-for-like run the ratio is judged against (goal <= 1), and as they are, printed beside
// it. Like for like also in how the writers start: ours, like that engine's, are programs of their
// own (this benchmark started anew in a writer mode), not forked copies of this process, which
// would pay a copy-on-write fault for every page of its memory they touch first. The shared run
// and the like-for-like run take turns three times, each on a fresh table; the best of each is
// judged and every turn's pair is printed, so that load from elsewhere on the machine shows as
// spread instead of moving the ratio. Where that engine or the library is missing the ratio to the
// exclusive run is judged, goal
// <= 2.5, though beside a run that takes no lock at all it mostly measures how often the locks
// meet on the machine. Then the engine's system calls per shared append counted through its
// counting layer (reads, writes, locks, stats, truncates and syncs, lock waits with their timer
// calls, and every pause while waiting for a lock), judged against the independent engine's calls
// counted by strace less its syncs (goal <= 1.1 times them, since under eight writers either
// engine's count varies by a few per cent with how often the locks meet; without that engine or
// strace, goal <= 20); and the number of those pauses (goal 0). "over" follows a figure past its
// goal. A second line per format gives the price of bringing a save to the disk in order
// (fdatasync of the journal before the mark, or of the journal, the mark and the pages), measured
// in the same folder.
//
//   bench_xbase_shared [processes] [appends each] [folder]
#include "platform/system/memory.h"
#include "platform/xbase/io_count.h"
#include "platform/xbase/table.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using namespace xbase;
using Clock = std::chrono::steady_clock;

namespace
{

struct Driver {
    const char* label;
    TableFormat table;
    IndexFormat index;
    const char* ext;
};

std::vector<FieldInfo> fields()
{
    std::vector<FieldInfo> f = {
        {"PERSNR", 'C', 20, 0},  {"NAME", 'C', 40, 0},   {"ORT", 'C', 30, 0},  {"PLZ", 'C', 5, 0},
        {"GEBDATUM", 'D', 8, 0}, {"BETRAG", 'N', 10, 2}, {"NOTIZ", 'M', 10, 0}};
    for (int i = 0; i < 10; ++i)
        f.push_back({"TEXT" + std::to_string(i), 'C', 60, 0});
    return f;
}

const Driver drivers[] = {{"CDX/FPT", TableFormat::FoxPro2, IndexFormat::CDX, ".CDX"},
                          {"NTX/DBT", TableFormat::DBase3Memo, IndexFormat::NTX, ".NTX"}};

// How often the shared run and the independent engine's like-for-like run take turns.
constexpr int kRounds = 3;

// The first argument of this program started as one shared writer (see main).
constexpr const char* kWriterMode = "--writer";

const char* const kIndexNames[] = {"BYNAME", "BYORT", "BYPERS"};
const char* const kIndexKeys[] = {"UPPER(NAME)", "ORT+PLZ", "PERSNR"};

template <class F> bool retry(F f)
{
    for (int attempt = 0; attempt < 20000; ++attempt) {
        if (f())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// The work of one writer: `appends` records, every 5th with a note, and after every 7th a key
// change of a random one.
int work(Table& t, int id, int appends, Error& err)
{
    std::mt19937 rng(unsigned(id * 7919 + 1));
    for (int i = 0; i < appends; ++i) {
        char pers[32];
        std::snprintf(pers, sizeof pers, "P%d-%d", id, 100000 + i);
        // The fields are set before the record is appended, so that its keys reach the index
        // files with it.
        const std::string name = "Name " + std::to_string(rng() % 100000) + " " + pers;
        const std::string ort = "Ort " + std::to_string(rng() % 500);
        const std::string plz = std::to_string(10000 + rng() % 90000);
        const std::string note =
            std::string(pers) + "|Bemerkung " + std::string(40 + rng() % 200, '.');
        const auto fill = [&](Error& e) {
            return t.putString(0, pers, e) && t.putString(1, name, e) && t.putString(2, ort, e) &&
                   t.putString(3, plz, e) && t.putDate(4, "19990101", e) &&
                   t.putDouble(5, double(i), e) &&
                   t.putString(7, std::string("Text des Satzes ") + pers, e) &&
                   (i % 5 != 0 || t.putString(6, note, e));
        };
        if (!retry([&] { return t.appendRecord(fill, err); }))
            return 2;
        if (!t.unlockAll(&err))
            return 3;
        if (i % 7 == 6) {
            const uint32_t r = 1 + rng() % t.recordCount();
            if (!t.go(r, &err))
                return 4;
            if (!retry([&] { return t.lockRecord(err); }))
                return 5;
            if (!t.putString(2, "Neu " + std::to_string(rng() % 500), err) ||
                !t.putDouble(5, t.getDouble(5) + 1, err) || !t.unlockAll(&err))
                return 6;
        }
    }
    return 0;
}

bool prepare(const Driver& d, const std::string& dir, std::string& path,
             std::vector<std::string>& indexes)
{
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    path = dir + "/GEMEINSAM.DBF";
    indexes.clear();
    Error err;
    if (!Table::create(path, fields(), d.table, CodePage::Ansi1252, err))
        return false;
    Table t;
    if (!t.open(path, ShareMode::Exclusive, false, err))
        return false;
    for (int k = 0; k < 3; ++k) {
        indexes.push_back(dir + "/" + kIndexNames[k] + d.ext);
        IndexOptions o;
        o.keyExpr = kIndexKeys[k];
        if (!t.createIndex(indexes.back(), d.index, o, {}, err))
            return false;
    }
    return t.close(&err);
}

int openAndWork(const std::string& path, const std::vector<std::string>& indexes, ShareMode mode,
                int id, int appends)
{
    Table t;
    Error err;
    int rc = t.open(path, mode, false, err) ? 0 : 1;
    for (size_t k = 0; rc == 0 && k < indexes.size(); ++k)
        if (!t.openIndex(indexes[k], err))
            rc = 1;
    if (rc == 0)
        rc = work(t, id, appends, err);
    if (rc == 0 && !t.close(&err))
        rc = 7;
    if (rc != 0)
        std::fprintf(stderr, "writer %d: %d %s\n", id, rc, err.message.c_str());
    return rc;
}

// Counts the records and checks every index against it; false on a fault.
bool verify(const std::string& path, const std::vector<std::string>& indexes, uint32_t want)
{
    Table t;
    Error err;
    if (!t.open(path, ShareMode::Exclusive, true, err))
        return false;
    bool ok = t.recordCount() == want;
    for (size_t k = 0; ok && k < indexes.size(); ++k) {
        ok = t.openIndex(indexes[k], err) && t.index(int(k + 1))->check(err) &&
             t.index(int(k + 1))->keyCount(err) == want;
    }
    if (!ok)
        std::fprintf(stderr, "check failed: %s\n", err.message.c_str());
    return ok;
}

// Seconds one fdatasync of a freshly written journal-sized piece takes in `dir`: the price of
// a save that brings its journal to the disk before its mark, paid per index file it changes.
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

// Starts a program with its arguments, its output sent to /dev/null; its pid, or -1.
pid_t start(const std::vector<std::string>& args)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool ended(pid_t pid)
{
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// The system calls of a process counted by `strace -c`: the calls column of its total line, and
// of the lines of fdatasync and fsync.
struct Counted {
    long long calls = -1;
    long long syncs = 0;
};

Counted countedCalls(const std::string& file)
{
    Counted counted;
    FILE* f = std::fopen(file.c_str(), "r");
    if (!f)
        return counted;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        double percent = 0, seconds = 0;
        long long perCall = 0, n = 0;
        if (std::sscanf(line, "%lf %lf %lld %lld", &percent, &seconds, &perCall, &n) != 4)
            continue;
        // The name of the call is the line's last word.
        std::string words(line);
        while (!words.empty() && std::isspace(static_cast<unsigned char>(words.back())))
            words.pop_back();
        const std::string name = words.substr(words.find_last_of(" \t") + 1);
        if (name == "total")
            counted.calls = n;
        else if (name == "fdatasync" || name == "fsync")
            counted.syncs += n;
    }
    std::fclose(f);
    return counted;
}

// What main prints of the independent engine's runs (-1: not there): its best time with its syncs
// off, its time with them, its calls and syncs per append.
struct PeerRun {
    double seconds = -1;
    double secondsNoSync = -1;
    double callsPerAppend = -1;
    double syncsPerAppend = -1;
};

// The independent engine's run of the same work: `procs` of its writers at once, each with `each`
// appends, on a table of its own in `dir`. PeerWriters::run gives one run's wall time: as the
// engine runs (it brings its writes to the disk with fdatasync), or with fdatasync and fsync made
// no-ops by a preloaded library (like our engine, which syncs nothing on a save); count() its
// system calls per append counted by strace, with the syncs among them. Each is -1 when the
// engine (or strace, or the preloaded library) is not there or a writer failed.
class PeerWriters
{
  public:
    PeerWriters(const Driver& d, const std::string& dir, int procs, int each)
        : peer_(EDK_PEER_DIR), folder_(dir + "/peer"),
          driver_(d.index == IndexFormat::CDX ? "DBFCDX" : "DBFNTX"), procs_(procs), each_(each)
    {
    }
    ~PeerWriters() { std::filesystem::remove_all(folder_); }
    PeerWriters(const PeerWriters&) = delete;
    PeerWriters& operator=(const PeerWriters&) = delete;

    bool there() const
    {
        return std::filesystem::exists(peer_ + "/hload") && std::filesystem::exists(peer_ + "/hmk");
    }
    double run(bool syncs) const
    {
        const std::string noSync = EDK_NO_SYNC_LIB;
        if (!there() || (!syncs && !std::filesystem::exists(noSync)))
            return -1;
        return writers([&](int) {
            return syncs ? std::vector<std::string>{}
                         : std::vector<std::string>{"env", "LD_PRELOAD=" + noSync};
        });
    }
    // Calls and syncs per append.
    std::pair<double, double> count() const
    {
        const auto countFile = [&](int w) {
            return folder_ + "/calls" + std::to_string(w) + ".txt";
        };
        if (!there() || std::system("command -v strace >/dev/null 2>&1") != 0 ||
            writers([&](int w) {
                return std::vector<std::string>{"strace", "-f", "-c", "-o", countFile(w)};
            }) <= 0)
            return {-1, -1};
        Counted sum{0, 0};
        for (int w = 1; w <= procs_; ++w) {
            const Counted c = countedCalls(countFile(w));
            if (c.calls <= 0)
                return {-1, -1};
            sum.calls += c.calls;
            sum.syncs += c.syncs;
        }
        const double appends = double(procs_) * each_;
        return {double(sum.calls) / appends, double(sum.syncs) / appends};
    }

  private:
    // One run of the writers, each started through `prefix` (with the writer's number): its wall
    // time, or -1 when a writer failed.
    double writers(const std::function<std::vector<std::string>(int)>& prefix) const
    {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        if (!ended(start({peer_ + "/hmk", folder_, driver_})))
            return -1.0;
        const auto t0 = Clock::now();
        std::vector<pid_t> pids;
        for (int w = 1; w <= procs_; ++w) {
            std::vector<std::string> args = prefix(w);
            for (const std::string& a :
                 {peer_ + "/hload", folder_, driver_, std::to_string(w), std::to_string(each_)})
                args.push_back(a);
            pids.push_back(start(args));
        }
        bool ok = true;
        for (const pid_t pid : pids)
            ok = ended(pid) && ok;
        return ok ? std::chrono::duration<double>(Clock::now() - t0).count() : -1.0;
    }

    std::string peer_, folder_, driver_;
    int procs_, each_;
};

// Our shared run: `procs` writers at once on the table prepared in `dir`, each a program of its
// own, as the independent engine's writers are: this benchmark started anew in its writer mode,
// so that no writer inherits the memory of this process (a forked copy pays a copy-on-write
// fault for every page it touches first). Each hands the engine's calls of its run to this
// process through a pipe; they are added to `calls`. The run's wall time, or -1 when a writer
// failed.
double oursShared(const Driver& d, const std::string& dir, int procs, int each, IoCalls& calls)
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
            const std::string format = std::to_string(&d - drivers);
            const std::string ids = std::to_string(id), eachs = std::to_string(each);
            execl(self, self, kWriterMode, dir.c_str(), format.c_str(), ids.c_str(), eachs.c_str(),
                  static_cast<char*>(nullptr));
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

} // namespace

// One shared writer: `--writer folder format id appends`, the table made by prepare in
// `folder`; the engine's calls of its run go to standard output.
int writer(char** argv)
{
    const Driver& d = drivers[std::atoi(argv[3]) == 0 ? 0 : 1];
    const std::string dir = argv[2];
    std::vector<std::string> indexes;
    for (const char* name : kIndexNames)
        indexes.push_back(dir + "/" + name + d.ext);
    const IoCalls before = ioCalls();
    const int rc = openAndWork(dir + "/GEMEINSAM.DBF", indexes, ShareMode::Shared,
                               std::atoi(argv[4]), std::atoi(argv[5]));
    const IoCalls used = ioCalls() - before;
    const bool sent = write(1, &used, sizeof used) == ssize_t(sizeof used);
    return rc != 0 ? rc : sent ? 0 : 8;
}

int main(int argc, char** argv)
{
    // As the programs start.
    sys::heapOnHugePages();
    if (argc == 6 && std::strcmp(argv[1], kWriterMode) == 0)
        return writer(argv);
    const int procs = argc > 1 ? std::atoi(argv[1]) : 8;
    const int each = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::string dir =
        argc > 3 ? argv[3]
                 : std::filesystem::temp_directory_path().string() + "/bench_xbase_shared";
    int failures = 0;
    for (const Driver& d : drivers) {
        std::string path;
        std::vector<std::string> indexes;
        // Reference: one process, exclusive open, the same records and key changes.
        if (!prepare(d, dir, path, indexes))
            return 1;
        auto t0 = Clock::now();
        for (int id = 0; id < procs; ++id)
            if (openAndWork(path, indexes, ShareMode::Exclusive, id, each) != 0)
                return 1;
        const double exclusive = std::chrono::duration<double>(Clock::now() - t0).count();
        if (!verify(path, indexes, uint32_t(procs * each)))
            ++failures;

        // The shared run and the independent engine's like-for-like run (its syncs off) take
        // turns, kRounds times, on a fresh table each time; the best of each is judged, so that
        // a moment of load from elsewhere on the machine falls on one run, not on the ratio.
        const PeerWriters peerWriters(d, dir, procs, each);
        IoCalls sum;
        bool ok = true;
        double shared = -1, peerNoSync = -1;
        std::string rounds;
        for (int round = 0; round < kRounds && ok; ++round) {
            if (!prepare(d, dir, path, indexes))
                return 1;
            const double ours = oursShared(d, dir, procs, each, sum);
            ok = ours > 0 && verify(path, indexes, uint32_t(procs * each));
            const double theirs = peerWriters.run(false);
            shared = shared < 0 ? ours : std::min(shared, ours);
            if (theirs > 0)
                peerNoSync = peerNoSync < 0 ? theirs : std::min(peerNoSync, theirs);
            char one[80];
            std::snprintf(one, sizeof one, "%s%.2f", rounds.empty() ? "" : ", ", ours);
            rounds += one;
            if (theirs > 0) {
                std::snprintf(one, sizeof one, "/%.2f s (%.2f)", theirs, ours / theirs);
                rounds += one;
            }
        }
        if (!ok)
            ++failures;
        const double appends = double(procs) * each * kRounds;
        const double ratio = shared / exclusive;
        const double perAppend = double(sum.total()) / appends;
        const auto over = [](bool past) { return past ? " over" : ""; };
        PeerRun peer;
        peer.secondsNoSync = peerNoSync;
        peer.seconds = peerWriters.run(true);
        std::tie(peer.callsPerAppend, peer.syncsPerAppend) = peerWriters.count();
        // Our engine syncs nothing on a save; the independent engine brings its writes to the
        // disk with fdatasync. Like for like is its run with those syncs made no-ops, and that is
        // the ratio judged; its run as it is, with its syncs, is printed beside it.
        std::string timeGoal;
        char part[640];
        double timeRatio = ratio;
        double timeLimit = 2.5;
        if (peer.secondsNoSync > 0) {
            timeRatio = shared / peer.secondsNoSync;
            timeLimit = 1;
            std::snprintf(part, sizeof part,
                          "ratio %.1f; the independent engine's writers with their syncs off, "
                          "like for like: %.2f s, ratio %.2f (goal <= 1)%s; best of %d turns "
                          "each (ours/theirs: %s)",
                          ratio, peer.secondsNoSync, timeRatio, over(timeRatio > timeLimit),
                          kRounds, rounds.c_str());
        } else {
            std::snprintf(part, sizeof part,
                          "ratio %.1f (goal <= 2.5, no run of the independent engine without its "
                          "syncs)%s",
                          ratio, over(ratio > timeLimit));
        }
        timeGoal = part;
        if (peer.seconds > 0) {
            char syncs[64] = "their syncs";
            if (peer.syncsPerAppend >= 0)
                std::snprintf(syncs, sizeof syncs, "%.1f fdatasync per append",
                              peer.syncsPerAppend);
            std::snprintf(part, sizeof part,
                          "; with %s, as they run: %.2f s, ratio %.2f (not like for like: ours "
                          "syncs nothing)",
                          syncs, peer.seconds, shared / peer.seconds);
            timeGoal += part;
        }
        char goal[200];
        double peerCalls = -1;
        if (peer.callsPerAppend > 0) {
            peerCalls = peer.callsPerAppend - std::max(0.0, peer.syncsPerAppend);
            std::snprintf(goal, sizeof goal,
                          "goal <= 1.1x the independent engine's %.1f calls/append without its "
                          "%.1f syncs (%.1f with them), ratio %.2f",
                          peerCalls, std::max(0.0, peer.syncsPerAppend), peer.callsPerAppend,
                          perAppend / peerCalls);
        } else {
            std::snprintf(goal, sizeof goal, "no independent engine here: goal <= 20");
        }
        const double callGoal = peerCalls > 0 ? 1.1 * peerCalls : 20;
        std::printf(
            "%s: %d processes x %d shared appends (a note on every 5th, 3 indexes, every 7th a key "
            "change): %.2f s; exclusive, one process: %.2f s; %s; %.1f calls/append%s (%s; %.1f "
            "reads, %.1f writes, %.1f locks, %.1f stats, %.1f other); %llu sleeps while waiting "
            "for a lock%s (goal 0)%s\n",
            d.label, procs, each, shared, exclusive, timeGoal.c_str(), perAppend,
            over(perAppend > callGoal), goal, double(sum.reads) / appends,
            double(sum.writes) / appends, double(sum.locks) / appends, double(sum.stats) / appends,
            double(sum.other) / appends, static_cast<unsigned long long>(sum.sleeps),
            over(sum.sleeps > 0), ok ? "" : "  FAILED");
        // What a save would pay to reach the disk in order at a power cut, per index file: the
        // journal synced before the mark (1 call), or the journal, the mark before the pages and
        // the pages before the mark goes (3 calls).
        const double sync = syncSeconds(dir);
        const double perSave = shared / (double(procs) * each) * procs; // one writer's, per append
        std::printf("%s: one fdatasync %.3f ms; journal synced before the mark: +3 calls, "
                    "+%.3f ms per append (+%.0f %%); journal, mark and pages synced: +9 calls, "
                    "+%.3f ms per append (+%.0f %%)\n",
                    d.label, sync * 1e3, 3 * sync * 1e3, 300 * sync / perSave, 9 * sync * 1e3,
                    900 * sync / perSave);
    }
    std::filesystem::remove_all(dir);
    return failures == 0 ? 0 : 1;
}
