// Teil-1 capture on a candidate table of 20,000 records: loading a candidate by exam number and
// by name, one page recomputation with the summary panel, and a save with the reload that
// follows it. Targets: a load under 100 ms, a recomputation under 1 ms, a save with reload under
// 200 ms. Each figure is the median of the runs (the recomputation: the mean of 1,000); the
// saves' 95th percentile too (target under 50 ms: each save brings its change to the disk).
// Teil 2 on the same table: a load by record number with all its checks (target under 150 ms)
// and a save with its reload (under 200 ms).
//
// The data path (candidate and examiner tables, their index files, the weighting table of 2024SO)
// is laid down in a temporary folder; the questions and notices go to the scripted UI.
//
// Usage: bench_capture [candidates=20000] [runs=21]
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
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The 95th percentile (the nearest rank): what a save costs but for its rare slow runs.
double p95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, (v.size() * 95 + 99) / 100 - 1)];
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int candidates = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/edk-bench-capture-XXXXXX"));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    edk::RunContext context;
    ui::ScopedUi scripted;
    context.setUi(&scripted.get());
    const QString dp = capturebench::prepare(context, home.path(), candidates);
    if (dp.isEmpty())
        return 1;

    edk::gp1::ErfassungGP1 w(context);
    if (!w.SETUP(QStringLiteral("2024SO"))) {
        std::fprintf(stderr, "set-up failed\n");
        return 1;
    }
    auto load = [&](const char* field, const QString& text) {
        w.PSHCLEAR();
        w.EDITCHANGE(QString::fromLatin1(field), text);
        QElapsedTimer lt;
        lt.start();
        w.taste_Enter();
        const double ms = lt.nsecsElapsed() / 1e6;
        return w.SATZNUMMER() > 0 ? ms : -1.0;
    };
    std::vector<double> byNumber, byName, save;
    for (int r = 0; r < runs; ++r) {
        const int n = 1 + (r * 9973) % candidates;
        byNumber.push_back(load("SLE2", QString::number(n)));
        byName.push_back(load("SLE1", capturebench::candidateName(n, candidates)));
        w.eingabe().mark();
        QElapsedTimer st;
        st.start();
        w.PSHSAVE(true);
        save.push_back(st.nsecsElapsed() / 1e6);
    }
    const int kRecompute = 1000;
    QElapsedTimer rt;
    rt.start();
    for (int i = 0; i < kRecompute; ++i) {
        w.eingabe().mark();
        w.seite(1 + i % 5).RECHNENEU(true);
    }
    const double recompute = rt.nsecsElapsed() / 1e6 / kRecompute;

    // Teil 2: loading a candidate with all its checks, and the save with its reload.
    edk::gp2::ErfassungGP2 w2(context);
    if (!w2.SETUP(QStringLiteral("2024SO"))) {
        std::fprintf(stderr, "Teil-2 set-up failed\n");
        return 1;
    }
    std::vector<double> load2, save2;
    for (int r = 0; r < runs; ++r) {
        const int n = 1 + (r * 9973) % candidates;
        QElapsedTimer lt;
        lt.start();
        w2.laden(n);
        load2.push_back(w2.SATZNUMMER() == n ? lt.nsecsElapsed() / 1e6 : -1.0);
        w2.eingabe().mark();
        QElapsedTimer st;
        st.start();
        save2.push_back(w2.PSHSAVE(true) ? st.nsecsElapsed() / 1e6 : -1.0);
    }

    const auto zeile = [](const char* was, double ms, double ziel, const char* zusatz = "") {
        std::printf("%-24s %8.3f ms  (target < %.0f ms%s)%s\n", was, ms, ziel, zusatz,
                    benchgoal::over(ms, ziel));
    };
    zeile("load by exam number", median(byNumber), 100);
    zeile("load by name", median(byName), 100);
    zeile("page recomputation", recompute, 1, ", with the summary panel");
    zeile("save with reload", median(save), 200);
    zeile("save, 95th percentile", p95(save), 50, ", every sync on");
    zeile("Teil 2: load with checks", median(load2), 150);
    zeile("Teil 2: save with reload", median(save2), 200);
    zeile("Teil 2: save, 95th pct.", p95(save2), 50, ", every sync on");
    return 0;
}
