// Start-up time of examdesk from launch to the shown main window, on a data path with 20,000
// candidates. Target: under one second.
//
// The data path is laid down by a first start of the program, then filled with candidates
// through the table layer and indexed. Two figures are measured, each the median of several
// runs: the whole program as a process (launch to the shown main window, which the program
// closes at once when EDK_CLOSE_WHEN_SHOWN is set), including the fixed pause of 500 ms before
// the settings are read and the end of the process; and the start-up sequence inside one process
// under the scripted UI, whose pause returns at once. The whole is then told in its parts: the
// process start and end (the whole less the sequence and the pause), the pause of 500 ms, the
// start's index check (timed on its own over the same data path, against its floor: one read of
// the candidate table's file with read() in 1 MB pieces) and the rest of the sequence.
// A figure past its target is marked "over".
//
// Usage: bench_startup [candidates=20000] [runs=5]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "bench/table_close.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/App.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/startup/Startchecks.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace
{

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void set(edk::RunContext& context, const char* name, const QString& value)
{
    edk::SAVEREG_EINZELWERT(context, nullptr, QStringLiteral("HKCU"), QString(),
                            QString::fromLatin1(name), value);
}

// Appends `count` candidates of 2024SO to the candidate table; false (with the field named) when
// a value is refused.
bool fillCandidates(edk::RunContext& context, int count)
{
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG"), false))
        return false;
    auto& db = *context.runTables().SERVER_PRUEFUNG;
    auto put = [&db](const char* field, const QString& value) {
        if (db.putStr(QString::fromLatin1(field), value))
            return true;
        std::fprintf(stderr, "the candidate table refused %s = \"%s\"\n", field,
                     value.toLocal8Bit().constData());
        return false;
    };
    for (int i = 1; i <= count; ++i) {
        const QString name =
            QStringLiteral("Kandidat%1").arg((i * 7919) % count, 5, 10, QLatin1Char('0'));
        if (!db.appendBlank() || !put("NAME", name + QStringLiteral(", Vorname%1").arg(i % 97)) ||
            !put("JAHR", QStringLiteral("2024SO")) ||
            !put("PNR", QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'))) ||
            !put("AVNR", QStringLiteral("AV%1").arg(i, 8, 10, QLatin1Char('0'))) ||
            !put("BERUF", QString::number(1 + i % 8)) ||
            !put("TINDEX", QStringLiteral("T%1").arg(i, 10, 10, QLatin1Char('0'))))
            return false;
    }
    const bool flushed = db.flush();
    benchclose::closeOrStop(db);
    tables::DATABASECLOSE(context);
    return flushed;
}

// Seconds to read the file `path` whole with read() in 1 MB pieces.
double rawRead(const QString& path)
{
    QElapsedTimer t;
    t.start();
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buf(1 << 20);
    ssize_t n = 0;
    while (fd >= 0 && (n = ::read(fd, buf.data(), buf.size())) > 0) {
    }
    if (fd >= 0)
        ::close(fd);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    const int candidates = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;

    // Everything lives in the private home: settings, data path, the window registry.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/edk-bench-startup-XXXXXX"));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KARNO"));
    QApplication::setApplicationName(QStringLiteral("examdesk"));
    // The run context of the program as examdesk's main builds it.
    edk::RunContext context;
    ui::ScopedUi scripted;

    const QString data = home.path() + QStringLiteral("/DATEN/");
    QDir().mkpath(data);
    set(context, "InstallPath", data);
    set(context, "Setup", context.VERSIONSDATUM);
    set(context, "UpdateInfo", QStringLiteral("FALSE"));
    set(context, "StartInfo", QStringLiteral("FALSE"));

    const auto closeAtOnce = [](edk::shell::STANDARDSHELLWINDOW& shell) {
        shell.context().mainWindow().endWithoutQuestions();
        shell.close();
    };

    // The data path: laid down by a first start, then filled and indexed.
    {
        edk::startup::Composition composition(context);
        edk::startup::APP first(composition);
        first.pauseMs = 0;
        first.onShown = closeAtOnce;
        first.START();
        if (first.endedAtStep() != 0) {
            std::fprintf(stderr, "first start ended at step %d\n", first.endedAtStep());
            return 1;
        }
    }
    QElapsedTimer fill;
    fill.start();
    if (!fillCandidates(context, candidates) || !tables::REINDEX(context, nullptr, false)) {
        std::fprintf(stderr, "could not fill the candidate table\n");
        return 1;
    }
    tables::DATABASECLOSE(context);
    set(context, "UserDate", edk::startup::fileStamp(data + QStringLiteral("PRUEFUNG.DBF")));
    std::printf("data path: %d candidates written and indexed in %lld ms (PRUEFUNG.DBF %lld KB)\n",
                candidates, static_cast<long long>(fill.elapsed()),
                QFileInfo(data + QStringLiteral("PRUEFUNG.DBF")).size() / 1024);

    // In-process: the start-up sequence up to the shown main window.
    std::vector<double> inProcess;
    for (int r = 0; r < runs; ++r) {
        scripted->boxes.clear();
        QElapsedTimer t;
        double shownAt = -1;
        edk::startup::Composition composition(context);
        edk::startup::APP run(composition);
        run.onShown = [&](edk::shell::STANDARDSHELLWINDOW& shell) {
            shownAt = static_cast<double>(t.nsecsElapsed()) / 1e6;
            closeAtOnce(shell);
        };
        t.start();
        run.START();
        if (shownAt < 0 || !scripted->boxes.empty()) {
            std::fprintf(stderr, "start ended at step %d; boxes:\n%s\n", run.endedAtStep(),
                         scripted->log().join(QStringLiteral("\n")).toLocal8Bit().constData());
            return 1;
        }
        inProcess.push_back(shownAt);
    }

    // The whole program: launch of the process to its shown main window.
    std::vector<double> process;
    for (int r = 0; r < runs; ++r) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("EDK_CLOSE_WHEN_SHOWN"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(QStringLiteral(EDK_EXAMDESK), {});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            std::fprintf(stderr, "examdesk did not end normally\n");
            return 1;
        }
        process.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }

    // The start's index check on its own, and its floor.
    std::vector<double> check, floor;
    for (int r = 0; r < runs; ++r) {
        floor.push_back(rawRead(data + QStringLiteral("PRUEFUNG.DBF")));
        QElapsedTimer t;
        t.start();
        const bool ok = tables::INDEX_PRUEF(context, nullptr);
        check.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        tables::DATABASECLOSE(context);
        if (!ok || !scripted->boxes.empty()) {
            std::fprintf(stderr, "the index check found something: %s\n",
                         scripted->log().join(QStringLiteral("\n")).toLocal8Bit().constData());
            return 1;
        }
    }

    const double inProc = median(inProcess);
    const double proc = median(process);
    std::printf("start-up sequence to the shown main window (in process, without the pause of "
                "500 ms, median of %d): %.1f ms\n",
                runs, inProc);
    std::printf("launch of examdesk to the shown main window and its end (median of %d): %.1f ms\n",
                runs, proc);
    std::printf("target < 1000 ms%s\n", benchgoal::over(proc, 1000));
    const double indexCheck = median(check), raw = median(floor);
    std::printf("  parts: process start and end %.1f ms, pause 500 ms, index check %.1f ms, rest "
                "of the sequence %.1f ms\n",
                proc - inProc - 500, indexCheck, inProc - indexCheck);
    std::printf("  index check %.1f ms = %.1fx one read of the candidate table's file (%.1f ms)\n",
                indexCheck, indexCheck / raw, raw);
    return 0;
}
