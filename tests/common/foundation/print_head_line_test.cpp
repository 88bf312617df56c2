// The head line of a list page beside its logo, printed into a PDF and read back with poppler:
// whatever the first font height, neither of its two texts reaches into the logo's rectangle
// (10 mm wide, 12.2 mm high, 7 mm below the top margin, flush with the right one).
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/ListLayout.h"
#include "common/foundation/print/PrintSettings.h"
#include "platform/ui/scripted_ui.h"
#include "print_sample.h"
#include "support/pdf_probe.h"
#include "support/run_context.h"

#include <gtest/gtest.h>

using namespace edk;

TEST(PrintHeadLine, ThePairKeepsClearOfTheLogoAtEveryFirstFontHeight)
{
    testsupport::TempDir dir;
    ui::ScopedUi ui;
    const QString logo = printtest::makeLogo(dir);
    for (const int sg1 : {40, 55, 61, 62, 70, 90}) {
        SCOPED_TRACE(sg1);
        const QString pdf = dir.file(QStringLiteral("kopf%1.pdf").arg(sg1));
        ui->dialogHandlers.push_back(printtest::answer({"toFile", pdf}));
        PrintSettings s;
        s.SG1 = sg1;
        auto doc = std::make_shared<AUSGABE>(testsupport::context(), QStringLiteral("Kopf"));
        ASSERT_TRUE(doc->DOC_DRUCKER_DIALOG(nullptr, 1022, nullptr));
        doc->DOC_SEITEN_MODUS();
        beginListPage(*doc, s);
        const int breite = s.usableWidth();
        PageHeadLogo(logo).draw(*doc, breite);
        doc->WAEHLE_SCHRIFT(s.SName, s.SG1, 48, 1);
        headLinePair(*doc, 0, breite, s.SG1, QStringLiteral("Ergebnisliste Teil 1"),
                     QStringLiteral("Sommer 2026"));
        ASSERT_TRUE(doc->DOC_VERARBEITEN());

        const pdfprobe::Layout l = pdfprobe::read(pdf);
        ASSERT_TRUE(l.ok) << l.error.toStdString();
        const pdfprobe::Box* rechts = l.line(1, QStringLiteral("Sommer 2026"));
        const pdfprobe::Box* links = l.line(1, QStringLiteral("Ergebnisliste"));
        ASSERT_TRUE(rechts && links) << l.pageText(1).toStdString();
        const QRectF logoRechteck(QPointF(s.margins.LSR + breite - 100, s.margins.OSR + 70),
                                  QSizeF(100, 122));
        for (const pdfprobe::Box* b : {rechts, links}) {
            const QRectF text(QPointF(b->xMin, b->yMin), QPointF(b->xMax, b->yMax));
            EXPECT_FALSE(text.intersects(logoRechteck))
                << b->text.toStdString() << " at " << b->xMin << "," << b->yMin << "-" << b->xMax
                << "," << b->yMax;
            EXPECT_LE(b->xMax, s.margins.LSR + breite + 1) << "inside the right margin";
        }
        EXPECT_LT(links->xMax, rechts->xMin) << "the two texts apart";
    }
}
