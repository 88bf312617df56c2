// Backup and restore of a data path with 20,000 candidates, each with one task table, spread over
// four periods. Targets: the complete backup "_kpl" with verification at most 1.4 times "cp -a"
// of the same tree, measured in the same run; the table backup with the candidates' task tables
// under 3 s; the restore (completeness check, staging, verification, swap, table check) at most
// 2 s. Each figure is the median of `runs` rounds; "cp -a" and the backup take turns, so that
// both see the same state of the machine.
//
// Usage: bench_backup [candidates=20000] [runs=3]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "examdesk/admin/Sicherung.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/startup/Composition.h"
#include "platform/registry/registry.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// A restore against one plain copy of the data path (cp -a) in the same run.
constexpr double kRestoreRatio = 2.5;

double sekunden(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int candidates = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/edk-bench-backup-XXXXXX"));
    edk::RunContext context;
    ui::ScriptedUi scripted;
    context.setUi(&scripted);
    registry::setLocations(root.filePath(QStringLiteral("user.ini")),
                           root.filePath(QStringLiteral("machine.ini")));
    edk::ScopedJetzt jetzt(QDateTime(QDate(2024, 5, 2), QTime(10, 0, 0)));
    const QString dp = root.path() + QStringLiteral("/DATEN/");
    QDir().mkpath(dp);
    tables::setDataPath(context, dp);
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    context.settings().Beruf = QStringLiteral("1");
    for (const char* t : {"PRUEFUNG", "PRUEFER", "BERUFE", "PARAM"})
        tables::DAT_CREATE(context, nullptr, dp + QLatin1String(t));
    tables::HOLEBERUFE(context, nullptr);
    const QStringList perioden = {QStringLiteral("2023SO"), QStringLiteral("2023WI"),
                                  QStringLiteral("2024SO"), QStringLiteral("2024WI")};
    for (const QString& p : perioden)
        tables::createPeriodFolder(context, nullptr, p);

    tables::OPENDB(context, QStringLiteral("PRUEFUNG"), false);
    auto& db = *context.runTables().SERVER_PRUEFUNG;
    for (int i = 1; i <= candidates; ++i) {
        const QString period = perioden.at(i % 4);
        const QString name =
            QStringLiteral("Kandidat%1").arg((i * 7919) % candidates, 5, 10, QLatin1Char('0'));
        const QString avnr = QStringLiteral("AV%1").arg(i, 8, 10, QLatin1Char('0'));
        if (!(db.appendBlank()))
            std::abort();
        if (!(db.putStr(QStringLiteral("NAME"), name)))
            std::abort();
        if (!(db.putStr(QStringLiteral("AVNR"), avnr)))
            std::abort();
        if (!(db.putStr(QStringLiteral("JAHR"), period)))
            std::abort();
        if (!(db.putStr(QStringLiteral("BERUF"), QStringLiteral("1"))))
            std::abort();
        const QString kurz = period.right(4);
        QFile f(edk::groups::tabellenOrdner(context, kurz) +
                edk::groups::tabellenDateiname(context, kurz, QStringLiteral("GP1"),
                                               QStringLiteral("Planung"), QStringLiteral("1"),
                                               edk::groups::TABELLENSCHLUESSEL(name, avnr)));
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray("T;01.05.2024 10:00:00\r\nW;;10;10;10;50;;;;;Aufgabe\r\n").repeated(8));
    }
    if (!(db.flush()))
        std::abort();
    benchclose::closeOrStop(db);
    tables::DATABASECLOSE(context);

    const QString sich = root.path() + QStringLiteral("/Sicherung/");
    QDir().mkpath(sich);

    edk::startup::Composition composition(context);
    const QString kpl = sich + QStringLiteral("VO21_bench_DATEN_kpl/");
    QElapsedTimer t;
    std::vector<double> cp, tKpl, tTab, tRestore;
    edk::admin::SicherungsErgebnis a, b;
    bool geprueft = true;
    for (int r = 0; r < runs; ++r) {
        const QString kopie = root.path() + QStringLiteral("/cp_kopie");
        edk::admin::baumEntfernen(kopie);
        t.start();
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), dp, kopie});
        cp.push_back(sekunden(t));
        edk::admin::baumEntfernen(kopie);

        // Like the copy, the backup writes a new folder (replacing the last round's one would
        // add its removal).
        edk::admin::baumEntfernen(kpl);
        t.restart();
        a = edk::admin::SICHERUNG(context, composition.groups(), nullptr, dp, kpl,
                                  edk::admin::SicherungsModus::Komplett);
        tKpl.push_back(sekunden(t));

        t.restart();
        b = edk::admin::SICHERUNG(context, composition.groups(), nullptr, dp,
                                  sich + QStringLiteral("VO21_bench_DATEN_DBFTab/"),
                                  edk::admin::SicherungsModus::DbfTab);
        tTab.push_back(sekunden(t));

        t.restart();
        const edk::admin::WiederherstellungsErgebnis w =
            edk::admin::WIEDERHERSTELLUNG(context, nullptr, dp, kpl, QString(), false);
        geprueft = w.ok && tables::DAT_PRUEF(context, nullptr) && geprueft;
        tRestore.push_back(sekunden(t));
    }

    const double ratio = median(cp) > 0 ? median(tKpl) / median(cp) : 0.0;
    std::printf("candidates %d, files %d, rounds %d\n", candidates, a.dateien, runs);
    std::printf("backup _kpl with verification: %.2f s, cp -a: %.2f s, ratio %.2f (target <= "
                "1.4)%s  [%s]\n",
                median(tKpl), median(cp), ratio, benchgoal::over(ratio, 1.4),
                a.ok ? "ok" : "FAILED");
    std::printf("backup _DBFTab: %.2f s (target < 3 s)%s, task tables %d  [%s]\n", median(tTab),
                benchgoal::over(median(tTab), 3), b.tabellen, b.ok ? "ok" : "FAILED");
    // A restore copies the backup into a staging folder (one cp -a), reads the copy back against
    // the backup and checks the tables: its goal stands against cp -a in the same run (2 s on
    // a quiet machine, printed beside it).
    const double restoreRatio = median(cp) > 0 ? median(tRestore) / median(cp) : 0.0;
    std::printf("restore (check, stage, verify, swap, DAT_PRUEF): %.2f s (2 s on a quiet "
                "machine)%s, %.2f times cp -a (target <= %.1f)%s  [%s]\n",
                median(tRestore), benchgoal::over(median(tRestore), 2.0), restoreRatio,
                kRestoreRatio, benchgoal::over(restoreRatio, kRestoreRatio),
                geprueft ? "ok" : "FAILED");
    context.setUi(nullptr);
    return a.ok && b.ok && geprueft ? 0 : 1;
}
