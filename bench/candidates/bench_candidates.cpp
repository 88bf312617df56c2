// The candidate database on a data path with 20,000 candidates: the list build (target under
// 0.3 s), the sort by name (under 0.1 s), one save with every index file attached (median and
// 95th percentile under 50 ms), the export of 2,000 listed records with their task tables (under
// 5 s) and the list print of 2,000 rows to PDF (under 2 s). Each figure is the median of several
// runs.
//
// Usage: bench_candidates [candidates=20000] [runs=5]
#include "bench/data_path.h"
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/tables/Berufe.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Druck.h"
#include "examdesk/candidates/Pruefling_Export.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Pruefling_Speichern.h"
#include "examdesk/groups/Services.h"
#include "platform/registry/registry.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"
#include "tests/examdesk/support/groups_services_stub.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

using namespace edk::candidates;

namespace
{
// Works on its own copy, so the caller's samples keep their order. With an even number of samples
// it takes the upper of the two middle ones: four values give index 2, the third smallest. An
// empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The times of `runs` calls of `f`, in ms.
std::vector<double> times(int runs, const std::function<void()>& f)
{
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return ms;
}

// For steps that need one figure only. The save calls times() itself, because its median and its
// 95th percentile must come from the same samples.
double timed(int runs, const std::function<void()>& f)
{
    return median(times(runs, f));
}

// The index is size * 95 / 100 in whole numbers: 40 samples give 38, the second largest, while 5
// samples give 4, simply the largest.
double percentile95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

void report(const char* what, double ms, double targetMs)
{
    std::printf("%-44s %9.1f ms   (target %6.0f ms)%s\n", what, ms, targetMs,
                benchgoal::over(ms, targetMs));
}

// Scatters the names so that record order is not name order, which gives the sort real work. With
// a count of 20000, records 1, 2 and 3 get the numbers 07919, 15838 and 03757. As 7919 is prime,
// the numbers do not repeat unless the count is a multiple of it.
QString name(int i, int count)
{
    return QStringLiteral("Kandidat %1, Vorname").arg((i * 7919) % count, 5, 10, QLatin1Char('0'));
}
} // namespace

// The exit code tells whether the candidate table could be created, filled and indexed. A missed
// target or a failed save shows up in the output but still ends with 0.
int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that. A value set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    edk::RunContext context;
    ui::ScopedUi scripted;
    context.setUi(&scripted.get());
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/edk-bench-candidates-XXXXXX"));
    const QString dp = benchsupport::dataPath(context, home);
    // The two lists run in parallel, and the folder prefix is the position counted from 1. The
    // records' BERUF "1" therefore belongs to BERUFSORDNER[0], the folder the export's task tables
    // are written to.
    int code = 1;
    for (const tables::BuiltInBeruf& b : tables::builtInBerufe()) {
        context.runTables().BERUFSLISTE << b.beruf;
        context.runTables().BERUFSORDNER << QString::number(code++) + QLatin1Char('_') + b.kurz;
    }

    // Runs until the index files are built, so the printed time covers creating, filling and
    // indexing.
    QElapsedTimer fill;
    fill.start();
    if (!tables::DAT_CREATE(context, nullptr, dp + QStringLiteral("PRUEFUNG")) ||
        !tables::DAT_CREATE(context, nullptr, dp + QStringLiteral("PRUEFER")) ||
        !tables::OPENDB(context, QStringLiteral("PRUEFUNG"), false)) {
        std::fprintf(stderr, "could not create the tables\n");
        return 1;
    }
    {
        tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
        // Counting from 1 into a new table makes `i` the record number as well, so PNR, AVNR and
        // TINDEX can all be derived from the record number. The save below relies on this for
        // record 100.
        for (int i = 1; i <= count; ++i) {
            if (!(db.appendBlank()))
                std::abort();
            if (!(db.putStr(QStringLiteral("NAME"), name(i, count))))
                std::abort();
            if (!(db.putStr(QStringLiteral("AVNR"),
                            QStringLiteral("AV%1").arg(i, 8, 10, QLatin1Char('0')))))
                std::abort();
            // Odd records fall into 2024SO and even ones into 2024WI, so record 100 is a 2024WI
            // candidate.
            if (!(db.putStr(QStringLiteral("JAHR"),
                            i % 2 ? QStringLiteral("2024SO") : QStringLiteral("2024WI"))))
                std::abort();
            if (!(db.putStr(QStringLiteral("PNR"), QString::number(i))))
                std::abort();
            if (!(db.putStr(QStringLiteral("JAHR_G"), QStringLiteral("2025WI"))))
                std::abort();
            if (!(db.putStr(QStringLiteral("PNR_G"), QString::number(i))))
                std::abort();
            if (!(db.putStr(QStringLiteral("BERUF"), QStringLiteral("1"))))
                std::abort();
            if (!(db.putStr(QStringLiteral("VERSION"), QStringLiteral("VO2021"))))
                std::abort();
            if (!(db.putStr(
                    QStringLiteral("TINDEX"),
                    QStringLiteral("20240101_101010_%1_00").arg(i, 6, 10, QLatin1Char('0')))))
                std::abort();
            if (!(db.putDate(QStringLiteral("GEBDATUM"), QDate(2001, 1, 1))))
                std::abort();
        }
        if (!(db.flush()))
            std::abort();
        benchclose::closeOrStop(db);
    }
    // Indexing comes after the fill, once the table is closed, so the keys are built from the
    // finished records.
    if (!tables::REINDEX(context, nullptr, false, QStringLiteral("PRUEFUNG"), {}, false)) {
        std::fprintf(stderr, "could not index the candidate table\n");
        return 1;
    }
    std::printf("data path: %d candidates written and indexed in %lld ms\n", count,
                static_cast<long long>(fill.elapsed()));

    // Declared outside the timed call because the last run's list is the input for the sort, the
    // export and the print.
    std::vector<ListenZeile> rows;
    report("list build (all periods, Teil 1)",
           timed(runs, [&] { rows = listeAufbauen(context, {}).zeilen; }), 300);
    std::printf("  rows listed: %zu\n", rows.size());
    report("sort by name",
           timed(runs,
                 [&] {
                     // Sorting a fresh copy gives each run the same unsorted input; sorting `rows`
                     // itself would hand later runs a sorted list. The copying is part of the
                     // measured time.
                     std::vector<ListenZeile> r = rows;
                     sortiereListe(r, kName);
                 }),
           100);

    // One save of an existing candidate with every index file attached.
    const uint32_t recno = 100;
    // `st` holds the candidate's stored keys and `f` the form's input. Both are read from the
    // record itself, so the saves keep its numbers and name and change the place.
    FormZustand st;
    st.recno = recno;
    PrueflingFormular f;
    {
        tables::OPENDB(context, QStringLiteral("PRUEFUNG"));
        tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
        db.goTo(recno);
        st.cAvnr = db.str(QStringLiteral("AVNR")).trimmed();
        st.cName = db.str(QStringLiteral("NAME")).trimmed();
        st.cTindex = db.str(QStringLiteral("TINDEX"));
        // The period is written out because record 100 is even and so lies in 2024WI; the result
        // is "2024WI100". The years and winter flags set in the form below must name the same two
        // periods.
        st.cPrnr = QStringLiteral("2024WI") + db.str(QStringLiteral("PNR")).trimmed();
        st.cPrnrG = QStringLiteral("2025WI") + db.str(QStringLiteral("PNR_G")).trimmed();
        f.avnr = st.cAvnr;
        f.name = st.cName;
        f.pnr = db.str(QStringLiteral("PNR")).trimmed();
        f.pnrG = db.str(QStringLiteral("PNR_G")).trimmed();
        // Closed before the timing starts, since each save opens the table for itself.
        benchclose::closeOrStop(db);
    }
    f.stellen1 = f.stellen2 = QStringLiteral("1");
    f.gebEingabe = f.gebGewaehlt = true;
    f.gebDatum = QDate(2001, 1, 1);
    f.datum = QDate(2024, 5, 2);
    f.jahr1 = 2024;
    f.winter1 = true;
    f.jahr2 = 2025;
    f.winter2 = true;
    int n = 0;
    // Each save opens the table, attaches every index file and looks up the exam numbers, the
    // contract number and the name through them (each file checked once per open for keys behind
    // its table), then writes; the 95th percentile over at least 40 saves.
    const std::vector<double> saves = times(std::max(runs, 40), [&] {
        // A new place each time means every save has a real change to write. After 40 saves the
        // record should hold "Ort 40", which is read back and printed below.
        f.ort = QStringLiteral("Ort %1").arg(++n);
        // The save gets a copy, so nothing it may alter in the form carries over into the next
        // round.
        PrueflingFormular copy = f;
        if (PSHSAVE(context, nullptr, nullptr, copy, st).art != SpeicherErgebnis::Gespeichert)
            std::fprintf(stderr, "save failed\n");
    });
    report("save of one record, all indexes", median(saves), 50);
    report("save of one record, 95th percentile", percentile95(saves), 50);

    {
        tables::OPENDB(context, QStringLiteral("PRUEFUNG"));
        context.runTables().SERVER_PRUEFUNG->goTo(recno);
        std::printf(
            "  record %u now holds ORT \"%s\"\n", recno,
            qPrintable(context.runTables().SERVER_PRUEFUNG->str(QStringLiteral("ORT")).trimmed()));
        benchclose::closeOrStop(*context.runTables().SERVER_PRUEFUNG);
    }

    // Export of 2,000 listed records, one task table each.
    const std::vector<ListenZeile> listed(rows.begin(),
                                          rows.begin() + std::min<size_t>(2000, rows.size()));
    const QString tabDir = dp + QStringLiteral("2024SO/Tabellen/") +
                           context.runTables().BERUFSORDNER[0] + QLatin1Char('/');
    QDir().mkpath(tabDir);
    std::map<QString, QFileInfo> tables;
    // The column constants count from 1 and the row's cells from 0, hence the "- 1". The map is
    // keyed by contract number, the same value candidateTables() is asked with.
    for (const ListenZeile& z : listed) {
        const QString file =
            tabDir + QStringLiteral("24SO1GP1_Planung_1_") + z[kAvnr - 1] + QStringLiteral(".TAB");
        QFile t(file);
        t.open(QIODevice::WriteOnly);
        t.write(QByteArray(600, 'x'));
        tables[z[kAvnr - 1]] = QFileInfo(file);
    }
    // The task-table module answers with the tables written above.
    struct Groups final : edk::groupstest::GroupServicesStub {
        // Only a reference: the map must outlive this object, which holds here because it is
        // declared earlier in main.
        std::map<QString, QFileInfo>& tables;
        Groups(edk::RunContext& c, std::map<QString, QFileInfo>& t)
            : GroupServicesStub(c), tables(t)
        {
        }
        QFileInfoList candidateTables(const QString& teil, const QString& period, const QString&,
                                      const QString& avnr) override
        {
            QFileInfoList out;
            // count() is checked before the map is indexed, as operator[] would insert an empty
            // entry for an unknown number. Other parts, periods or numbers get an empty list.
            if (teil == QLatin1String("1") && period == QLatin1String("2024SO") &&
                tables.count(avnr))
                out << tables[avnr];
            return out;
        }
    } groups(context, tables);
    // Becomes the seconds of the export's time, so runs get 10:00:00, 10:00:01 and so on. The
    // remainder keeps it below 60, beyond which QTime would be invalid.
    int exportRun = 0;
    report("export of 2,000 records with tables",
           timed(runs,
                 [&] {
                     // Set again inside each run, so that every export starts with its one Yes
                     // whatever the run before used up.
                     scripted->replies = {ui::Reply::Yes};
                     const ExportErgebnis r =
                         auslagern(context, &groups, nullptr, listed, QStringLiteral("AUS_BENCH"),
                                   home.filePath(QStringLiteral("export")),
                                   QDateTime(QDate(2024, 6, 1), QTime(10, 0, exportRun++ % 60)));
                     if (r.saetze != int(listed.size()))
                         std::fprintf(stderr, "export wrote %d records\n", r.saetze);
                 }),
           5000);

    // The list print of 2,000 rows into a PDF file.
    std::vector<uint32_t> recnos;
    for (const ListenZeile& z : listed)
        recnos.push_back(z[kRecno - 1].toUInt());
    report("list print of 2,000 rows to PDF",
           timed(runs,
                 [&] {
                     // Document and row buffer are new in each run, so no pages or rows pile up.
                     // The figure covers reading the records, drawing them and writing the PDF to
                     // the same path each time.
                     edk::AUSGABE doc(context, QStringLiteral("Prüflinge"));
                     doc.DOC_SEITEN_MODUS();
                     std::vector<KandidatenDruckZeile> printed;
                     kandidatenLesen(context, recnos, false, printed);
                     kandidatenZeichnen(context, doc, {}, printed);
                     doc.DOC_DRUCKEN_DATEI(home.filePath(QStringLiteral("liste.pdf")), QString(), 1,
                                           nullptr);
                 }),
           2000);
    tables::DATABASECLOSE(context);
    registry::setLocations(QString(), QString());
    return 0;
}
