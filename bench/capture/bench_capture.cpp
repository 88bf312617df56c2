// Teil-1 capture on a candidate table of 20,000 records: loading a candidate by exam number and
// by name, one page recomputation with the summary panel, and a save with the reload that
// follows it. Targets: a load under 100 ms, a recomputation under 1 ms, a save with reload under
// 200 ms. Each figure is the median of the runs (the recomputation: the mean of 1,000).
// Teil 2 on the same table: a load by record number with all its checks (target under 150 ms)
// and a save with its reload (under 200 ms).
//
// The data path (candidate and examiner tables, their index files, the weighting table of 2024SO)
// is laid down in a temporary folder; the questions and notices go to the scripted UI.
//
// Usage: bench_capture [candidates=20000] [runs=21]
#include "bench/private_home.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/capture_gp1/ErfassungGP1.h"
#include "examdesk/capture_gp2/ErfassungGP2.h"
#include "platform/registry/registry.h"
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

QString packed(int seed)
{
    QString r;
    for (int i = 0; i < 21; ++i)
        r += QString::number((seed * 31 + i * 17) % 101).rightJustified(3);
    return r + QStringLiteral("TF");
}

bool layDataPath(edk::RunContext& context, const QString& dp, int count)
{
    tables::Engine& e = context.engine();
    QDir().mkpath(dp + QStringLiteral("2024SO"));
    const QString w = dp + QStringLiteral("2024SO/24SO_WICHTUNG.DBF");
    if (!e.create(w, tables::DBSTRUC_WICHTUNG(), false) ||
        !e.create(dp + QStringLiteral("PRUEFUNG.DBF"), tables::DBSTRUC_PRUEFUNG(), false) ||
        !e.create(dp + QStringLiteral("PRUEFER.DBF"), tables::DBSTRUC_PRUEFER(), false))
        return false;
    {
        auto db = e.open(w, tables::Share::Exclusive);
        if (!(db->appendBlank()))
            std::abort();
        for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
                 {"VO", "VO2021"}, {"TEIL", "1"}, {"KZ", "1"}, {"SG1", "10"}, {"SG2", "10"}})
            if (!(db->putStr(QString::fromLatin1(k), QString::fromLatin1(v))))
                std::abort();
        const char* gw[] = {"20", "40", "20", "10", "10"};
        for (int g = 1; g <= 5; ++g) {
            if (!(db->putStr(QStringLiteral("GT%1").arg(g), QStringLiteral("Gruppe %1").arg(g))))
                std::abort();
            if (!(db->putStr(QStringLiteral("GW%1").arg(g), QString::fromLatin1(gw[g - 1]))))
                std::abort();
            for (int k = 1; k <= 5; ++k) {
                if (!(db->putStr(QStringLiteral("U%1%2").arg(g).arg(k), QString::number(k))))
                    std::abort();
                if (!(db->putStr(QStringLiteral("B%1%2").arg(g).arg(k), QStringLiteral("Teil"))))
                    std::abort();
                if (!(db->putStr(QStringLiteral("G%1%2").arg(g).arg(k), QStringLiteral("20"))))
                    std::abort();
            }
        }
        // Teil 2: Kundenauftrag 50 % (Fachgespräch 25), the other areas 20, 20 and 10 %.
        if (!(db->appendBlank()))
            std::abort();
        for (const auto& [k, v] : std::vector<std::pair<const char*, const char*>>{
                 {"VO", "VO2021"}, {"TEIL", "2"}, {"KZ", "1"}, {"FG2", "25"}})
            if (!(db->putStr(QString::fromLatin1(k), QString::fromLatin1(v))))
                std::abort();
        const char* gw2[] = {"50", "20", "20", "10"};
        for (int a = 1; a <= 4; ++a) {
            if (!(db->putStr(QStringLiteral("GT%1").arg(a), QStringLiteral("Bereich %1").arg(a))))
                std::abort();
            if (!(db->putStr(QStringLiteral("GW%1").arg(a), QString::fromLatin1(gw2[a - 1]))))
                std::abort();
            for (int k = 1; k <= 3; ++k) {
                if (!(db->putStr(QStringLiteral("U%1%2").arg(a).arg(k), QString::number(k))))
                    std::abort();
                if (!(db->putStr(QStringLiteral("B%1%2").arg(a).arg(k), QStringLiteral("Teil"))))
                    std::abort();
                if (!(db->putStr(QStringLiteral("G%1%2").arg(a).arg(k),
                                 a == 1 ? QStringLiteral("25") : (k == 1 ? "40" : "30"))))
                    std::abort();
            }
        }
        db->close();
    }
    {
        auto db = e.open(dp + QStringLiteral("PRUEFER.DBF"), tables::Share::Exclusive);
        const char* names[] = {"Lehrer", "Meister", "Geselle"};
        for (int i = 0; i < 3; ++i) {
            if (!(db->appendBlank()))
                std::abort();
            if (!(db->putStr(QStringLiteral("PRNAME"), QString::fromLatin1(names[i]))))
                std::abort();
            if (!(db->putStr(QStringLiteral("GRUPPE"), QString::number(i + 1))))
                std::abort();
        }
        db->createIndex(dp + QStringLiteral("INPRNAME.CDX"), QStringLiteral("UPPER(PRNAME)"), {});
        db->close();
    }
    auto db = e.open(dp + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Exclusive);
    for (int i = 1; i <= count; ++i) {
        if (!(db->appendBlank()))
            std::abort();
        if (!(db->putStr(
                QStringLiteral("NAME"),
                QStringLiteral("Kandidat%1").arg((i * 7919) % count, 5, 10, QLatin1Char('0')))))
            std::abort();
        if (!(db->putStr(QStringLiteral("JAHR"), QStringLiteral("2024SO"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("PNR"), QString::number(i))))
            std::abort();
        if (!(db->putStr(QStringLiteral("BERUF"), QStringLiteral("1"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("P1"), QStringLiteral("Lehrer"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("P2"), QStringLiteral("Meister"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("P3"), QStringLiteral("Geselle"))))
            std::abort();
        for (int g = 1; g <= 5; ++g)
            if (!(db->putStr(QStringLiteral("G%1").arg(g), packed(i + g))))
                std::abort();
        if (!(db->putStr(QStringLiteral("JAHR_G"), QStringLiteral("2024SO"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("PNR_G"), QString::number(i))))
            std::abort();
        if (!(db->putStr(QStringLiteral("PP"), QStringLiteral("24"))))
            std::abort();
        if (!(db->putStr(QStringLiteral("VERSION"), QStringLiteral("VO2021"))))
            std::abort();
        for (int i2 = 1; i2 <= 3; ++i2)
            if (!(db->putStr(QStringLiteral("P%1_G").arg(i2),
                             db->str(QStringLiteral("P%1").arg(i2)))))
                std::abort();
        for (int a = 1; a <= 4; ++a)
            if (!(db->putStr(QStringLiteral("G%1_G").arg(a), packed(i + a).left(54) +
                                                                 QString(9, QLatin1Char(' ')) +
                                                                 QLatin1Char('T'))))
                std::abort();
    }
    if (!(db->flush()))
        std::abort();
    const bool ok =
        db->createIndex(dp + QStringLiteral("INNR.CDX"), QStringLiteral("JAHR+PNR"), {}) &&
        db->createIndex(dp + QStringLiteral("INNAME.CDX"), QStringLiteral("Upper(NAME)"), {});
    db->close();
    return ok;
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
    registry::setLocations(home.filePath(QStringLiteral("user.ini")),
                           home.filePath(QStringLiteral("machine.ini")));
    const QString dp = home.path() + QStringLiteral("/DATEN/");
    QDir().mkpath(dp);
    tables::setDataPath(context, dp);
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    context.settings().WarnGrDat = false;
    context.settings().Beruf = QStringLiteral("1");
    context.settings().ZeitGP1 = QStringLiteral("2020SO");
    context.runTables().BERUFSLISTE = QStringList{QStringLiteral("Beruf")};

    QElapsedTimer t;
    t.start();
    if (!layDataPath(context, dp, candidates)) {
        std::fprintf(stderr, "could not lay down the data path\n");
        return 1;
    }
    std::printf("data path with %d candidates laid down in %.1f s\n", candidates,
                t.elapsed() / 1000.0);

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
        byName.push_back(load(
            "SLE1",
            QStringLiteral("Kandidat%1").arg((n * 7919) % candidates, 5, 10, QLatin1Char('0'))));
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

    std::printf("load by exam number     %8.2f ms  (target < 100 ms)\n", median(byNumber));
    std::printf("load by name            %8.2f ms  (target < 100 ms)\n", median(byName));
    std::printf("page recomputation      %8.3f ms  (target < 1 ms, with the summary panel)\n",
                recompute);
    std::printf("save with reload        %8.2f ms  (target < 200 ms)\n", median(save));
    std::printf("Teil 2: load with checks %8.2f ms  (target < 150 ms)\n", median(load2));
    std::printf("Teil 2: save with reload %8.2f ms  (target < 200 ms)\n", median(save2));
    return 0;
}
