// The ODAV result export: 2,000 listed candidates of Teil 1 and of Teil 2, each with its result
// matrix, one appended line per candidate and the protocol written once. Target: under 3 s.
//
// Usage: bench_odav_export [candidates=2000] [runs=3]
#include "bench/escape_bench.h"
#include "bench/goal.h"
#include "bench/private_home.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/escape_odav/ODAV_Export.h"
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

// Fills the candidate table through the run-wide handle that OPENDB leaves in the context. A table
// that does not open returns false to main; a failed append or flush aborts the process. The table
// is closed again at the end, so the timed export starts without this handle.
bool candidates(edk::RunContext& context, int count)
{
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG"), false))
        return false;
    auto& db = *context.runTables().SERVER_PRUEFUNG;
    for (int i = 1; i <= count; ++i) {
        if (!(db.appendBlank()))
            std::abort();
        // Record 7 gets AVNR 100000007, PNR 00007 and PP100 47. PP100 runs from 40 to 99 and
        // starts over at 40 with record 60.
        escapebench::felderSetzen(db,
                                  {{"NAME", QStringLiteral("Name%1, Vorname").arg(i)},
                                   {"AVNR", QStringLiteral("%1").arg(100000000 + i)},
                                   {"PNR", QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))},
                                   {"JAHR", QStringLiteral("2024SO")},
                                   {"JAHR_G", QStringLiteral("2024SO")},
                                   {"VERSION", QStringLiteral("VO2021")},
                                   {"BERUF", QStringLiteral("1")},
                                   {"PP", QStringLiteral("20")},
                                   {"PP100", QStringLiteral("%1").arg(40 + i % 60)},
                                   {"PP_G", QStringLiteral("50")},
                                   {"GGW_G", QStringLiteral("  50,00")}});
    }
    if (!(db.flush()))
        std::abort();
    tables::DATABASECLOSE(context);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    // Must come before QDir::tempPath() below, which follows TMPDIR: the data path then lies
    // inside the private home.
    benchsupport::usePrivateHome();
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A platform named by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    edk::RunContext context;
    ui::ScriptedUi antworten;
    context.setUi(&antworten);
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/edk-bench-odav-XXXXXX"));
    // The order counts: the candidates are written through the context that the first call
    // prepares, and the chain stops at the first failure.
    if (!escapebench::umgebung(context, root.path()) || !candidates(context, count) ||
        !escapebench::wichtung(context, true)) {
        std::fprintf(stderr, "could not lay down the data path\n");
        return 1;
    }
    for (const bool teil2 : {false, true}) {
        std::vector<double> ms;
        int geschrieben = 0;
        for (int r = 0; r < runs; ++r) {
            // A new order for each run, so the list of one run does not carry over into the next.
            edk::escape::OdavAuftrag a;
            a.zeitraum = QStringLiteral("2024SO");
            a.teil2 = teil2;
            a.pruefdatum = QDate(2024, 5, 30);
            a.avnr = true;
            QElapsedTimer t;
            // The time covers both collecting the list and exporting it.
            t.start();
            edk::escape::odavListe(context, a.zeitraum, teil2, QString(), a.liste);
            // Queued anew for each run, so a question asked during the export can be answered
            // without a user.
            antworten.replies.push_back(ui::Reply::No);
            const auto e = edk::escape::ODAVLAUF(context, nullptr, a);
            ms.push_back(double(t.nsecsElapsed()) / 1e6);
            geschrieben = e.geschrieben;
        }
        std::sort(ms.begin(), ms.end());
        // With three runs the median is the second fastest; an even number takes the upper of the
        // two middle values. The line count is that of the last run.
        std::printf("odav export part %d, %d listed candidates, %d lines: median %.1f ms "
                    "(target < 3000 ms)%s\n",
                    teil2 ? 2 : 1, count, geschrieben, ms[ms.size() / 2],
                    benchgoal::over(ms[ms.size() / 2], 3000));
    }
    return 0;
}
