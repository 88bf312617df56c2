// Three timings of the task tables, each against its target:
//   1. a series of 100 tables of 40 tasks read, computed and printed to PDF (< 3 s);
//   2. the tables of 500 candidates erased from a folder of 10,000 tables (< 2 s);
//   3. one entry step of the batch capture window (store, compute, refill the list) on a table
//      of 99 rows (< 20 ms, the mean of 200 steps).
//
//   bench_tasktables [tables=100] [candidates=500] [output.pdf]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/foundation/print/PrintSettings.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/groups/Aufgabentabelle_Druck.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "platform/printkit/kit.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace edk::groups;

namespace
{

// Takes whole milliseconds, so a figure below one would show as 0; the entry step therefore prints
// its own line with two decimals. `unit` is only text and converts nothing.
void report(const char* what, qint64 ms, qint64 target, const char* unit = "ms")
{
    std::printf("%-58s %8lld %s (target < %lld %s)%s\n", what, static_cast<long long>(ms), unit,
                static_cast<long long>(target), unit, benchgoal::over(double(ms), double(target)));
}

// The bytes have reached the file system when this returns, because the destructor of `f` closes
// the file; the erasing that follows then finds complete files.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Writes the task tables first, outside the measured time, then times reading, computing and
// printing them into one document. Returns the milliseconds of that second part only.
qint64 series(edk::RunContext& context, const QString& dir, const QString& pdf, int tables)
{
    QStringList files;
    for (int t = 0; t < tables; ++t) {
        Zeilen z = neueTabelle(40);
        for (int i = 0; i < 40; ++i) {
            // The modulo keeps each value within 0 to 100, and the factors 1, 3 and 7 make the
            // three columns differ. Table 2, row 5 gets 7, 11 and 19; table 40, row 39 gets 79, 58
            // and 16.
            z[i][P1] = QString::number((t + i) % 101);
            z[i][P2] = QString::number((t * 3 + i) % 101);
            z[i][P3] = QString::number((t * 7 + i) % 101);
            z[i][AUFG] = QStringLiteral("Prüfaufgabe %1").arg(i + 1);
        }
        RECHNE(z);
        // The table number in the name keeps the files apart, so `files` holds as many different
        // files as there are tables.
        const QString f = dir + QStringLiteral("/24SO1GP1_Planung_14_Kandidat%1.TAB").arg(t);
        tabelleSchreiben(context, nullptr, f,
                         tabellenText({QStringLiteral("01.05.2024 10:00:00"),
                                       QStringLiteral("GP1;Energie;SOMMER 2024"),
                                       QStringLiteral("Planung Zeile 1: Schaltplan"),
                                       QStringLiteral("Name;1;A;B;C")},
                                      z, true));
        files << f;
    }
    edk::PrintSettings ps;
    edk::Druckseite seite = edk::pageValues(ps, ps.SG2, ps.SG2 + ps.SG2 / 7);
    QElapsedTimer timer;
    // Started before the document is created, so its set-up counts as well as the reading and
    // printing.
    timer.start();
    edk::AUSGABE doc(context, QStringLiteral("Stapel"));
    doc.DOC_SEITEN_MODUS();
    edk::PageHeadLogo ohneLogo{QString()};
    for (const QString& f : files) {
        // One empty logo, one set of print settings and one `seite` serve the whole series; they
        // are made once and handed to each table.
        const auto t = TABELLELESEN(context, nullptr, f);
        Zeilen z = zeilenAusDatei(t->zeilen, true);
        // Computed again although the stored rows were computed before writing, because the
        // computation belongs to the measured work.
        RECHNE(z);
        tabelleDrucken(context, nullptr, doc, kopfMenueModus(context, t->texte), z, {true, false},
                       ohneLogo, ps, seite);
    }
    // Inside the measured time: the figure covers the PDF output as well as the building of the
    // pages. The clock is read before the file size is asked for and printed.
    const int rc = printkit::printToFile(doc.DOCUMENT_HANDLE(), pdf, QString(), 1, nullptr);
    const qint64 ms = timer.elapsed();
    std::printf("series: %d pages, result %d, %lld bytes\n", doc.DOC_ANZAHL_SEITEN(), rc,
                static_cast<long long>(QFileInfo(pdf).size()));
    return ms;
}

// Lays down 20 tables for each candidate, then times one call that gets the whole candidate list.
// With 500 candidates that makes 10,000 files, and each of them belongs to a candidate on the
// list.
qint64 erase(edk::RunContext& context, const QString& dataPath, int count)
{
    const QString folder = dataPath + QStringLiteral("2024SO/Tabellen/1_EnGeb/");
    QDir().mkpath(folder);
    write(folder + QStringLiteral("Liesmich.Txt"), "1_EnGeb\r\n");
    std::vector<TabellenStand> candidates;
    for (int c = 0; c < count; ++c) {
        // The number 100000 + c differs for each candidate and goes into the key together with the
        // name: c = 7 gives "Kandidat 7" and "100007".
        const TabellenStand s{QStringLiteral("Kandidat %1").arg(c), QString::number(100000 + c),
                              QStringLiteral("2024SO"), QStringLiteral("2024SO")};
        candidates.push_back(s);
        const QString key = TABELLENSCHLUESSEL(s.name, s.avnr);
        // The running number t makes each name unique within a candidate. For t = 7 the name
        // begins 24SO1GP2_Gruppe1_7_ and ends with the candidate's key.
        for (int t = 0; t < 20; ++t)
            write(folder +
                      QStringLiteral("24SO1GP%1_Gruppe%2_%3_").arg(1 + t % 2).arg(t / 4).arg(t) +
                      key + QStringLiteral(".TAB"),
                  "T;x\r\n");
    }
    QElapsedTimer timer;
    timer.start();
    TABELLENNACHLOESCHEN(context, nullptr, candidates); // the list deletion's call
    const qint64 ms = timer.elapsed();
    // Counted after the clock was read. The pattern leaves out Liesmich.Txt, so the figure tells
    // of tables alone.
    std::printf("erase: %lld tables left\n",
                static_cast<long long>(QDir(folder).entryList({QStringLiteral("*.TAB")}).size()));
    return ms;
}

// Returns the mean in milliseconds over 3 rounds of 98 steps, 294 in all. One window serves the
// three rounds, and each round creates its table anew.
double entryStep(edk::RunContext& context)
{
    edk::shell::Merkwerte merkwerte;
    SLEGRP_WND w(context, merkwerte, nullptr);
    w.SETUP(nullptr, QStringLiteral("Test"));
    w.sle(5)->setText(QStringLiteral("99"));
    for (int i = 1; i <= 3; ++i)
        w.chk(i)->setChecked(true);
    qint64 ns = 0;
    int steps = 0;
    for (int round = 0; round < 3; ++round) {
        // Stays outside the clock, so creating the table does not weigh on the mean of the steps.
        w.TABELLECREATE(nullptr); // row 1 current, 98 steps to the last row
        QElapsedTimer timer;
        timer.start();
        for (int s = 0; s < 98; ++s, ++steps) {
            // Setting the three fields is timed together with the computing step. The values stay
            // within 0 to 100: the last step, s = 97, enters 97, 89 and 73.
            w.sle(1)->setText(QString::number(s % 101));
            w.sle(2)->setText(QString::number((s * 3) % 101));
            w.sle(3)->setText(QString::number((s * 7) % 101));
            w.PSHRECHNE();
        }
        ns += timer.nsecsElapsed();
    }
    return double(ns) / 1e6 / steps;
}

} // namespace

int main(int argc, char** argv)
{
    benchsupport::startBenchmark();
    QApplication app(argc, argv);
    edk::RunContext context;
    ui::ScopedUi quiet;
    context.setUi(&quiet.get());
    QTemporaryDir tmp;
    // The closing slash is needed, since erase() appends its folder to this path without adding
    // one.
    const QString dataPath = tmp.path() + QStringLiteral("/DATEN/");
    QDir().mkpath(dataPath);
    tables::setDataPath(context, dataPath);
    context.settings().Beruf = QStringLiteral("1");
    // atoi gives 0 for text that is not a number, and the lower bound of 1 turns that, like a
    // negative count, into a run with one table.
    const int tables = std::max(1, argc > 1 ? std::atoi(argv[1]) : 100);
    const int candidates = std::max(1, argc > 2 ? std::atoi(argv[2]) : 500);
    // The default PDF lies in the temporary folder and vanishes with it; a path given by the
    // caller stays after the run.
    const QString pdf = argc > 3 ? QString::fromLocal8Bit(argv[3]) : tmp.filePath("serie.pdf");

    const QByteArray seriesText =
        QStringLiteral("series of %1 tables of 40 tasks to PDF").arg(tables).toUtf8();
    // series() runs while the arguments are evaluated, so its own line with pages and bytes
    // appears before this one.
    report(seriesText.constData(), series(context, tmp.path(), pdf, tables), 3000);
    // The factor 20 repeats the inner loop of erase(); change both together or the text names a
    // wrong number of files.
    const QByteArray eraseText = QStringLiteral("erasing the tables of %1 candidates among %2")
                                     .arg(candidates)
                                     .arg(candidates * 20)
                                     .toUtf8();
    report(eraseText.constData(), erase(context, dataPath, candidates), 2000);
    const double step = entryStep(context);
    std::printf("%-58s %8.2f ms (target < 20 ms)%s\n", "one entry step on 99 rows", step,
                benchgoal::over(step, 20));
    // `quiet` is declared after `context` and so is destroyed first; without this the context
    // would briefly hold a pointer to a UI that is gone.
    context.setUi(nullptr);
    return 0;
}
