// The packs of the candidate table on a data path with 20,000 candidates, every third a repeat
// linked to the record before it and every tenth deleted: the candidates' pack (tables::packen),
// which brings the repeat links along in the same swap, against the plain pack of the same files
// (goal: at most 1.5 times as long), and "Index neu" of the whole data path after the deletions,
// whose run packs that way (one run: the records are gone afterwards). The pack figures are the
// median of several runs, each on a fresh copy of the files.
//
// Usage: bench_packs [candidates=20000] [runs=5]
#include "bench/data_path.h"
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Packen.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/registry/registry.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{

double medianMs(int runs, const std::function<void()>& f)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void stop(const char* what)
{
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int count = std::max(10, argc > 1 ? std::atoi(argv[1]) : 20000);
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 5);
    QCoreApplication app(argc, argv);
    edk::RunContext context;
    ui::ScopedUi scripted;
    context.setUi(&scripted.get());
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/edk-bench-packs-XXXXXX"));
    const QString dp = benchsupport::dataPath(context, home);
    if (!tables::DAT_CREATE(context, nullptr, dp + QStringLiteral("PRUEFUNG")) ||
        !tables::DAT_CREATE(context, nullptr, dp + QStringLiteral("PRUEFER")))
        stop("creating the tables");
    {
        std::unique_ptr<tables::Db> db =
            context.engine().open(dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        if (!db)
            stop("opening the candidate table");
        for (int i = 1; i <= count; ++i) {
            const int stamm = i % 3 == 0 ? i - 1 : i;
            if (!db->appendBlank() ||
                !db->putStr(QStringLiteral("NAME"), QStringLiteral("Kandidat %1").arg(stamm)) ||
                !db->putStr(QStringLiteral("AVNR"), QString::number(stamm)) ||
                !db->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO")) ||
                !db->putStr(QStringLiteral("PNR"), QString::number(i)) ||
                !db->putStr(QStringLiteral("BERUF"), QStringLiteral("1")) ||
                !db->putStr(QStringLiteral("TINDEX"), QStringLiteral("20240101_101010_%1_0%2")
                                                          .arg(stamm, 6, 10, QLatin1Char('0'))
                                                          .arg(i % 3 == 0 ? 1 : 0)))
                stop("filling the candidate table");
            if (i % 3 == 0 && (!db->putStr(QStringLiteral("WH"), QStringLiteral("21")) ||
                               !db->putNum(QStringLiteral("VRECNO"), double(i - 1))))
                stop("linking a repeat");
            if (i % 10 == 0 && !db->deleteRecord())
                stop("deleting a record");
        }
        if (!db->flush())
            stop("writing the candidate table");
        benchclose::closeOrStop(*db);
    }

    const QString packDir = home.filePath(QStringLiteral("pack/"));
    QDir().mkpath(packDir);
    const auto pack = [&](bool links) {
        return medianMs(runs, [&] {
            for (const char* ext : {".DBF", ".FPT"}) {
                const QString name = QStringLiteral("PRUEFUNG") + QLatin1String(ext);
                QFile::remove(packDir + name);
                if (!QFile::copy(dp + name, packDir + name))
                    stop("copying the table");
            }
            std::unique_ptr<tables::Db> db = context.engine().open(
                packDir + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
            if (!db || !(links ? tables::packen(*db) : db->pack()))
                stop("the pack");
            benchclose::closeOrStop(*db);
        });
    };
    const double plain = pack(false), linked = pack(true);
    std::printf("%d candidates, every tenth deleted, every third a linked repeat\n", count);
    std::printf("%-44s %9.1f ms\n", "pack, plain (reference)", plain);
    std::printf("%-44s %9.1f ms   ratio %.2f (goal <= 1.5)%s\n", "pack, the repeat links carried",
                linked, linked / plain, benchgoal::over(linked / plain, 1.5));
    QElapsedTimer t;
    t.start();
    if (!tables::REINDEX(context, nullptr, false))
        stop("Index neu");
    std::printf("%-44s %9.1f ms\n", "Index neu after the deletions (one run)",
                double(t.nsecsElapsed()) / 1e6);
    tables::DATABASECLOSE(context);
    registry::setLocations(QString(), QString());
    return 0;
}
