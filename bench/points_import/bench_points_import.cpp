// The points import run: 2,000 marked rows of an outsourced copy against a candidate table of
// 20,000 records with its INAVNR index, each row finding its record and taking over Teil 1.
// Target: under 2 s. The table question, the protocol window and the desktop are answered by
// the scripted UI; the protocol file is written.
//
// Usage: bench_points_import [candidates=20000] [rows=2000]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/imports/Punkteimport_Lauf.h"
#include "examdesk/startup/Composition.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace edk::imports;

namespace
{

// Creates the table file and fills it with n numbered records. False means the file could not be
// created or opened; a failed write aborts. The exclusive handle is closed before returning,
// because main opens the same file exclusively again for the index.
bool fill(edk::RunContext& context, const QString& file, int n)
{
    if (!context.engine().create(file, tables::DBSTRUC_PRUEFUNG(), false))
        return false;
    auto db = context.engine().open(file, tables::Share::Exclusive);
    if (!db)
        return false;
    for (int i = 0; i < n; ++i) {
        if (!(db->appendBlank()))
            std::abort();
        // Steps of 7 give each record its own number: i = 0 gets 100000, i = 3 gets 100021. The
        // copy in main repeats this formula to hit the same records, so the two must be changed
        // together.
        if (!(db->putStr(QStringLiteral("AVNR"), QString::number(100000 + i * 7))))
            std::abort();
        if (!(db->putStr(QStringLiteral("NAME"), QStringLiteral("Name %1").arg(i))))
            std::abort();
        if (!(db->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO"))))
            std::abort();
        // Five digits with leading zeros; from i = 99999 on the numbers start over at 00000.
        if (!(db->putStr(QStringLiteral("PNR"),
                         QStringLiteral("%1").arg(i % 99999, 5, 10, QLatin1Char('0')))))
            std::abort();
    }
    benchclose::closeOrStop(*db);
    return true;
}

// The main window of the run: the protocol is not handed to the desktop.
class OhneDesktop : public edk::MainWindowServices
{
  public:
    using MainWindowServices::MainWindowServices;
    // Reports success without starting a program, so the run goes on as if the file had been
    // shown.
    bool callExplorer(QWidget*, const QString&) override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    // Has to precede QApplication, since it also sets the Qt platform, and QTemporaryDir, which
    // then lands in the private home.
    benchsupport::startBenchmark();
    QApplication app(argc, argv);
    const int kandidaten = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int zeilen = argc > 2 ? std::atoi(argv[2]) : 2000;
    QTemporaryDir root;
    // The closing slash is needed: file names are appended to this path directly.
    const QString dp = root.path() + QStringLiteral("/DATEN/");
    QDir().mkpath(dp);
    QDir().mkpath(root.path() + QStringLiteral("/temp"));
    edk::RunContext context;
    tables::setDataPath(context, dp);
    context.settings().Beruf = QStringLiteral("1");
    edk::startup::Composition composition(context);
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    context.setTempFolder(root.path() + QStringLiteral("/temp/"));
    ui::ScopedUi scripted;
    context.setUi(&scripted.get());
    // The context is given only a pointer, so this object has to stay alive until the import has
    // returned.
    OhneDesktop desktop(context);
    context.setMainWindow(&desktop);

    if (!fill(context, dp + QStringLiteral("PRUEFUNG.DBF"), kandidaten))
        return 1;
    {
        auto db =
            context.engine().open(dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
        // The index is built in one go over the filled table, outside the measured time. The
        // import is to find its records by AVNR through it.
        if (!db || !db->createIndex(dp + QStringLiteral("INAVNR.CDX"), QStringLiteral("AVNR"), {}))
            return 1;
        benchclose::closeOrStop(*db);
    }
    // The copy holds every tenth candidate.
    const QString quelle = root.path() + QStringLiteral("/AUS_T1.DBF");
    if (!context.engine().create(quelle, tables::DBSTRUC_PRUEFUNG(), false))
        return 1;
    {
        auto db = context.engine().open(quelle, tables::Share::Exclusive);
        for (int i = 0; i < zeilen; ++i) {
            // Row 3 stands for candidate 30. With the default sizes the last row, 1999, reaches
            // candidate 19990, so no candidate occurs twice; more rows than a tenth of the
            // candidates wrap round to 0 and repeat.
            const int k = (i * 10) % kandidaten;
            if (!(db->appendBlank()))
                std::abort();
            // Candidate k = 10 gives 100070, the number fill() wrote for it. Name, year and PNR
            // are formed as they are there too.
            if (!(db->putStr(QStringLiteral("AVNR"), QString::number(100000 + k * 7))))
                std::abort();
            if (!(db->putStr(QStringLiteral("NAME"), QStringLiteral("Name %1").arg(k))))
                std::abort();
            if (!(db->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO"))))
                std::abort();
            if (!(db->putStr(QStringLiteral("PNR"),
                             QStringLiteral("%1").arg(k % 99999, 5, 10, QLatin1Char('0')))))
                std::abort();
            // Teil 1 at 60 %: every examiner entry 60, the credit 18 of the weight of 30.
            if (!(db->putStr(QStringLiteral("PP"), QStringLiteral("18"))))
                std::abort();
            if (!(db->putStr(QStringLiteral("PP100"), QStringLiteral("60"))))
                std::abort();
            // Each entry is three characters wide with a leading blank, so 21 of them fill 63
            // characters.
            if (!(db->putStr(QStringLiteral("G1"), QStringLiteral(" 60").repeated(21))))
                std::abort();
        }
        benchclose::closeOrStop(*db);
    }
    PunkteLaufEingabe in{quelle, QStringLiteral("Punkte-Import aus Teil1 erkannt"), {}};
    // Record numbers of a DBF table count from 1, so the list 1 to zeilen marks every row of the
    // copy.
    for (int i = 1; i <= zeilen; ++i)
        in.saetze.push_back(uint32_t(i));
    // Has to be in place before the clock starts: a dialog waiting for a user would otherwise
    // count as import time.
    scripted->dialogHandlers.push_back([](QDialog&) { return 0; });
    QElapsedTimer t;
    t.start();
    // Only this call is timed, and only once: a second run would meet candidates that already
    // carry the points.
    const PunkteLaufErgebnis r = PUNKTEIMPORT_LAUF(context, nullptr, in, composition.groups());
    const double ms = t.nsecsElapsed() / 1e6;
    std::printf("points import, %d marked rows against %d candidates\n", zeilen, kandidaten);
    std::printf("  run: %8.1f ms (target < 2000 ms)%s; found %d, changed %d, refused %d\n", ms,
                benchgoal::over(ms, 2000), r.gefunden, r.geaendert, r.abgelehnt);
    // Success means that every marked row changed a record. Code 2 sets a wrong count apart from
    // the set-up failures above, which return 1; a missed time target shows only in the printed
    // line.
    return r.geaendert == zeilen ? 0 : 2;
}
