// The Boolean query run over a candidate table of 20,000 records, with a filter that matches
// every record and one that matches about 1 %, each writing the CSV result. Target for all
// matches: at least 6 times as fast as a python3-dbfread script that writes the same CSV lines,
// measured in the same run (the ratio is printed). The time goal of a quiet machine, 60 ms, is
// printed beside it; on a loaded machine both runs slow alike, so the ratio judges the run. The
// script runs under the system's Python (the one that carries python3-dbfread); a failed reference
// run ends the benchmark instead of giving a ratio.
//
// Usage: bench_query [candidates=20000] [runs=3]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/tools/Abfrage.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"
#include "platform/xbase/table.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Writes one field of the current record; a set-up that cannot be written measures nothing, so
// the run ends with the field's name and the engine's reason.
void setzen(tables::Db& db, const char* feld, const QString& text)
{
    if (!db.putStr(QString::fromLatin1(feld), text)) {
        std::fprintf(stderr, "field %s could not be written: %s\n", feld,
                     qPrintable(db.lastError()));
        std::exit(1);
    }
}

// The candidates of the start-up benchmark (fields of the candidate table only).
bool fillCandidates(edk::RunContext& context, const QString& file, int count)
{
    std::unique_ptr<tables::Db> db = context.engine().open(file, tables::Share::Exclusive);
    if (!db || !db->isOpen())
        return false;
    for (int i = 1; i <= count; ++i) {
        if (!db->appendBlank())
            return false;
        setzen(*db, "NAME",
               QStringLiteral("Kandidat%1").arg((i * 7919) % count, 5, 10, QLatin1Char('0')));
        setzen(*db, "ORT", QStringLiteral("Ort%1").arg(i % 97));
        setzen(*db, "JAHR", QStringLiteral("2024SO"));
        setzen(*db, "PNR", QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')));
        setzen(*db, "AVNR", QStringLiteral("AV%1").arg(i, 8, 10, QLatin1Char('0')));
        setzen(*db, "BERUF", QString::number(1 + i % 8));
        setzen(*db, "TINDEX", QStringLiteral("T%1").arg(i, 10, 10, QLatin1Char('0')));
    }
    if (!db->flush())
        return false;
    benchclose::closeOrStop(*db);
    return true;
}

// The same CSV lines written by python3-dbfread (head, names, one line per match, count).
const char* kPython = R"(
import sys, dbfread, datetime
src, dst, mode = sys.argv[1], sys.argv[2], sys.argv[3]
t = dbfread.DBF(src, encoding='cp1252', char_decode_errors='replace')
def text(v):
    if v is None: return ''
    if isinstance(v, bool): return 'True' if v else 'False'
    if isinstance(v, (datetime.date,)): return v.strftime('%d.%m.%Y')
    if isinstance(v, float): return ('%g' % v).replace('.', ',')
    s = str(v).replace('\r\n', ' ').strip()
    return '"' + s.replace('"', '""') + '"' if (';' in s or '"' in s) else s
n = 0
with open(dst, 'w', encoding='cp1252', newline='') as f:
    f.write('Protokoll\r\nSuche\r\n' + ''.join(x + ';' for x in t.field_names) + '\r\n')
    for r in t:
        name = r['NAME'].strip()
        if mode == 'all' or name.startswith('Kandidat001') or name.startswith('Kandidat002'):
            f.write(''.join(text(r[k]) + ';' for k in t.field_names) + '\r\n')
            n += 1
    f.write('%d übereinstimmende Merkmale gefunden.\r\n' % n)
)";

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int candidates = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::ScopedUi scripted;
    edk::RunContext context;
    context.setUi(&scripted.get());
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/edk-bench-query-XXXXXX"));
    const QString data = dir.path() + QStringLiteral("/");
    tables::setDataPath(context, data);
    const QString file = data + QStringLiteral("PRUEFUNG.DBF");
    if (!tables::DAT_CREATE(context, nullptr, data + QStringLiteral("PRUEFUNG")) ||
        !fillCandidates(context, file, candidates)) {
        std::fprintf(stderr, "could not fill the candidate table\n");
        return 1;
    }
    xbase::Table t;
    xbase::Error err;
    if (!t.open(file.toStdString(), xbase::ShareMode::Shared, true, err)) {
        std::fprintf(stderr, "%s\n", err.message.c_str());
        return 1;
    }
    t.setHideDeleted(true);
    struct Fall {
        const char* name;
        const char* expr;
        const char* mode;
    };
    const Fall faelle[] = {
        {"all", ".T.", "all"},
        {"1 %", " alltrim(NAME) = \"Kandidat001\" .or.  alltrim(NAME) = \"Kandidat002\"", "one"}};
    for (const Fall& f : faelle) {
        std::vector<double> ours, py;
        long count = 0;
        qint64 pyLines = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer timer;
            timer.start();
            const auto lauf = edk::tools::abfrageAusfuehren(
                context, nullptr, t, QString::fromUtf8(f.expr), true,
                data + QStringLiteral("R.CSV"), QDateTime::currentDateTime());
            ours.push_back(double(timer.nsecsElapsed()) / 1e6);
            count = lauf.anzahl;
            timer.restart();
            QProcess p;
            p.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QString::fromUtf8(kPython), file,
                     data + QStringLiteral("P.CSV"), QString::fromLatin1(f.mode)});
            const bool ran = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit &&
                             p.exitCode() == 0;
            py.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!ran) {
                std::fprintf(stderr, "the python3-dbfread reference failed: %s\n",
                             p.readAllStandardError().constData());
                return 1;
            }
            QFile out(data + QStringLiteral("P.CSV"));
            pyLines = out.open(QIODevice::ReadOnly) ? out.readAll().count("\r\n") : 0;
        }
        // Both write three head lines, one line per match and the count line.
        if (pyLines != count + 4) {
            std::fprintf(stderr, "the reference wrote %lld lines for %ld matches\n",
                         static_cast<long long>(pyLines), count);
            return 1;
        }
        const double ratio = median(py) / median(ours);
        std::printf("%-4s %6ld matches: CSV run %8.1f ms, python3-dbfread %8.1f ms, %.1fx as fast",
                    f.name, count, median(ours), median(py), ratio);
        if (std::strcmp(f.mode, "all") == 0)
            std::printf(" (target >= 6x)%s; %.1f ms (60 ms on a quiet machine)%s",
                        benchgoal::over(ratio, 6, false), median(ours),
                        benchgoal::over(median(ours), 60));
        std::printf("\n");
    }
    return 0;
}
