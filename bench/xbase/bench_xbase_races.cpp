// Packs beside saving workstations, without any timing help: packers open the table alone over
// and over, each time adding a record, dropping it and packing, so that every pack renames a new
// table, memo and index file into place; beside them members save records with a note each,
// trying again whenever a packer holds the table, each waiting as long as its save took before
// its next one. Every save a member was told was done must be
// in the table afterwards, once, with its note, and found by its key in the index file under the
// index's name. Prints the saves reported done, the opens refused while a pack held the table,
// the packs, the saves and packs per second, and the saves lost (which must be none: a lost save
// ends the run with exit code 2).
//
//   bench_xbase_races [--long] [--hold microseconds] [members] [saves per member] [packers]
//
// Its default size is small (what the build's small run of every benchmark runs); --long runs
// 6 members of 2000 saves beside 2 packers unless the numbers are given. --hold keeps each
// member's open that long between finding the file and taking its lock, where a pack may rename
// a new file over it: the race the run is about, made frequent.
#include "bench/private_home.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/table.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace xbase;
using Clock = std::chrono::steady_clock;

namespace
{

constexpr int kTriesPerSave = 200000; // a member gives a save up after this many refusals

// What one member or packer reports back through its file: one line per save done ("S name"),
// per refused open ("R") and per pack ("P").
struct Figures {
    std::vector<std::string> saved;
    long refused = 0;
    long packs = 0;
};

Figures readFigures(const std::string& file)
{
    Figures f;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("S ", 0) == 0)
            f.saved.push_back(line.substr(2));
        else if (line == "R")
            ++f.refused;
        else if (line == "P")
            ++f.packs;
    }
    return f;
}

// Appends one line to the report at once (unbuffered), so that a line stands for each event.
void report(int fd, const std::string& line)
{
    const std::string l = line + "\n";
    if (::write(fd, l.data(), l.size()) != ssize_t(l.size()))
        _exit(5);
}

std::string noteOf(const std::string& name)
{
    return "Notiz zu " + name;
}

bool openWithIndex(Table& t, const std::string& path, const std::string& index, ShareMode mode,
                   Error& err)
{
    return t.open(path, mode, false, err) && t.openIndex(index, err);
}

void member(const std::string& path, const std::string& index, int m, int saves, int holdUs,
            const std::string& reportFile)
{
    // Each try's open held once between finding the file and its lock, where a pack may rename
    // over it (a return to the name after that goes on at once).
    bool hold = false;
    if (holdUs > 0)
        setFaultHook([&hold, holdUs](std::string_view step) {
            if (hold && step.starts_with("open.mark")) {
                hold = false;
                ::usleep(useconds_t(holdUs));
            }
            return false;
        });
    const int fd = ::open(reportFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        _exit(3);
    for (int k = 0; k < saves; ++k) {
        std::string name = "M";
        name.append(std::to_string(m)).append("-").append(std::to_string(k));
        for (int tries = 0;; ++tries) {
            if (tries == kTriesPerSave)
                _exit(6);
            const auto began = Clock::now();
            hold = true;
            Table t;
            Error err;
            if (!openWithIndex(t, path, index, ShareMode::Shared, err)) {
                report(fd, "R");
                ::usleep(100);
                continue;
            }
            if (t.appendRecord(
                    [&](Error& e) {
                        return t.putString("NAME", name, e) &&
                               t.putString("NOTIZ", noteOf(name), e);
                    },
                    err) &&
                t.unlockAll(&err) && t.close(&err))
                report(fd, std::string("S ").append(name));
            // The next save after as long again as this one took: each member holds the table
            // about half of the time, and the packers find it free in between.
            std::this_thread::sleep_for(Clock::now() - began);
            break;
        }
    }
    ::close(fd);
}

void packer(const std::string& path, const std::string& index, const std::string& stopFile,
            const std::string& reportFile)
{
    const int fd = ::open(reportFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        _exit(3);
    while (::access(stopFile.c_str(), F_OK) != 0) {
        Table t;
        Error err;
        if (!openWithIndex(t, path, index, ShareMode::Exclusive, err)) {
            ::usleep(200); // the members or the other packer hold it
            continue;
        }
        const bool ok =
            t.appendRecord([&](Error& e) { return t.putString("NAME", "X", e); }, err) &&
            t.go(t.recordCount(), &err) && t.deleteRecord(err) && t.pack(err);
        if (!t.close(&err) || !ok) {
            std::fprintf(stderr, "pack failed: %s\n", err.message.c_str());
            _exit(4);
        }
        report(fd, "P");
        ::usleep(300); // the members come in between the packs
    }
    ::close(fd);
}

} // namespace

int main(int argc, char** argv)
{
    benchsupport::usePrivateHome();
    bool longRun = false;
    int holdUs = 0;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--long") == 0)
            longRun = true;
        else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc)
            holdUs = std::atoi(argv[++i]);
        else
            numbers.push_back(std::atoi(argv[i]));
    }
    const int members = numbers.size() > 0 ? numbers[0] : longRun ? 6 : 2;
    const int saves = numbers.size() > 1 ? numbers[1] : longRun ? 2000 : 100;
    const int packers = numbers.size() > 2 ? numbers[2] : longRun ? 2 : 1;
    if (members < 1 || saves < 1 || packers < 1) {
        std::fprintf(stderr, "usage: bench_xbase_races [--long] [--hold us] [members] [saves] "
                             "[packers]\n");
        return 1;
    }

    const std::string folder = benchsupport::usePrivateHome() + "/races";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/T.DBF";
    const std::string index = folder + "/BYNAME.CDX";
    {
        Error err;
        Table t;
        IndexOptions byName;
        byName.keyExpr = "NAME";
        if (!Table::create(path, {{"NAME", 'C', 20, 0}, {"NOTIZ", 'M', 10, 0}},
                           TableFormat::FoxPro2, CodePage::Ansi1252, err,
                           Table::CreateMode::Replace) ||
            !t.open(path, ShareMode::Exclusive, false, err) ||
            !t.createIndex(index, IndexFormat::CDX, byName, {}, err) || !t.close(&err)) {
            std::fprintf(stderr, "the table: %s\n", err.message.c_str());
            return 1;
        }
    }

    std::vector<pid_t> memberPids, packerPids;
    const auto start = [](const std::function<void()>& body) {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            body();
            _exit(0);
        }
        return pid;
    };
    const auto reportOf = [&](const char* kind, int i) {
        std::string f = folder;
        return f.append("/").append(kind).append(std::to_string(i)).append(".txt");
    };
    const std::string stopFile = folder + "/stop";
    const auto began = Clock::now();
    for (int p = 0; p < packers; ++p)
        packerPids.push_back(
            start([&, p] { packer(path, index, stopFile, reportOf("packer", p)); }));
    for (int m = 0; m < members; ++m)
        memberPids.push_back(
            start([&, m] { member(path, index, m, saves, holdUs, reportOf("member", m)); }));

    // Waits for each of `pids`; false when one did not end by itself with 0.
    const auto waitAll = [](const std::vector<pid_t>& pids, const char* what) {
        bool ok = true;
        for (const pid_t pid : pids) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "a %s failed (status %d)\n", what, status);
                ok = false;
            }
        }
        return ok;
    };
    bool failed = !waitAll(memberPids, "member");
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    std::ofstream(stopFile) << "1";
    failed = !waitAll(packerPids, "packer") || failed;

    // What the table holds, by name with its note, and what its index finds.
    std::map<std::string, int> stored;
    Table t;
    Error err;
    if (!openWithIndex(t, path, index, ShareMode::Shared, err)) {
        std::fprintf(stderr, "the table afterwards: %s\n", err.message.c_str());
        return 1;
    }
    for (uint32_t r = 1; r <= t.recordCount(); ++r) {
        if (!t.go(r, &err)) {
            std::fprintf(stderr, "record %u: %s\n", r, err.message.c_str());
            return 1;
        }
        if (!t.deleted())
            ++stored[t.getTrimmed("NAME") + "|" + t.getString("NOTIZ")];
    }
    long reported = 0, refused = 0, packs = 0, lost = 0, twice = 0, notFound = 0;
    for (int m = 0; m < members; ++m) {
        const Figures f = readFigures(reportOf("member", m));
        refused += f.refused;
        for (const std::string& name : f.saved) {
            ++reported;
            const int n = stored[name + "|" + noteOf(name)];
            lost += n == 0;
            twice += n > 1;
            if (n > 0 && (!t.setOrder(1, &err) || !t.seek(name, false, &err)))
                ++notFound;
        }
    }
    (void)t.close(&err);
    for (int p = 0; p < packers; ++p)
        packs += readFigures(reportOf("packer", p)).packs;

    std::printf("packs beside saving members: %d members x %d saves, %d packers%s, held %d us "
                "between open and lock\n",
                members, saves, packers, longRun ? " (long)" : "", holdUs);
    std::printf("  saves reported done %ld of %d, opens refused during a pack %ld, packs %ld\n",
                reported, members * saves, refused, packs);
    std::printf("  %.2f s: %.0f saves/s, %.0f packs/s\n", seconds, double(reported) / seconds,
                double(packs) / seconds);
    std::printf("  saves lost %ld, stored twice %ld, not found by their key %ld\n", lost, twice,
                notFound);
    std::filesystem::remove_all(folder);
    if (lost > 0 || twice > 0 || notFound > 0)
        return 2;
    return failed ? 1 : 0;
}
