// certdesk on a data path with 20,000 candidates (ten periods of 2,000). Targets: the shown
// window under one second from the start (the fixed pause of 500 ms included), a period of 2,000
// printable candidates listed under 0.3 s, a column sort under 50 ms. Each figure is the median
// of several runs inside one process; boxes are answered by the scripted UI, whose pause here
// really waits.
//
// Usage: bench_certdesk [candidates=20000] [runs=5]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "certdesk/App_Druck.h"
#include "certdesk/Context.h"
#include "certdesk/Window_DRUCK.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/registry/registry.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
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

// The scripted UI with a pause that takes its time.
class WartendeUi : public ui::ScriptedUi
{
  public:
    void wait(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
};

void set(edk::RunContext& context, const char* name, const QString& value)
{
    edk::SAVEREG_EINZELWERT(context, nullptr, QStringLiteral("HKCU"), QString(),
                            QString::fromLatin1(name), value);
}

bool datenpfad(tables::Engine& e, const QString& daten, int anzahl)
{
    if (!e.create(daten + "PRUEFUNG.DBF", tables::DBSTRUC_PRUEFUNG(), false) ||
        !e.create(daten + "PRUEFER.DBF", tables::DBSTRUC_PRUEFER(), false) ||
        !e.create(daten + "BERUFE.DBF", tables::DBSTRUC_BERUFE(), false))
        return false;
    auto db = e.open(daten + "PRUEFUNG.DBF", tables::Share::Exclusive);
    if (!db || !db->isOpen())
        return false;
    for (int i = 0; i < anzahl; ++i) {
        // Ten periods; the winter of 2024 holds the candidates of trade area 1 with results.
        const int periode = i % 10;
        if (!db->appendBlank())
            return false;
        if (!(db->putStr(
                "JAHR",
                QStringLiteral("%1%2").arg(2020 + periode / 2).arg(periode % 2 ? "WI" : "SO"))))
            std::abort();
        if (!(db->putStr("PNR", QString::number(i / 10 + 1))))
            std::abort();
        if (!(db->putStr("NAME", QStringLiteral("Kandidat%1, Vorname")
                                     .arg((i * 7919) % anzahl, 5, 10, QLatin1Char('0')))))
            std::abort();
        if (!(db->putStr("BERUF", "1")))
            std::abort();
        if (!(db->putStr("PP", "75,50")))
            std::abort();
        if (!(db->putStr("PGRP", QString::number(i % 7))))
            std::abort();
        if (!(db->putStr("WH", "  ")))
            std::abort();
    }
    const bool ok = db->createIndex(daten + "INNR.CDX", "JAHR+PNR", {}) &&
                    db->createIndex(daten + "INNRG2.CDX", "JAHR_G+PNR_G", {});
    benchclose::closeOrStop(*db);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int anzahl = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int laeufe = argc > 2 ? std::atoi(argv[2]) : 5;
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/edk-bench-certdesk-XXXXXX"));
    qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    // The run context of the program as certdesk's main builds it; the shared layers reach it
    // installed.
    edk::RunContext context;
    registry::setLocations(home.filePath("user.ini"), home.filePath("machine.ini"));
    const QString daten = home.filePath("DATEN") + "/";
    QDir().mkpath(daten);
    context.settings().UserPath = daten;
    if (!datenpfad(context.engine(), daten, anzahl)) {
        std::fprintf(stderr, "data path could not be built\n");
        return 1;
    }
    set(context, "UserPath", daten);
    set(context, "Setup", "23/11/20");
    set(context, "TempPath", home.path() + "/");
    // 14 February 2025: the window opens on the winter of 2024.
    edk::ScopedJetzt uhr(QDateTime(QDate(2025, 2, 14), QTime(9, 0)));

    WartendeUi oberflaeche;
    context.setUi(&oberflaeche);
    std::vector<double> start, liste, sortierung;
    for (int i = 0; i < laeufe; ++i) {
        QElapsedTimer uhrzeit;
        oberflaeche.dialogHandlers.push_back([&](QDialog& d) {
            d.show();
            QCoreApplication::processEvents();
            start.push_back(uhrzeit.nsecsElapsed() / 1e6);
            auto& w = static_cast<edk::certdesk::DRUCK_WND&>(d);
            QElapsedTimer t;
            t.start();
            w.HOLEDATEN();
            liste.push_back(t.nsecsElapsed() / 1e6);
            t.restart();
            w.LISTVIEWCOLUMNCLICK(2);
            sortierung.push_back(t.nsecsElapsed() / 1e6);
            return 2;
        });
        uhrzeit.start();
        edk::certdesk::Context kontext(context);
        edk::certdesk::APP programm(kontext);
        programm.START();
        if (programm.endedAtStep() != 0) {
            std::fprintf(stderr, "start ended at step %d\n%s\n", programm.endedAtStep(),
                         qPrintable(oberflaeche.log().join("\n")));
            return 1;
        }
        oberflaeche.boxes.clear();
    }
    context.setUi(nullptr);
    std::printf("candidates in the data path: %d, listed rows: %d\n", anzahl, anzahl / 10);
    std::printf("start to shown window (500 ms pause included): %.1f ms (target < 1000)%s\n",
                median(start), benchgoal::over(median(start), 1000));
    std::printf("list a period of %d candidates: %.1f ms (target < 300)%s\n", anzahl / 10,
                median(liste), benchgoal::over(median(liste), 300));
    std::printf("sort a column: %.2f ms (target < 50)%s\n", median(sortierung),
                benchgoal::over(median(sortierung), 50));
    return 0;
}
