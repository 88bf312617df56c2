// 500 certificates through VBA_WORD as the print run calls it, into one DOCX: the time of the
// whole document, of the first and the last 50 forms (the document must not slow down as it
// grows), and apart from it the conversion of the result to DOC by LibreOffice.
//
// Usage: bench_wordproc [forms=500] [convert=1]   (0: without the conversion by LibreOffice)
#include "bench/goal.h"
#include "bench/private_home.h"
#include "certdesk/VBA_Word.h"
#include "common/foundation/RunContext.h"
#include "platform/system/memory.h"
#include "platform/ui/scripted_ui.h"
#include "platform/wordproc/office.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    sys::heapOnHugePages();
    benchsupport::usePrivateHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int forms = argc > 1 ? std::atoi(argv[1]) : 500;
    const bool convert = argc > 2 ? std::atoi(argv[2]) != 0 : true;
    ui::ScopedUi scripted;
    edk::RunContext context;
    context.setUi(&scripted.get());
    const QString tpl =
        QStringLiteral(EDK_SOURCE_DIR "/resources/program/Formular/Zeugnis_nb.dotx");
    QTemporaryDir dir;
    // FEHLT1 and FEHLT2 stand for names the template is expected to lack, so the lookup of a
    // missing bookmark is measured too. The printed count subtracts these two: 25 names give 23
    // bookmarks per form.
    const QStringList marks = {"BERUF", "AZUBI",  "GEBDATUM", "FIRMA", "PT1",   "NOTET1", "XT1",
                               "PT2",   "NOTET2", "XT2",      "P1",    "NOTE1", "X1",     "P2",
                               "NOTE2", "X2",     "P3",       "NOTE3", "X3",    "P4",     "NOTE4",
                               "X4",    "ORT",    "FEHLT1",   "FEHLT2"};

    // Runs from before the document object is made until after the last save, so set-up and
    // protection count towards the total.
    QElapsedTimer total;
    total.start();
    edk::certdesk::VBA_WORD word(context, nullptr, true);
    word.DOKUMENTNEU();
    word.setFONTNAME(QStringLiteral("Arial"));
    word.setFONTSIZE(10);
    word.setSEITENRANDOBEN(1.0);
    word.setSEITENRANDUNTEN(1.0);
    word.setSEITENRANDLINKS(1.5);
    word.setSEITENRANDRECHTS(1.0);
    word.setDEFAULTTABSTOP(4.0);
    word.ABSATZ();
    std::vector<qint64> perForm;
    QElapsedTimer t;
    for (int i = 0; i < forms; ++i) {
        // Restarted for each form, so `perForm` holds single durations and not a running sum. The
        // save at the head of the round counts as part of the form.
        t.start();
        word.SAVEAS(dir.filePath(QStringLiteral("Zeugnis_nb.DOCX")));
        // The first form has no predecessor and no bookmark TAB yet. Later ones go back to the
        // mark set in the round before and type a form feed, character 12, ahead of the next
        // insertion.
        if (i > 0) {
            word.TEXTMARKEGEHE(QStringLiteral("TAB"));
            word.TYPETEXT(QString(QChar(12)));
        }
        if (!word.INSERTFILE(tpl)) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(word.lastError()));
            return 1;
        }
        // Must come right after the insertion: filling the bookmarks below moves the cursor away,
        // and the next round needs this place again.
        word.TEXTMARKESETZ(QStringLiteral("TAB"));
        for (const QString& m : marks)
            if (word.TEXTMARKEPRUEFEN(m)) {
                word.TEXTMARKEGEHE(m);
                // arg() binds to the literal alone, before the name is put in front. AZUBI in
                // round 7 becomes "AZUBI Wert 7", followed by a second line.
                word.TYPETEXT(m + QStringLiteral(" Wert %1\r\nZeile 2").arg(i));
            }
        perForm.push_back(t.nsecsElapsed());
    }
    word.ALLESMARKIEREN();
    word.setFONTNAME(QStringLiteral("Arial"));
    word.DOKUMENTSCHUETZEN(QStringLiteral("Bench-Kennwort-123456"));
    word.HOMEKEY();
    // A name other than that of the saves in the loop, so the size and the conversion below refer
    // to the finished, protected document.
    const QString out = dir.filePath(QStringLiteral("Zeugnis_nb_ende.DOCX"));
    if (!word.SAVEAS(out)) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(word.lastError()));
        return 1;
    }
    const double totalMs = total.nsecsElapsed() / 1e6;
    // Sums the half-open range [from, to) and turns nanoseconds into milliseconds.
    auto sum = [&](int from, int to) {
        qint64 s = 0;
        for (int i = from; i < to; ++i)
            s += perForm[static_cast<size_t>(i)];
        return s / 1e6;
    };
    // With fewer than 100 forms the two spans overlap: 80 forms compare 0 to 49 with 30 to 79.
    // With 50 or fewer they are the same span and the ratio is 1.
    const int n = std::min(50, forms);
    const double first = sum(0, n), last = sum(forms - n, forms);
    std::printf("forms: %d, bookmarks per form: %lld\n", forms,
                static_cast<long long>(marks.size() - 2));
    std::printf("whole document (set-up, forms, protection, save): %.0f ms (target < 5000 ms)%s\n",
                totalMs, benchgoal::over(totalMs, 5000));
    std::printf("first %d forms: %.1f ms, last %d forms: %.1f ms, ratio %.2f (target <= 1.5)%s\n",
                n, first, n, last, last / first, benchgoal::over(last / first, 1.5));
    std::printf("document size: %lld bytes\n", static_cast<long long>(QFileInfo(out).size()));
    // The conversion has no target and does not affect the exit code: a missing LibreOffice or a
    // failed conversion is only printed.
    if (!convert) {
        std::printf("DOC conversion: left out\n");
    } else if (!wordproc::officeProgram().isEmpty()) {
        QElapsedTimer c;
        c.start();
        QString produced, why;
        const bool ok =
            wordproc::convertWithOffice(out, QStringLiteral("doc:MS Word 97"),
                                        QStringLiteral("doc"), dir.path(), &produced, &why, 600000);
        std::printf("DOC conversion by LibreOffice (apart): %.0f ms %s\n", c.nsecsElapsed() / 1e6,
                    ok ? "" : qPrintable(why));
    } else {
        std::printf("DOC conversion: LibreOffice not installed\n");
    }
    return 0;
}
