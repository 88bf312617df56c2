// Timings of the database tools on a candidate table of 20,000 records, each against its target:
//   1. a plausibility run over all records with every section (<= 0.8 s for the first run with
//      the repeater chains, which repairs them; printed beside a raw read() of the table file
//      and followed by a second run that finds nothing left to repair);
//   2. the duplicate search up to its question (< 1 s);
//   3. the move-out of 5,000 finished candidates with one task table each (< 10 s);
//   4. the table browser opened on the candidate table and moved to its end (< 0.5 s);
//   5. a browser search without a hit over all records (< 3 s).
// Beside each time stand the engine's system calls on its files per record walked
// (xbase::ioCalls), a figure that does not depend on the machine's speed.
//
//   bench_dbtools [records=20000]   (a quarter of them are moved out)
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "common/foundation/CancelToken.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/tools/Plausibilitaet.h"
#include "examdesk/tools/Werkzeug_Laeufe.h"
#include "examdesk/tools/Window_STD_DTA.h"
#include "platform/registry/registry.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/io_count.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace edk;

namespace
{

// Opens nothing on the desktop: the move-out's log stays closed.
class QuietDesktop final : public MainWindowServices
{
  public:
    explicit QuietDesktop(RunContext& context) : MainWindowServices(context)
    {
        context.setMainWindow(this);
    }
    ~QuietDesktop() override { context_.setMainWindow(nullptr); }
    bool callExplorer(QWidget*, const QString&) override { return true; }
};

xbase::IoCalls seit; // the engine's calls when the timer was started last

void start(QElapsedTimer& t)
{
    t.start();
    seit = xbase::ioCalls();
}

void report(const char* what, qint64 ms, qint64 target, int records)
{
    const xbase::IoCalls c = xbase::ioCalls() - seit;
    std::printf("%-58s %8lld ms (target < %lld ms)%s  %.2f calls/record (%.2f read %.2f write "
                "%.2f lock %.2f stat)\n",
                what, static_cast<long long>(ms), static_cast<long long>(target),
                benchgoal::over(double(ms), double(target)), double(c.total()) / records,
                double(c.reads) / records, double(c.writes) / records, double(c.locks) / records,
                double(c.stats) / records);
}

// Milliseconds of one read() of the whole file: the floor of any pass over the table.
double rohesLesen(const QString& file)
{
    QElapsedTimer t;
    t.start();
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray all = f.readAll();
    return all.isEmpty() ? 0 : double(t.nsecsElapsed()) / 1e6;
}

// A weighting table of `period` for trade area 1: five groups of one sub-area each.
void makeWeights(RunContext& context, const QString& dp, const QString& period)
{
    const QString file =
        dp + period + QLatin1Char('/') + period.right(4) + QStringLiteral("_WICHTUNG.DBF");
    QDir().mkpath(dp + period);
    if (!(context.engine().create(file, tables::DBSTRUC_WICHTUNG(), false)))
        std::abort();
    auto db = context.engine().open(file, tables::Share::Exclusive);
    for (const char* teil : {"1", "2"}) {
        if (!(db->appendBlank()))
            std::abort();
        if (!(db->putStr(QStringLiteral("VO"), QStringLiteral("VO2021"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("TEIL"), QString::fromLatin1(teil))))
            std::abort();
        if (!(db->putStr(QStringLiteral("KZ"), QStringLiteral("1"))))
            std::abort();
        if (!(db->putDate(QStringLiteral("DATUM"), QDate(2024, 3, 1))))
            std::abort();
        for (int g = 1; g <= 5; ++g) {
            if (!(db->putStr(QStringLiteral("GT%1").arg(g), QStringLiteral("Gruppe %1").arg(g))))
                std::abort();
            if (!(db->putStr(QStringLiteral("GW%1").arg(g), QStringLiteral("20"))))
                std::abort();
            if (!(db->putStr(QStringLiteral("U%1").arg(g) + QLatin1Char('1'), QStringLiteral("1"))))
                std::abort();
            if (!(db->putStr(QStringLiteral("G%1").arg(g) + QLatin1Char('1'),
                             QStringLiteral("100"))))
                std::abort();
        }
    }
    benchclose::closeOrStop(*db);
}

// The candidate table of `records` candidates; the first `moved` of them are finished ones of
// 2020SO with a task table each.
bool makeTable(RunContext& context, const QString& dp, int records, int moved)
{
    makeWeights(context, dp, QStringLiteral("2020SO"));
    makeWeights(context, dp, QStringLiteral("2024SO"));
    if (!tables::DAT_CREATE(context, nullptr, dp + QStringLiteral("PRUEFUNG")))
        return false;
    auto db = context.engine().open(dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
    if (!db)
        return false;
    const QString tabDir = dp + QStringLiteral("2020SO/Tabellen/1_EnGeb/");
    QDir().mkpath(tabDir);
    QFile(tabDir + QStringLiteral("Liesmich.txt")).open(QIODevice::WriteOnly);
    for (int i = 1; i <= records; ++i) {
        const bool old = i <= moved;
        const QString name = QStringLiteral("Name %1").arg(i);
        const QString avnr = QString::number(100000 + (i % 19000)); // some numbers twice
        if (!(db->appendBlank()))
            std::abort();
        if (!(db->putStr(QStringLiteral("NAME"), name)))
            std::abort();
        if (!(db->putStr(QStringLiteral("AVNR"), avnr)))
            std::abort();
        if (!(db->putStr(QStringLiteral("BERUF"), QStringLiteral("1"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("VERSION"), QStringLiteral("VO2021"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("JAHR"),
                         old ? QStringLiteral("2020SO") : QStringLiteral("2024SO"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("JAHR_G"), old ? QStringLiteral("2020SO") : QString())))
            std::abort();
        if (!(db->putStr(QStringLiteral("PNR"),
                         QString::number(i % 99999).rightJustified(5, QLatin1Char('0')))))
            std::abort();
        if (!(db->putStr(QStringLiteral("TINDEX"),
                         QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0')))))
            std::abort();
        if (!(db->putStr(QStringLiteral("PERSNR"), QStringLiteral("P%1_1").arg(i))))
            std::abort();
        for (int g = 1; g <= 5; ++g)
            if (!(db->putStr(QStringLiteral("G%1").arg(g), QStringLiteral("  5  5  5"))))
                std::abort();
        if (!(db->putStr(QStringLiteral("GGW"), QStringLiteral("x"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("PP"), QStringLiteral("50"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("PP100"), QStringLiteral("60"))))
            std::abort();
        if (!(db->putLog(QStringLiteral("OK"), old)))
            std::abort();
        // A finished (old) candidate passed: the move-out goes by the stored results, so its
        // Teil-2 areas hold theirs (84/120 grade 3, 36/60 4, 36/60 4, 42/60 3) and PP_G 66.
        if (old) {
            const char* bereiche[] = {" 84,0000 120,0000 3", " 36,0000  60,0000 4",
                                      " 36,0000  60,0000 4", " 42,0000  60,0000 3"};
            for (int a = 1; a <= 4; ++a)
                if (!(db->putStr(QStringLiteral("G%1_G").arg(a),
                                 QString(71, QLatin1Char(' ')) + QLatin1String(bereiche[a - 1]))))
                    std::abort();
            if (!(db->putStr(QStringLiteral("PP_G"), QStringLiteral("66"))))
                std::abort();
        }
        if (!(db->putLog(QStringLiteral("ZU1"), old)))
            std::abort();
        if (!(db->putLog(QStringLiteral("ZU2"), old)))
            std::abort();
        if (old) {
            QFile t(tabDir + QStringLiteral("20SO1GP1_") + groups::TABELLENSCHLUESSEL(name, avnr) +
                    QStringLiteral(".TAB"));
            t.open(QIODevice::WriteOnly);
            t.write("T;Tabelle\r\n");
        }
    }
    benchclose::closeOrStop(*db);
    return tables::REINDEX(context, nullptr, false, QStringLiteral("PRUEFUNG"), QString(), false);
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int records = std::max(4, argc > 1 ? std::atoi(argv[1]) : 20000);
    const int moved = records / 4;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir root;
    const QString dp = root.path() + QStringLiteral("/DATEN/");
    const QString temp = root.path() + QStringLiteral("/temp/");
    QDir().mkpath(dp);
    QDir().mkpath(temp);
    QDir().mkpath(root.path() + QStringLiteral("/Export"));
    RunContext context;
    ui::ScriptedUi sui;
    context.setUi(&sui);
    QuietDesktop desktop(context);
    registry::setLocations(root.filePath(QStringLiteral("user.ini")),
                           root.filePath(QStringLiteral("machine.ini")));
    tables::setDataPath(context, dp);
    context.settings().Beruf = QStringLiteral("1");
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    context.setTempFolder(temp);
    context.RECHTESTRING = QStringLiteral("J ");
    for (const tables::BuiltInBeruf& b : tables::builtInBerufe())
        context.runTables().BERUFSLISTE << b.beruf;
    ScopedJetzt now(QDateTime(QDate(2024, 5, 2), QTime(10, 15, 30)));
    if (!makeTable(context, dp, records, moved)) {
        std::printf("the candidate table could not be made\n");
        return 1;
    }

    QElapsedTimer t;
    CancelToken abbruch; // never raised: every run goes to its end
    tools::PlausOptionen o;
    o.alle = true;
    o.jahr = 2024;
    o.doppelteAvnr = true;
    start(t);
    tools::plausibilitaet(context, nullptr, o, abbruch);
    report("plausibility run, all sections but the repeater chains", t.elapsed(), 10000, records);
    o.wiederholer = true;
    start(t);
    const tools::PlausLauf l = tools::plausibilitaet(context, nullptr, o, abbruch);
    const qint64 alle = t.elapsed();
    report("plausibility run, all records and sections", alle, 800, records);
    const double roh = rohesLesen(dp + QStringLiteral("PRUEFUNG.DBF"));
    std::printf("   %lld of %lld records passed; raw read() of the table %.1f ms, ratio %.0f\n",
                static_cast<long long>(l.geprueft), static_cast<long long>(l.anzahl), roh,
                roh > 0 ? double(alle) / roh : 0.0);
    start(t);
    tools::plausibilitaet(context, nullptr, o, abbruch);
    report("the same again, no chain left to repair", t.elapsed(), 800, records);

    sui.replies = {ui::Reply::No};
    start(t);
    tools::doppelteLoeschen(context, nullptr);
    report("duplicate search up to its question", t.elapsed(), 1000, records);

    edk::startup::Composition composition(context);
    sui.replies = {ui::Reply::Yes};
    sui.paths = {root.path() + QStringLiteral("/Export")};
    start(t);
    tools::auslagern(context, composition.groups(), nullptr, {2021, false, false, false, QString()},
                     abbruch);
    const QByteArray moveOut =
        QStringLiteral("move-out of %1 candidates with their tables").arg(moved).toUtf8();
    report(moveOut.constData(), t.elapsed(), 10000, moved);
    std::printf("   %s\n",
                sui.boxes.empty() ? "" : sui.boxes.back().text.left(60).toLocal8Bit().constData());

    start(t);
    auto* w = new tools::STDDATAWINDOW(context, nullptr, dp + QStringLiteral("PRUEFUNG.DBF"), true);
    w->VIEWTABLE();
    w->GOBOTTOM();
    report("browser opened and moved to the end", t.elapsed(), 500, records);

    start(t);
    w->GOTOP();
    w->browser().GO(QStringLiteral("gibt es nicht"), QStringLiteral("NAME"), true, false, abbruch);
    report("browser search without a hit", t.elapsed(), 3000, records);
    w->close();
    delete w;
    context.setUi(nullptr);
    return 0;
}
