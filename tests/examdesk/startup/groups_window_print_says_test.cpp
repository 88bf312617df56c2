// The task table's print tells what became of its rounded percentages: taken over into the
// capture page only when the page took them, else the paper says they were not.
#include "common/foundation/print_sample.h"
#include "examdesk/startup/tasktables_window_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScopeGuard>

namespace
{

// Passing "-" makes pdftotext write to its output stream, which runProgram collects in out.
// simplified() turns each run of whitespace into one space, so a sentence that the page breaks
// over two lines still matches contains(). A failed run is recorded by EXPECT_EQ, but the text is
// returned all the same.
QString pdfText(const QString& pdf)
{
    QString out;
    EXPECT_EQ(
        testsupport::runProgram(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &out), 0)
        << out.toStdString();
    return out.simplified();
}

} // namespace

TEST_F(TasktablesWindow, ThePrintSaysWhetherTheValuesWereTakenOver)
{
    const struct {
        const char* what;
        int zeilenGetippt; // of 2
        bool seiteNimmt;
        bool uebernommen;
    } cases[] = {
        {"complete, the page takes them", 2, true, true},
        {"a row without points: nothing to hand over", 1, true, false},
        {"complete, the page refuses them", 2, false, false},
    };
    const bool schliessen = testsupport::merkwerte().CHK6_MERKER;
    // The guard puts both settings back even when an ASSERT leaves the test in the middle of a
    // case.
    const auto zurueck = qScopeGuard([&] {
        testsupport::merkwerte().CHK6_MERKER = schliessen;
        erf.seite->annehmen = true;
    });
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::merkwerte().CHK6_MERKER = false;
        erf.seite->updates.clear();
        erf.seite->annehmen = c.seiteNimmt;
        oeffne("SLE4", 2);
        // The third field completes a row, and the next round types into the following one. With
        // zeilenGetippt 1 the second row therefore stays without points.
        for (int r = 0; r < c.zeilenGetippt; ++r) {
            tippe(w->sle(1), "55");
            tippe(w->sle(2), "66");
            tippe(w->sle(3), "77");
        }
        ASSERT_TRUE(w->changed());
        const QString pdf = root.file(QStringLiteral("tabelle%1.pdf").arg(++n));
        ui->boxes.clear();
        ui->replies = {ui::Reply::No}; // the unsaved-changes question: drop them, then print
        ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
        w->button("PSHDRUCK")->click();
        pump();
        ASSERT_TRUE(QFileInfo(pdf).isFile()) << ui->log().join('\n').toStdString();
        // The refusing page is still asked once: two typed rows give one update there too. What
        // the paper says must therefore follow the page's answer, not the mere call.
        EXPECT_EQ(erf.seite->updates.size(), c.zeilenGetippt == 2 ? 1u : 0u);
        const QString text = pdfText(pdf);
        EXPECT_EQ(text.contains("die kfm.gerundeten Werte P1% P2% P3% werden in die Anforderung "
                                "übernommen"),
                  c.uebernommen)
            << text.toStdString();
        EXPECT_EQ(text.contains("die kfm.gerundeten Werte P1% P2% P3% wurden nicht in die "
                                "Anforderung übernommen"),
                  !c.uebernommen)
            << text.toStdString();
    }
}
