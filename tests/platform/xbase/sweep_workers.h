// The states of a sweep judged side by side. Each state is laid down in the test's own folders and
// judged by the program's code, which keeps process-wide state (fault hooks, open tables, the run
// context): two states cannot be judged at once in one process, nor in two processes on one folder.
// The test executable is therefore started again as worker processes, each running the same test
// (its own set-up, its own folders, its own recording of the run) up to the same sweep and judging
// its share of the states there; the first process judges its own share meanwhile and gathers what
// the workers found. A worker's run has other paths and writes other change ids and times, but its
// states are the same cuts of it in the same order; one whose list of states differs from the first
// process's (its digest of them), or that does not report, has its share judged by the first
// process: every state is judged once, whatever a worker does. A worker reports a failed assertion
// of its judging as what is wrong with the state it judged.
//
// How many processes judge: EDK_SWEEP_WORKERS when set (1: all in the first process). Else a sweep
// that would be over soon (its first states judged, the rest at their pace) stays in the first
// process, and a longer one gets one process per processor this process may run on that the
// machine's load leaves free, and one more; at least three for every four of those processors (a
// busy machine is mostly busy with the rest of the suite, which a long sweep would otherwise wait
// behind), at most one per processor and one per few states.
#pragma once

#include "support/temp_env.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/prctl.h>
#include <vector>

namespace sweep_workers
{

// What is wrong with the state `index` of a sweep.
struct Found {
    size_t index = 0;
    std::string what;
};

// The role of this process, from EDK_SWEEP_WORKER ("<worker> <workers> <sweep> <first> <result
// file>"): a worker judges the states from `first` on whose distance from it is `worker` modulo
// `workers`, of the sweep numbered `sweep` of its test.
struct Role {
    bool worker = false;
    size_t index = 0, count = 1, first = 0;
    int sweep = 0;
    std::string result;
};

inline Role roleFromEnvironment()
{
    Role r;
    const char* e = std::getenv("EDK_SWEEP_WORKER");
    char path[4096] = {};
    unsigned long index = 0, count = 0, first = 0;
    int sweep = 0;
    if (e &&
        std::sscanf(e, "%lu %lu %d %lu %4095[^\n]", &index, &count, &sweep, &first, path) == 5 &&
        count > 1 && index < count) {
        r.worker = true;
        r.index = index;
        r.count = count;
        r.sweep = sweep;
        r.first = first;
        r.result = path;
    }
    return r;
}

// How many processes EDK_SWEEP_WORKERS asks for (0: as the sweep and the machine allow).
inline size_t workersAskedFor()
{
    const char* e = std::getenv("EDK_SWEEP_WORKERS");
    return e ? size_t(std::clamp(std::atoi(e), 1, 64)) : 0;
}

// How many processes judge `states` states of a long sweep.
inline size_t workerCount(size_t states)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    double load = 0;
    if (getloadavg(&load, 1) != 1)
        load = cpus;
    // The processors the load leaves free and one more; on a busy machine three in four of them.
    const int free = cpus - int(load);
    const size_t wanted = size_t(std::clamp(free + 1, std::max(1, cpus * 3 / 4), cpus));
    return std::max<size_t>(1, std::min(wanted, states / 8));
}

// Thrown by a worker once it has reported: the test goes no further in it.
struct WorkerDone {
};

// One sweep of the current test; made where the sweep begins (its number within the test is
// the count of sweeps made there so far).
class SideBySide
{
  public:
    SideBySide() : role_(roleFromEnvironment())
    {
        static const ::testing::TestInfo* test = nullptr;
        static int made = 0;
        const ::testing::TestInfo* now = ::testing::UnitTest::GetInstance()->current_test_info();
        if (now != test) {
            test = now;
            made = 0;
        }
        number_ = ++made;
    }

    // A worker process that judges another sweep of the test: this one is not judged here.
    bool skipped() const { return role_.worker && role_.sweep != number_; }

    // Judges the `count` states (`judge(i)` lays state i down, judges it and says what is wrong,
    // "" when nothing), side by side in several processes; `digest` names the list of states.
    // `counters` are the test's tallies that `judge` adds to: the workers' additions are added
    // to them. Returns what is wrong, by state. In a worker: reports and throws WorkerDone.
    std::vector<Found> judgeAll(size_t count, size_t digest,
                                const std::function<std::string(size_t)>& judge,
                                const std::vector<int*>& counters)
    {
        std::vector<int> before;
        for (const int* c : counters)
            before.push_back(*c);
        if (role_.worker)
            report(count, digest, judge, counters, before);
        // The first states are judged here; when the rest would take a while, workers start.
        std::vector<Found> found;
        const auto judgeOne = [&](size_t i) {
            if (std::string w = judge(i); !w.empty())
                found.push_back({i, std::move(w)});
        };
        const auto begun = std::chrono::steady_clock::now();
        const auto spent = [&] { return std::chrono::steady_clock::now() - begun; };
        size_t first = 0;
        while (first < count && (first < 2 || spent() < kProbe))
            judgeOne(first++);
        size_t n = workersAskedFor();
        if (first == count)
            n = 1;
        else if (n == 0)
            n = spent() / first * (count - first) < kWorthWorkers ? 1 : workerCount(count - first);
        const auto judgeShare = [&](size_t k) {
            for (size_t i = first + k; i < count; i += n)
                judgeOne(i);
        };
        if (n == 1) {
            judgeShare(0);
            return found;
        }
        testsupport::TempDir dir;
        std::vector<std::unique_ptr<QProcess>> workers;
        for (size_t k = 1; k < n; ++k)
            workers.push_back(start(dir, k, n, first));
        judgeShare(0);
        for (size_t k = 1; k < n; ++k) {
            QProcess& w = *workers[k - 1];
            w.waitForFinished(-1);
            const QString result = dir.file(QString::number(k));
            if (!gather(result, digest, found, counters)) {
                std::printf("[ sweep ] worker %zu of %zu did not report (its log: %s); its share "
                            "is judged here\n",
                            k, n, tail(result + ".log").c_str());
                judgeShare(k);
            }
        }
        std::sort(found.begin(), found.end(),
                  [](const Found& a, const Found& b) { return a.index < b.index; });
        return found;
    }

  private:
    // How long the first states are judged here alone, and the time the rest must take at that
    // pace for workers to start (each runs the test's set-up and its run again).
    static constexpr std::chrono::seconds kProbe{2}, kWorthWorkers{15};

    // Starts worker k of n: this executable with this test alone, ended with this process.
    std::unique_ptr<QProcess> start(const testsupport::TempDir& dir, size_t k, size_t n,
                                    size_t first) const
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"GTEST_OUTPUT", "GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS",
                                 "GTEST_SHARD_STATUS_FILE", "EDK_SWEEP_WORKERS"})
            env.remove(QString::fromLatin1(name));
        const QString role = QStringLiteral("%1 %2 %3 %4 ").arg(k).arg(n).arg(number_).arg(first);
        env.insert(QStringLiteral("EDK_SWEEP_WORKER"), role + dir.file(QString::number(k)));
        p->setProcessEnvironment(env);
        p->setStandardOutputFile(dir.file(QString::number(k) + ".log"));
        p->setStandardErrorFile(dir.file(QString::number(k) + ".log"), QIODevice::Append);
        // A worker dies with this process, however that ends.
        p->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        p->start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=%1.%2")
                 .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name())),
             QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_brief=1")});
        return p;
    }

    // In a worker: judges its share, a failed assertion included in what is wrong with the state,
    // writes the result file and ends the test.
    [[noreturn]] void report(size_t count, size_t digest,
                             const std::function<std::string(size_t)>& judge,
                             const std::vector<int*>& counters, const std::vector<int>& before)
    {
        std::string out = "digest " + std::to_string(digest) + "\n";
        for (size_t i = role_.first + role_.index; i < count; i += role_.count) {
            ::testing::TestPartResultArray failures;
            std::string w;
            {
                ::testing::ScopedFakeTestPartResultReporter intercept(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
                w = judge(i);
            }
            for (int f = 0; f < failures.size(); ++f)
                if (failures.GetTestPartResult(f).failed())
                    w += (w.empty() ? "" : "; ") +
                         std::string(failures.GetTestPartResult(f).message());
            if (!w.empty())
                out +=
                    "wrong " + std::to_string(i) + " " + std::to_string(w.size()) + "\n" + w + "\n";
        }
        for (size_t c = 0; c < counters.size(); ++c)
            out += "counter " + std::to_string(c) + " " + std::to_string(*counters[c] - before[c]) +
                   "\n";
        out += "end\n";
        QFile f(QString::fromStdString(role_.result));
        if (f.open(QIODevice::WriteOnly))
            f.write(out.data(), qint64(out.size()));
        f.close();
        throw WorkerDone{};
    }

    // Reads worker k's result into `found` and `counters`; false when it is missing, cut short or
    // made from another list of states.
    static bool gather(const QString& result, size_t digest, std::vector<Found>& found,
                       const std::vector<int*>& counters)
    {
        QFile f(result);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const std::string all = f.readAll().toStdString();
        if (all.rfind("digest " + std::to_string(digest) + "\n", 0) != 0 || !all.ends_with("end\n"))
            return false;
        std::vector<Found> got;
        std::vector<int> added(counters.size(), 0);
        size_t at = all.find('\n') + 1;
        while (at < all.size()) {
            const size_t eol = all.find('\n', at);
            const std::string line = all.substr(at, eol - at);
            at = eol + 1;
            unsigned long a = 0, b = 0;
            long v = 0;
            if (std::sscanf(line.c_str(), "wrong %lu %lu", &a, &b) == 2) {
                got.push_back({a, all.substr(at, b)});
                at += b + 1;
            } else if (std::sscanf(line.c_str(), "counter %lu %ld", &a, &v) == 2 &&
                       a < counters.size()) {
                added[a] = int(v);
            } else if (line != "end") {
                return false;
            }
        }
        for (Found& g : got)
            found.push_back(std::move(g));
        for (size_t c = 0; c < counters.size(); ++c)
            *counters[c] += added[c];
        return true;
    }

    static std::string tail(const QString& log)
    {
        QFile f(log);
        if (!f.open(QIODevice::ReadOnly))
            return "none";
        const QByteArray all = f.readAll();
        return all.right(600).toStdString();
    }

    Role role_;
    int number_ = 0;
};

} // namespace sweep_workers
