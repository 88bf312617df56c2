// The ESCAPE import run: 500 participants of the exchange tables into a candidate table of
// 20,000 records, with its lookups, the protocol and the closing rebuild of every index file.
// Target: under 3 s. The PH tables are written by python3-dbf (tests/fixtures/escape/make_ph.py).
// Beside the figure stands its ratio to the engine's exclusive bulk path over as many records,
// measured in the same run: the participants appended at once into a copy of the candidate
// table with its index files attached, and the copy's index files built anew.
//
// Usage: bench_escape_import [candidates=20000] [participants=500] [runs=3]
#include "bench/engine_reference.h"
#include "bench/goal.h"
#include "bench/private_home.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/escape_odav/ESC_Import.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

// Fills the empty PRUEFUNG of the current data path and rebuilds the index files. A failed open,
// append or re-index returns false, while a failed field write or flush aborts.
bool candidates(edk::RunContext& context, int count)
{
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG"), false))
        return false;
    auto& db = *context.runTables().SERVER_PRUEFUNG;
    for (int i = 1; i <= count; ++i) {
        if (!db.appendBlank())
            return false;
        if (!(db.putStr(QStringLiteral("NAME"), QStringLiteral("Kandidat%1").arg(i))))
            std::abort();
        // These numbers are what phTables aims at: record 10 holds AVNR 900010_1 and PERSNR
        // 700010_1, and participant 10 comes with BAV_NR 900010, BAV_INTERN 1 and PERSNUMMER
        // 700010.
        if (!(db.putStr(QStringLiteral("AVNR"), QStringLiteral("%1_1").arg(900000 + i))))
            std::abort();
        if (!(db.putStr(QStringLiteral("PERSNR"), QStringLiteral("%1_1").arg(700000 + i))))
            std::abort();
        // An earlier period than the 2024 SOMMER of the imported participants.
        if (!(db.putStr(QStringLiteral("JAHR"), QStringLiteral("2023SO"))))
            std::abort();
        if (!(db.putStr(QStringLiteral("BERUF"), QStringLiteral("1"))))
            std::abort();
    }
    if (!(db.flush()))
        std::abort();
    // The table is flushed and closed before the re-index. The reference later copies the table
    // and its index files straight from this data path, so both have to be complete on disk when
    // this function returns.
    tables::DATABASECLOSE(context);
    return tables::REINDEX(context, nullptr, false, {}, {}, false);
}

// Gathers the rows of four exchange tables as JSON and has the python script turn them into tables
// in `folder`, which must end in a slash because the file name is simply appended. False when the
// JSON file cannot be opened or the script fails.
bool phTables(const QString& folder, int count)
{
    QJsonArray ll, ad, pt;
    for (int i = 1; i <= count; ++i) {
        // Every tenth participant is a known candidate, every fifth an earlier person.
        const int pers = i % 5 == 0 ? 700000 + i : 100000 + i;
        // Participant 3 is new in both numbers (100003, 500003), 5 has a stored person number and
        // a new contract (700005, 500005), 10 has both stored (700010, 900010). A multiple of ten
        // is also one of five, so a known contract comes with its own person. The matches need at
        // least as many candidates as participants.
        const int bav = i % 10 == 0 ? 900000 + i : 500000 + i;
        ll.append(QJsonObject{{"PERSNUMMER", QString::number(pers)},
                              {"BAV_NR", bav},
                              {"BAV_INTERN", 1},
                              {"BETRIEBSNR", "B1"},
                              {"VBNR", "V1"}});
        ad.append(QJsonObject{{"PERSNUMMER", QString::number(pers)},
                              {"NAME1", "Name"},
                              {"VNAME", QString::number(i)},
                              {"ORT", "Ort"}});
        // PERSNUMMER joins this row to the two above. District, kind, year and period repeat the
        // values of the import request in main, so change them in both places. GRUPPE1 cycles
        // through 1 to 9: i = 8 gives 9, i = 9 gives 1.
        pt.append(QJsonObject{{"PERSNUMMER", QString::number(pers)},
                              {"PR_KREIS", "Nord"},
                              {"PRUEF_ART", "Zwischenprüfung"},
                              {"JAHR", "2024"},
                              {"PERIODE", "SOMMER"},
                              {"LFD_NUMMER", i},
                              {"P_NUMMER", 2},
                              {"GRUPPE1", 1 + i % 9}});
    }
    const QString spec = folder + QStringLiteral("spec.json");
    QFile f(spec);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // One firm is enough, since each PHLLROLL row names the same BETRIEBSNR and VBNR.
    f.write(QJsonDocument(QJsonObject{{"PHLLROLL", ll},
                                      {"PHADRESS", ad},
                                      {"PHPRTEIL", pt},
                                      {"PHBETRIE", QJsonArray{QJsonObject{{"BETRIEBSNR", "B1"},
                                                                          {"VBNR", "V1"},
                                                                          {"NAME1", "Firma"}}}}})
                .toJson());
    f.close();
    // execute waits for the script to end and returns a negative value when it cannot be started
    // or crashes, so the comparison with 0 covers those cases too.
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(EDK_MAKE_PH), folder, spec}) == 0;
}

} // namespace

// Writes the exchange tables once and imports them `runs` times, each time into a newly filled
// data path. The bulk reference is measured in the first round alone and serves the median of all
// rounds. Set-up failures that are reported return 1; a missed goal does not change the exit
// status.
int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int participants = argc > 2 ? std::atoi(argv[2]) : 500;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 3;
    // Has to come before QApplication, which reads the variable when it is constructed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    edk::RunContext context;
    ui::ScriptedUi antworten;
    context.setUi(&antworten);
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/edk-bench-escape-XXXXXX"));
    context.STANDARDTREIBER = QStringLiteral("DBFCDX");
    context.setTempFolder(root.path() + QStringLiteral("/temp/"));
    const QString tausch = root.path() + QStringLiteral("/tausch/");
    QDir().mkpath(context.tempFolder());
    QDir().mkpath(tausch);
    if (!phTables(tausch, participants)) {
        std::fprintf(stderr, "could not write the PH tables (python3-dbf)\n");
        return 1;
    }
    std::vector<double> ms;
    double referenz = 0;
    for (int r = 0; r < runs; ++r) {
        // A folder of its own for each run (DATEN0, DATEN1, ...), so that no import meets the
        // participants added by the one before.
        const QString data = root.path() + QStringLiteral("/DATEN%1/").arg(r);
        QDir().mkpath(data);
        // Must come before candidates, which opens PRUEFUNG by its bare name.
        tables::setDataPath(context, data);
        // Both tables of the data path: the closing re-index renews the files of both.
        if (!tables::DAT_CREATE(context, nullptr, data + QStringLiteral("PRUEFUNG")) ||
            !tables::DAT_CREATE(context, nullptr, data + QStringLiteral("PRUEFER")) ||
            !candidates(context, count)) {
            std::fprintf(stderr, "could not fill the candidate table\n");
            return 1;
        }
        // Taken before the import of this round, while the table still holds just the `count`
        // stored candidates; afterwards the copy would include the imported records as well.
        if (r == 0) {
            const QString quelle = root.path() + QStringLiteral("/REF.DBF");
            benchref::candidateRows(context, quelle, participants, 600000);
            const benchref::Bulk b =
                benchref::bulk(context, data, root.path() + QStringLiteral("/ref/"), quelle);
            // Seconds to milliseconds, the unit of `ms`. Both parts count because the timed import
            // also includes the closing rebuild: 0.02 s and 0.08 s would give 100 ms.
            referenz = (b.append + b.index) * 1000;
            std::printf("engine's exclusive bulk path: %d records appended %.1f ms, index files "
                        "built %.1f ms\n",
                        participants, b.append * 1000, b.index * 1000);
        }
        edk::escape::EscImportAuftrag a;
        a.ordner = tausch;
        a.kreis = QStringLiteral("Nord");
        a.art = QStringLiteral("Zwischenprüfung");
        a.jahr = QStringLiteral("2024");
        a.periode = QStringLiteral("SOMMER");
        a.autoStellen = 3;
        QElapsedTimer t;
        // Started after the filling and the reference, so neither is part of the figure.
        t.start();
        const auto e = edk::escape::ESCAPEIMPORTLAUF(context, nullptr, a);
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        std::printf("run %d: %d read, %d added, %.1f ms\n", r + 1, e.gelesen, e.zugefuegt,
                    ms.back());
    }
    // Sorting loses the order of the runs, which is why each run has printed its own line above.
    std::sort(ms.begin(), ms.end());
    // The ratio is for information and has no goal; the median alone is judged, against 3000 ms. A
    // median of 500 ms over a reference of 100 ms prints as 5.0x.
    std::printf("escape import, %d participants into %d candidates incl. indexes and re-index: "
                "median %.1f ms, %.1fx ref (target < 3000 ms)%s\n",
                participants, count, ms[ms.size() / 2], ms[ms.size() / 2] / referenz,
                benchgoal::over(ms[ms.size() / 2], 3000));
    return 0;
}
