// Builds a 300-page list the way the lists build theirs (footer "Seite %s von %g", logo, title,
// rules, a table of 30 rows per page with umlaut names) and writes it to PDF; prints the time of
// the build and of the output. Target: the PDF of 300 pages in under 3 seconds.
//
//   bench_printkit [pages] [output.pdf]
#include "bench/goal.h"
#include "bench/private_home.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"
#include "common/foundation/print/PrintSettings.h"
#include "platform/printkit/kit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

// Builds the whole document in memory first and then hands its handle to printToFile, so that the
// two phases can be timed apart. The exit code reflects the output's result alone; a missed target
// is only printed.
int main(int argc, char** argv)
{
    benchsupport::startBenchmark();
    QApplication app(argc, argv);
    edk::RunContext context;
    // Text that is not a number reads as 0 and is raised to one page.
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 300;
    QTemporaryDir tmp;
    // The default file goes with the temporary folder at the end; name a path to keep the PDF.
    const QString pdf = argc > 2 ? QString::fromLocal8Bit(argv[2]) : tmp.filePath("bench.pdf");
    const QString logo = tmp.filePath("logo.png");
    // Drawn and saved before the clock starts, since the pages take the logo by file name. Its 2:1
    // shape matches the 300 by 150 box below.
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(QColor(30, 60, 120));
    image.save(logo);

    edk::PrintSettings s;
    QElapsedTimer total;
    total.start();
    edk::AUSGABE doc(context, QStringLiteral("Prüflinge"));
    // The footer is set once, before any page. Its text carries placeholders because the number of
    // pages is not settled until the loop ends; DOC_SEITEN_MODUS then switches back to page
    // content.
    doc.DOC_FUSSZEILEN_MODUS();
    doc.WAEHLE_SCHRIFT(s.SName, s.SG3, 48, 0);
    doc.TXT_GERICHTET(-200000 - s.SG3, 2, QStringLiteral("Seite %s von %g"));
    doc.DOC_SEITEN_MODUS();
    const int rows = 30;
    for (int p = 1; p <= pages; ++p) {
        edk::beginListPage(doc, s);
        doc.DI_BITMAP_BLT(-200000 - 300, 0, 300, 150, logo);
        doc.WAEHLE_SCHRIFT(s.SName, s.SG1, 48, 1);
        doc.TXT_GERICHTET(0, 1, QStringLiteral("Ergebnisliste Gesellenprüfung Teil 2"));
        doc.GDI_LINE(0, 200, -200000, 200);
        // Back from the title's font to the small one, which the cells below use.
        doc.WAEHLE_SCHRIFT(s.SName, s.SG3, 48, 0);
        // One row more than the data, for the heads in row 1.
        edk::DOC_TABELLE table(doc, 0, 250, 5, rows + 1);
        table.TAB_SETZE_SPALTENBREITE(1, 600);
        for (int c = 2; c <= 5; ++c)
            table.TAB_SETZE_SPALTENBREITE(c, 250);
        table.TAB_ZEILENHOEHE(70);
        // The order matters: the brush is chosen while colour 11 is current, and colour 7 is set
        // only afterwards for the frame.
        table.WAEHLE_FARBE(11);
        table.WAEHLE_FARB_PINSEL();
        table.WAEHLE_FARBE(7);
        table.TAB_RAHMEN(1, 1, 5, 1, 5, 5, 2, 17);
        const char* heads[] = {"Name", "Teil 1", "Teil 2", "Gesamt", "Note"};
        for (int c = 0; c < 5; ++c)
            table.TAB_SETZE_ZELLE(c + 1, 1, c == 0 ? 5 : 0, QString::fromUtf8(heads[c]),
                                  c == 0 ? 1 : 3);
        for (int r = 2; r <= rows + 1; ++r) {
            // Numbers run on across pages: page 1 has 32 to 61, page 2 starts at 62. For n = 32
            // the cells read 72, 67, "82,2" and 3.
            const int n = p * rows + r;
            table.TAB_SETZE_ZELLE(1, r, 5, QStringLiteral("Müller-Weiß, Jürgen %1").arg(n), 1);
            table.TAB_SETZE_ZELLE(2, r, 0, QString::number(40 + n % 60), 3);
            table.TAB_SETZE_ZELLE(3, r, 0, QString::number(35 + n % 65), 3);
            table.TAB_SETZE_ZELLE(4, r, 0, QStringLiteral("%1,%2").arg(50 + n % 50).arg(n % 10), 3);
            table.TAB_SETZE_ZELLE(5, r, 0, QString::number(1 + n % 6), 3);
        }
        table.TAB_RAHMEN(1, 1, 5, rows + 1, 0, 0, 5, 15);
        // Placed from the table's own lower edge, so it follows a change of row count or height.
        doc.GDI_LINE(0, table.TAB_UNTERER_RAND() + 50, -200000, table.TAB_UNTERER_RAND() + 50);
    }
    const qint64 buildMs = total.elapsed();
    QElapsedTimer out;
    out.start();
    const int result = printkit::printToFile(doc.DOCUMENT_HANDLE(), pdf, QString(), 1, nullptr);
    const qint64 outMs = out.elapsed();
    // Spans build and output together; this sum is what the target judges.
    const qint64 allMs = total.elapsed();
    std::printf("pages %d, result %d, file %lld bytes\n", doc.DOC_ANZAHL_SEITEN(), result,
                static_cast<long long>(QFileInfo(pdf).size()));
    std::printf("build %lld ms, PDF output %lld ms, total %lld ms (target < 3000 ms)%s\n",
                static_cast<long long>(buildMs), static_cast<long long>(outMs),
                static_cast<long long>(allMs), benchgoal::over(double(allMs), 3000));
    return result == 0 ? 0 : 1;
}
