/*
 * Runs the writer and check programs of the independent engine as child processes and turns their
 * exit status, wall time and output into figures. The timed and the counted runs share one path:
 * each hands a command prefix to the common launcher, which makes a fresh table, starts the
 * writers together and waits for them. System calls come from one strace summary per writer, read
 * only once that run has succeeded. The table check runs by itself and is judged by its exit
 * status and its summing-up line together.
 */
#include "peer_writers.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace bench_shared
{
namespace
{

using Clock = std::chrono::steady_clock;

// The system calls of a process counted by `strace -c`: the calls column of its total line, and
// of the lines of fdatasync and fsync.
struct Counted {
    // Stays -1 when the file can't be opened or has no total line, which count() takes as not
    // counted.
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
        // Only rows that begin with four numbers count; the heading and the rulers fail here. An
        // errors column may follow, so the name is taken from the line's end.
        if (std::sscanf(line, "%lf %lf %lld %lld", &percent, &seconds, &perCall, &n) != 4)
            continue;
        // The name of the call is the line's last word.
        std::string words(line);
        // Without this the newline kept by fgets would stay on the name and no comparison would
        // match.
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

} // namespace

pid_t startProgram(const std::vector<std::string>& args, const std::string& out)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp failed. _exit leaves the parent's copied stdio buffers
        // unflushed, and the nonzero status makes endedWell() false.
        _exit(127);
    }
    return pid;
}

bool endedWell(pid_t pid)
{
    int status = 0;
    // The test of pid comes first because waitpid(-1) would wait for any child and could take
    // another writer's status.
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

PeerWriters::PeerWriters(const Driver& d, const std::string& dir, int procs, int each)
    : peer_(EDK_PEER_DIR), folder_(dir + "/peer"), driver_(d.peerDriver), procs_(procs), each_(each)
{
}

PeerWriters::~PeerWriters()
{
    std::filesystem::remove_all(folder_);
}

bool PeerWriters::there() const
{
    return std::filesystem::exists(peer_ + "/hload") && std::filesystem::exists(peer_ + "/hmk");
}

double PeerWriters::run(bool syncs) const
{
    const std::string noSync = EDK_NO_SYNC_LIB;
    // The library is looked for beforehand because the dynamic linker only warns about a missing
    // preload and runs the program with its syncs.
    if (!there() || (!syncs && !std::filesystem::exists(noSync)))
        return -1;
    return writers([&](int) {
        return syncs ? std::vector<std::string>{}
                     : std::vector<std::string>{"env", "LD_PRELOAD=" + noSync};
    });
}

std::pair<double, double> PeerWriters::count() const
{
    const auto countFile = [&](int w) { return folder_ + "/calls" + std::to_string(w) + ".txt"; };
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
    // Converted before multiplying, so the product can't overflow an int. With 4 writers of 500
    // appends, 30000 calls give 15 per append.
    const double appends = double(procs_) * each_;
    return {double(sum.calls) / appends, double(sum.syncs) / appends};
}

double PeerWriters::writers(const std::function<std::vector<std::string>(int)>& prefix) const
{
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // The table is made before the clock starts, so its cost is not in the result.
    if (!endedWell(startProgram({peer_ + "/hmk", folder_, driver_})))
        return -1.0;
    const auto t0 = Clock::now();
    std::vector<pid_t> pids;
    for (int w = 1; w <= procs_; ++w) {
        std::vector<std::string> args = prefix(w);
        for (const std::string& a :
             {peer_ + "/hload", folder_, driver_, std::to_string(w), std::to_string(each_)})
            args.push_back(a);
        pids.push_back(startProgram(args));
    }
    bool ok = true;
    // endedWell() stands before ok so that every writer is waited for even after one failed; none
    // then still uses the folder when it is removed.
    for (const pid_t pid : pids)
        ok = endedWell(pid) && ok;
    return ok ? std::chrono::duration<double>(Clock::now() - t0).count() : -1.0;
}

PeerCheck peerCheck(const Driver& d, const std::string& dir)
{
    PeerCheck found;
    const std::string check = std::string(EDK_PEER_DIR) + "/check";
    if (!std::filesystem::exists(check))
        return found;
    found.ran = true;
    std::vector<std::string> args = {check, dir, kPeerTable, d.peerDriver};
    for (const char* index : kPeerIndexes)
        args.push_back(index);
    const std::string out = dir + "/check.out";
    const bool ended = endedWell(startProgram(args, out));
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(out);
    const std::string said = text.str();
    // Its last line sums up; the lines before it name an index whose key count is wrong.
    std::string line;
    for (std::istringstream lines(said); std::getline(lines, line);)
        if (line.rfind("records ", 0) == 0)
            std::sscanf(line.c_str(), "records %ld indexes %ld memo bytes %ld faults %ld",
                        &found.records, &found.indexes, &found.memoBytes, &found.faults);
    // Without a summing-up line faults stays -1, so an exit status of 0 alone does not pass.
    found.passed = ended && found.faults == 0;
    if (!found.passed)
        std::fprintf(stderr, "the independent engine's check of %s: %s\n", dir.c_str(),
                     said.c_str());
    return found;
}

} // namespace bench_shared
