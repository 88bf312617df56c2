// Shared capture saves: 1, 2, 4 and 8 workstations, each a process of its own, saving Teil-1 and
// Teil-2 points of different candidates into one data path at once. Each writer works as a user
// at the capture windows does, through the same capture models: it loads a candidate (Teil 1 by
// exam number, Teil 2 by record number), types one points field and saves; the save takes the
// record lock, compares the stored fields with the loaded ones, writes, and reloads the record.
// Printed per number of writers: the saves per second of all writers together (each save with
// its load and typing, from the common start to the last save) and the median and 95th
// percentile of one save with its reload, beside the single writer's median. Target: a save
// under 50 ms (95th percentile) at 8 writers. After each round every saved candidate is loaded
// again and must show the points its writer typed (no save may undo another's); the benchmark
// ends with exit code 1 when one does not.
//
// The data path is laid down in a temporary folder; the writers are this program started again
// with "--writer", set up before the clock starts and started together.
//
// Usage: bench_capture_shared [candidates=20000] [saves per writer=40]
#include "bench/capture/capture_data_path.h"
#include "bench/goal.h"
#include "bench/private_home.h"
#include "examdesk/capture_gp1/ErfassungGP1.h"
#include "examdesk/capture_gp2/ErfassungGP2.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

long long nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

struct WriterArgs {
    QString home;
    QString dataPath;
    int id = 0;
    int writers = 1;
    int saves = 0;
    int candidates = 0;
};

// The record a writer saves at its `save`-th turn: every writer of a round has candidates of its
// own, spread over the table.
int recordOf(const WriterArgs& a, int save)
{
    const int stride = std::max(1, a.candidates / (a.writers * a.saves));
    return 1 + (save * a.writers + a.id) * stride;
}

// One workstation's capture models, set up for 2024SO on the data path.
class Station
{
  public:
    explicit Station(edk::RunContext& context) : teil1_(context), teil2_(context) {}
    bool setUp()
    {
        return teil1_.SETUP(QStringLiteral("2024SO")) && teil2_.SETUP(QStringLiteral("2024SO"));
    }

    // Loads `recno` into the window of `teil` as a user does (Teil 1 by its exam number, which
    // is the record number here, Teil 2 by record number).
    bool load(int teil, int recno)
    {
        if (teil == 1) {
            teil1_.PSHCLEAR();
            teil1_.EDITCHANGE(QStringLiteral("SLE2"), QString::number(recno));
            teil1_.taste_Enter();
            return teil1_.SATZNUMMER() == recno;
        }
        teil2_.laden(recno);
        return teil2_.SATZNUMMER() == recno;
    }
    // The first points field of `page` as the loaded candidate's window shows it.
    int shown(int teil, int page)
    {
        return (teil == 1 ? teil1_.seite(page).z() : teil2_.seite(page).z())
            .text(QStringLiteral("SLE1"))
            .trimmed()
            .toInt();
    }
    // Types `value` into the first points field of `page`.
    void type(int teil, int page, int value)
    {
        if (teil == 1)
            typeInto(teil1_.seite(page), value);
        else
            typeInto(teil2_.seite(page), value);
    }
    bool save(int teil) { return teil == 1 ? teil1_.PSHSAVE(true) : teil2_.PSHSAVE(true); }

  private:
    template <class Page> static void typeInto(Page& page, int value)
    {
        page.feldBetreten(1);
        page.getippt(1, QString::number(value));
        page.feldVerlassen(1);
    }

    edk::gp1::ErfassungGP1 teil1_;
    edk::gp2::ErfassungGP2 teil2_;
};

// What a writer saved: the record, the part, the page and the value typed into its first field.
struct Saved {
    int recno = 0;
    int teil = 0;
    int page = 0;
    int value = 0;
};

// One workstation: waits for "go" on its input, then saves `saves` candidates alternately in
// Teil 1 and Teil 2, each with one points field changed, printing each save with its time and
// at the end the span of its work.
int writer(int argc, char** argv, const WriterArgs& a)
{
    QApplication app(argc, argv);
    edk::RunContext context;
    ui::ScopedUi scripted;
    context.setUi(&scripted.get());
    capturebench::setUp(context, a.home, QStringLiteral("writer%1.ini").arg(a.id), a.dataPath);
    Station station(context);
    if (!station.setUp()) {
        std::fprintf(stderr, "writer %d: set-up failed\n", a.id);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char go[8] = {};
    if (!std::fgets(go, sizeof go, stdin))
        return 1; // the benchmark ended before the start
    const long long start = nowNs();
    for (int s = 0; s < a.saves; ++s) {
        Saved d{recordOf(a, s), 1 + s % 2, 0, 0};
        d.page = 1 + s / 2 % (d.teil == 1 ? 5 : 4);
        const bool loaded = station.load(d.teil, d.recno);
        bool saved = false;
        QElapsedTimer t;
        if (loaded) {
            d.value = (station.shown(d.teil, d.page) + 1) % 101;
            station.type(d.teil, d.page, d.value);
            t.start();
            saved = station.save(d.teil);
        }
        if (!saved) {
            std::fprintf(stderr, "writer %d: record %d (Teil %d) %s; boxes:\n%s\n", a.id, d.recno,
                         d.teil, loaded ? "not saved" : "not loaded",
                         scripted->log().join(QStringLiteral("\n")).toLocal8Bit().constData());
            return 1;
        }
        std::printf("save %.3f %d %d %d %d\n", static_cast<double>(t.nsecsElapsed()) / 1e6, d.recno,
                    d.teil, d.page, d.value);
    }
    std::printf("span %lld %lld\n", start, nowNs());
    return 0;
}

struct Round {
    int writers = 0;
    std::vector<double> saves; // ms each, sorted
    std::vector<Saved> stored; // what the writers saved
    double seconds = 0;        // from the first writer's start to the last writer's last save
};

double percentile(const std::vector<double>& sorted, double p)
{
    if (sorted.empty())
        return 0;
    const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::min(sorted.size(), std::max<size_t>(rank, 1)) - 1];
}

// Reads one line of a writer's output, waiting for it as long as a writer may take.
bool lineOf(QProcess& p, QByteArray& line)
{
    while (!p.canReadLine())
        if (!p.waitForReadyRead(300000))
            return false;
    line = p.readLine().trimmed();
    return true;
}

// Starts `writers` workstations, lets them save together and collects their figures; false when
// one did not set up or did not save every candidate.
bool round(WriterArgs a, Round& r)
{
    r.writers = a.writers;
    std::vector<std::unique_ptr<QProcess>> procs; // each writer is ended with its QProcess
    for (int id = 0; id < a.writers; ++id) {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--writer"), a.home, a.dataPath, QString::number(id),
                  QString::number(a.writers), QString::number(a.saves),
                  QString::number(a.candidates)});
        procs.push_back(std::move(p));
    }
    QByteArray line;
    for (auto& p : procs)
        if (!lineOf(*p, line) || line != "ready")
            return false;
    for (auto& p : procs) {
        p->write("go\n");
        p->waitForBytesWritten();
    }
    long long first = 0;
    long long last = 0;
    for (auto& p : procs) {
        if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit ||
            p->exitCode() != 0)
            return false;
        while (p->canReadLine()) {
            const QList<QByteArray> parts = p->readLine().trimmed().split(' ');
            if (parts.size() == 6 && parts[0] == "save") {
                r.saves.push_back(parts[1].toDouble());
                r.stored.push_back(
                    {parts[2].toInt(), parts[3].toInt(), parts[4].toInt(), parts[5].toInt()});
            } else if (parts.size() == 3 && parts[0] == "span") {
                const long long from = parts[1].toLongLong();
                first = first == 0 ? from : std::min(first, from);
                last = std::max(last, parts[2].toLongLong());
            }
        }
    }
    std::sort(r.saves.begin(), r.saves.end());
    r.seconds = static_cast<double>(last - first) / 1e9;
    return static_cast<int>(r.saves.size()) == a.writers * a.saves && r.seconds > 0;
}

// Loads every candidate a round saved and compares the shown points with the typed ones;
// prints each that differs and returns their count.
int notStored(Station& station, const std::vector<Saved>& stored)
{
    int wrong = 0;
    for (const Saved& d : stored) {
        if (!station.load(d.teil, d.recno)) {
            std::fprintf(stderr, "record %d (Teil %d) could not be loaded again\n", d.recno,
                         d.teil);
            ++wrong;
        } else if (const int now = station.shown(d.teil, d.page); now != d.value) {
            std::fprintf(stderr, "record %d (Teil %d, page %d) shows %d instead of the saved %d\n",
                         d.recno, d.teil, d.page, now, d.value);
            ++wrong;
        }
    }
    return wrong;
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    // A writer works in the home and on the data path of the benchmark that started it.
    if (argc == 8 && QByteArray(argv[1]) == "--writer")
        return writer(argc, argv,
                      {QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                       std::atoi(argv[7])});
    benchsupport::usePrivateHome();
    const int candidates = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int saves = std::max(1, argc > 2 ? std::atoi(argv[2]) : 40);
    const int kWriters[] = {1, 2, 4, 8};
    if (saves * kWriters[3] > candidates) {
        std::fprintf(stderr, "%d writers x %d saves need as many candidates\n", kWriters[3], saves);
        return 1;
    }
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/edk-bench-capture-shared-XXXXXX"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    edk::RunContext context;
    ui::ScopedUi scripted;
    context.setUi(&scripted.get());
    const QString dp = capturebench::prepare(context, home.path(), candidates);
    if (dp.isEmpty())
        return 1;
    Station check(context);
    if (!check.setUp()) {
        std::fprintf(stderr, "the capture could not be set up\n");
        return 1;
    }

    double single = 0;
    Round r;
    for (int writers : kWriters) {
        r = Round{};
        if (!round({home.path(), dp, 0, writers, saves, candidates}, r)) {
            std::fprintf(stderr, "%d writers: a writer did not save all its candidates\n", writers);
            return 1;
        }
        const double median = percentile(r.saves, 0.5);
        if (writers == 1)
            single = median;
        std::printf("%d writer(s) x %d saves: %7.1f saves/s, a save with reload: median %6.2f ms, "
                    "95%% %6.2f ms (median %.1f x one writer's)\n",
                    writers, saves, static_cast<double>(r.saves.size()) / r.seconds, median,
                    percentile(r.saves, 0.95), single > 0 ? median / single : 0.0);
        if (notStored(check, r.stored) > 0) {
            std::fprintf(stderr, "%d writers: saved points were not stored\n", writers);
            return 1;
        }
    }
    const double p95 = percentile(r.saves, 0.95);
    std::printf("a save at 8 writers %.2f ms (95%%), target < 50 ms%s\n", p95,
                benchgoal::over(p95, 50));
    return 0;
}
