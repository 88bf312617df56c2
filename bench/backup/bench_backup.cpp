// Backup and restore of a data path with 20,000 candidates, each with one task table, spread over
// four periods. Targets: complete backup with verification under 4 s (printed beside the time of
// "cp -a" of the same tree), table backup with the candidates' task tables under 3 s, restore
// (completeness check, staging, verification, swap, table check) under 6 s.
//
// Usage: bench_backup [candidates=20000]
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
#include "examdesk/admin/Wiederherstellung.h"
#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/startup/Composition.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

double sekunden(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int candidates = argc > 1 ? std::atoi(argv[1]) : 20000;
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
    auto& db = *tables::SERVER_PRUEFUNG;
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
    db.close();
    tables::DATABASECLOSE();

    const QString sich = root.path() + QStringLiteral("/Sicherung/");
    QDir().mkpath(sich);

    QElapsedTimer t;
    t.start();
    QProcess::execute(QStringLiteral("cp"),
                      {QStringLiteral("-a"), dp, root.path() + QStringLiteral("/cp_kopie")});
    const double cp = sekunden(t);

    edk::startup::Composition composition(context);
    t.restart();
    const QString kpl = sich + QStringLiteral("VO21_bench_DATEN_kpl/");
    const edk::admin::SicherungsErgebnis a = edk::admin::SICHERUNG(
        context, composition.groups(), nullptr, dp, kpl, edk::admin::SicherungsModus::Komplett);
    const double tKpl = sekunden(t);

    t.restart();
    const edk::admin::SicherungsErgebnis b = edk::admin::SICHERUNG(
        context, composition.groups(), nullptr, dp,
        sich + QStringLiteral("VO21_bench_DATEN_DBFTab/"), edk::admin::SicherungsModus::DbfTab);
    const double tTab = sekunden(t);

    t.restart();
    const edk::admin::WiederherstellungsErgebnis r =
        edk::admin::WIEDERHERSTELLUNG(context, nullptr, dp, kpl, QString(), false);
    const bool geprueft = r.ok && tables::DAT_PRUEF(context, nullptr);
    const double tRestore = sekunden(t);

    std::printf("candidates %d, files %d\n", candidates, a.dateien);
    std::printf(
        "backup _kpl with verification: %.2f s (target < 4 s), cp -a: %.2f s, ratio %.1f  [%s]\n",
        tKpl, cp, cp > 0 ? tKpl / cp : 0.0, a.ok ? "ok" : "FAILED");
    std::printf("backup _DBFTab: %.2f s (target < 3 s), task tables %d  [%s]\n", tTab, b.tabellen,
                b.ok ? "ok" : "FAILED");
    std::printf("restore (check, stage, verify, swap, DAT_PRUEF): %.2f s (target < 6 s)  [%s]\n",
                tRestore, geprueft ? "ok" : "FAILED");
    context.setUi(nullptr);
    return a.ok && b.ok && geprueft ? 0 : 1;
}
