// The CSV import preview on 20,000 rows of 20 columns: opening with the pre-check (the window
// filled and the check run), one column sort (rows sorted, list refilled, check run again), and
// the selection of every row by the toggle button and back (each until the list shows it).
// Targets: opening under 1 s for 5,000 rows (scaled to the rows), a sort and each toggle under
// 0.5 s. Each figure is the median of several runs; a figure past its target is marked "over".
//
// Usage: bench_csv_preview [rows=20000] [runs=5]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Funktionen_Datei.h"
#include "examdesk/imports/Window_IMPORT.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"
#include "ui_Import_wnd.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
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
    const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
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

    std::vector<double> oeffnen, sortieren, alle, keine, liste;
    for (int r = 0; r < runs; ++r) {
        CsvZeilen rows = vorlage;
        QElapsedTimer t;
        t.start();
        IMPORT_WND w(context, nullptr);
        w.SETUP(spalten, rows, QStringLiteral("1"),
                {tables::DBSTRUC_PRUEFUNG(), sys::CodePage::Oem850});
        const bool ok = w.PRUEFDATEN();
        oeffnen.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        emit w.form().LISTVIEW1->header()->sectionClicked(1);
        sortieren.push_back(t.nsecsElapsed() / 1e6);
        if (!ok || !w.form().PSHSELEKT->isEnabled())
            std::printf("unexpected findings\n");
        // The toggle twice: every row selected and none (the sound list starts with every row
        // selected), each until the list shows it.
        for (int k = 0; k < 2; ++k) {
            t.restart();
            w.PSHSELEKT();
            QApplication::processEvents();
            const double ms = t.nsecsElapsed() / 1e6;
            const qsizetype gewaehlt = w.form().LISTVIEW1->selectionModel()->selection().size();
            const bool an = w.modell().selektText == ImportVorschau::kReset;
            (an ? alle : keine).push_back(ms);
            if ((gewaehlt == 0) == an)
                std::printf("unexpected selection\n");
        }
        // Every row selected in the list itself (Ctrl+A), then read by the window as after a
        // click.
        t.restart();
        QTreeWidget* lv = w.form().LISTVIEW1;
        lv->selectAll();
        QMouseEvent los(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(lv->viewport(), &los);
        QApplication::processEvents();
        liste.push_back(t.nsecsElapsed() / 1e6);
        if (w.modell().txt102 != QString::number(n))
            std::printf("unexpected selection after Ctrl+A: %s rows\n",
                        qPrintable(w.modell().txt102));
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf("csv preview, %d rows x 20 columns, median of %d runs\n", n, runs);
    const double zielOeffnen = 1000.0 * std::max(1, n) / 5000;
    const auto zeile = [](const char* was, double ms, double ziel) {
        std::printf("  %-24s %8.1f ms (target < %.0f ms)%s\n", was, ms, ziel,
                    benchgoal::over(ms, ziel));
    };
    zeile("opening with pre-check:", median(oeffnen), zielOeffnen);
    zeile("column sort:", median(sortieren), 500);
    zeile("select all:", median(alle), 500);
    zeile("select none:", median(keine), 500);
    zeile("select all in the list:", median(liste), 500);
    return 0;
}
