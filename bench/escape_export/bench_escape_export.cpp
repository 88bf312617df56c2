// The ESCAPE export run: 500 candidates of Teil 1, each with a block of 13 piece records in the
// working copy PZPRNIED (written by python3-dbf), five of them receiving values. Target: under
// 2 s.
//
// Usage: bench_escape_export [candidates=500] [runs=3]
#include "bench/escape_bench.h"
#include "bench/goal.h"
#include "bench/private_home.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/escape_odav/ESC_Export.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

// Fills the candidate table and the piece table once, then times the export alone `runs` times. A
// failed set-up step returns 1, a failed record write aborts; a median past the goal is marked in
// the output and still returns 0.
int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    // Qt picks its platform plugin while QApplication is constructed, so the default must be in
    // the environment before that; a value set by the caller stays.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    edk::RunContext context;
    ui::ScriptedUi antworten;
    context.setUi(&antworten);
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/edk-bench-escexp-XXXXXX"));
    const QString tausch = root.path() + QStringLiteral("/tausch/");
    // The order counts: umgebung creates the table that OPENDB opens and fills BERUFSLISTE, from
    // which wichtung takes its BERUF.
    if (!escapebench::umgebung(context, root.path()) || !escapebench::wichtung(context, false) ||
        !tables::OPENDB(context, QStringLiteral("PRUEFUNG"), false)) {
        std::fprintf(stderr, "could not lay down the data path\n");
        return 1;
    }
    // Fifteen values of seven characters, leading blanks included, joined without a separator: 105
    // characters.
    QString ggw;
    for (int i = 0; i < 15; ++i)
        ggw += QStringLiteral("  50,00");
    QJsonArray nied;
    std::vector<int> liste;
    auto& db = *context.runTables().SERVER_PRUEFUNG;
    for (int i = 1; i <= count; ++i) {
        if (!(db.appendBlank()))
            std::abort();
        // The keys must agree with the pieces below: candidate 1 gets AVNR 10001_1 and PERSNR
        // 70001_1, its pieces BAV_NR 10001, BAV_INTERN 1 and PERSNUMMER 70001.
        escapebench::felderSetzen(db, {{"NAME", QStringLiteral("Name%1, Vorname").arg(i)},
                                       {"AVNR", QStringLiteral("%1_1").arg(10000 + i)},
                                       {"PERSNR", QStringLiteral("%1_1").arg(70000 + i)},
                                       {"JAHR", QStringLiteral("2024SO")},
                                       {"VERSION", QStringLiteral("VO2021")},
                                       {"BERUF", QStringLiteral("1")},
                                       {"PP", QStringLiteral("20")},
                                       {"GGW", ggw}});
        // The table was empty before the loop, so i is also the number of the record just
        // appended.
        liste.push_back(i);
        // NUM1 and NUM3 together tell the 13 pieces apart: n = 5 gives 1 and 6, n = 6 gives 2 and
        // 1, n = 13 gives 3 and 2.
        for (int n = 1; n <= 13; ++n)
            nied.append(QJsonObject{{"BAV_NR", 10000 + i},
                                    {"BAV_INTERN", 1},
                                    {"PERSNUMMER", 70000 + i},
                                    {"NUM1", 1 + n / 6},
                                    {"NUM2", 1},
                                    {"NUM3", 1 + n % 6},
                                    {"NUM4", 0},
                                    {"NUM5", 0}});
    }
    tables::DATABASECLOSE(context);
    QFile spec(root.path() + QStringLiteral("/spec.json"));
    spec.open(QIODevice::WriteOnly);
    spec.write(QJsonDocument(QJsonObject{{"PHPRNIED", nied}}).toJson());
    // Closing writes out what QFile still buffers; the script started next reads this file.
    spec.close();
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                          {QStringLiteral(EDK_MAKE_PH), tausch, spec.fileName()}) != 0) {
        std::fprintf(stderr, "could not write the piece table (python3-dbf)\n");
        return 1;
    }
    std::vector<double> ms;
    int geschrieben = 0;
    for (int r = 0; r < runs; ++r) {
        // Each run gets a fresh working copy, without the values an earlier run wrote. The old
        // files have to go first because QFile::copy does not overwrite an existing file.
        QFile::remove(tausch + QStringLiteral("PZPRNIED.DBF"));
        QFile::remove(tausch + QStringLiteral("PZPRNIED.FPT"));
        QFile::copy(tausch + QStringLiteral("PHPRNIED.DBF"),
                    tausch + QStringLiteral("PZPRNIED.DBF"));
        QFile::copy(tausch + QStringLiteral("PHPRNIED.FPT"),
                    tausch + QStringLiteral("PZPRNIED.FPT"));
        edk::escape::EscExportAuftrag a;
        a.ordner = tausch;
        a.zeitraum = QStringLiteral("2024SO");
        a.liste = liste;
        a.para1 = QStringList{"112", "113", "114", "115", "116"};
        a.para2 = QStringList{"111", "112", "211", "212", "221", "222", "231", "232"};
        QElapsedTimer t;
        t.start();
        geschrieben = edk::escape::ESCAPEEXPORTLAUF(context, nullptr, a).geschrieben;
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    // With 3 runs the median is element 1 of the sorted times; an even number takes the upper of
    // the two middle ones. The goal of 2000 stands both in the text and in the call of over.
    std::printf("escape export, %d candidates x 13 pieces, %d written: median %.1f ms "
                "(target < 2000 ms)%s\n",
                count, geschrieben, ms[ms.size() / 2], benchgoal::over(ms[ms.size() / 2], 2000));
    return 0;
}
