// The CSV import preview on 5,000 rows of 20 columns: opening with the pre-check (the window
// filled and the check run), and one column sort (rows sorted, list refilled, check run again).
// Targets: opening under 1 s, a sort under 0.5 s. Each figure is the median of several runs.
//
// Usage: bench_csv_preview [rows=5000] [runs=5]
#include "bench/private_home.h"
#include "common/foundation/RunContext.h"
#include "examdesk/imports/Window_IMPORT.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"
#include "ui_Import_wnd.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <random>

using namespace edk::imports;

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    edk::RunContext context;
    ui::ScopedUi scripted;
    context.setUi(&scripted.get());

    QStringList spalten{"AVNR", "NAME", "STRASSE", "PLZ", "ORT", "GEBDATUM"};
    for (int c = spalten.size(); c < 20; ++c)
        spalten << QStringLiteral("FELD%1").arg(c);
    std::mt19937 rng(7);
    CsvZeilen vorlage;
    for (int i = 0; i < n; ++i) {
        CsvZeile z{QString::number(100000 + rng() % 900000),
                   QStringLiteral("Name %1").arg(rng()),
                   QStringLiteral("Weg %1").arg(i),
                   QStringLiteral("12345"),
                   QStringLiteral("Ort"),
                   QDate(2000, 1, 1).addDays(int(rng() % 3000))};
        for (int c = z.size(); c < 20; ++c)
            z << (c % 2 ? QVariant(double(rng() % 1000))
                        : QVariant(QStringLiteral("Wert %1").arg(rng() % 100)));
        vorlage.push_back(z);
    }

    std::vector<double> oeffnen, sortieren;
    for (int r = 0; r < runs; ++r) {
        CsvZeilen rows = vorlage;
        QElapsedTimer t;
        t.start();
        IMPORT_WND w(context, nullptr);
        w.SETUP(spalten, rows, QStringLiteral("1"), sys::CodePage::Oem850);
        const bool ok = w.PRUEFDATEN();
        oeffnen.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        emit w.form().LISTVIEW1->header()->sectionClicked(1);
        sortieren.push_back(t.nsecsElapsed() / 1e6);
        if (!ok || !w.form().PSHSELEKT->isEnabled())
            std::printf("unexpected findings\n");
    }
    std::sort(oeffnen.begin(), oeffnen.end());
    std::sort(sortieren.begin(), sortieren.end());
    std::printf("csv preview, %d rows x 20 columns, median of %d runs\n", n, runs);
    std::printf("  opening with pre-check: %8.1f ms (target < 1000 ms)\n",
                oeffnen[oeffnen.size() / 2]);
    std::printf("  column sort:            %8.1f ms (target < 500 ms)\n",
                sortieren[sortieren.size() / 2]);
    return 0;
}
