// The print table: its own one-box error rule, row and column settings, cell alignment and the
// frame, read back from PDF.
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/DOC_TABELLE.h"
#include "platform/printkit/kit.h"
#include "platform/ui/scripted_ui.h"
#include "support/pdf_probe.h"
#include "support/run_context.h"

#include <gtest/gtest.h>

using namespace edk;

namespace
{

// Table positions count from the page margins, while positions read back from the PDF count from
// the paper's edge. Adding these two converts one into the other.
constexpr int kLeft = 200, kTop = 100;

struct Page {
    std::shared_ptr<AUSGABE> doc =
        std::make_shared<AUSGABE>(testsupport::context(), QStringLiteral("Tabelle"));
    Page()
    {
        // The order matters: page mode first, then a page, then its format and margins, and only
        // then the font. A table made without a page gets no key, as TableWithoutKeyIsBadAndSilent
        // shows.
        doc->DOC_SEITEN_MODUS();
        doc->SEITE_NEUE_SEITE();
        doc->SEITE_WAEHLE_PAPIERFORMAT(9, 1);
        doc->SEITE_SETZE_RAENDER(kLeft, kTop, 100, 150);
        doc->WAEHLE_SCHRIFT(QStringLiteral("Arial"), 35, 48, 0);
    }
    QString pdf(const testsupport::TempDir& dir) const
    {
        const QString file = dir.file(QStringLiteral("tabelle.pdf"));
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failed print the path is still returned.
        EXPECT_EQ(printkit::printToFile(doc->DOCUMENT_HANDLE(), file, QString(), 1, nullptr), 0);
        return file;
    }
};

TEST(PrintTable, CellOutsideTheTableShowsOneBoxThenTheTableIsBad)
{
    // Columns and rows count from 1. For a table of 3 columns and 2 rows these are the nearest
    // cells outside on each side: column 0, column 4, row 0 and row 3.
    const std::pair<int, int> outside[] = {{0, 1}, {4, 1}, {1, 0}, {1, 3}};
    for (const auto& [col, row] : outside) {
        SCOPED_TRACE(col * 10 + row);
        testsupport::TempDir dir;
        ui::ScopedUi ui;
        Page page;
        DOC_TABELLE table(*page.doc, 0, 0, 3, 2);
        EXPECT_EQ(table.TAB_SETZE_ZELLE(1, 1, 5, QStringLiteral("Vorher"), 1), 0);
        // The failing call returns the error number, 9, and the box shows the same number padded
        // to ten digits.
        EXPECT_EQ(table.TAB_SETZE_ZELLE(col, row, 5, QStringLiteral("Falsch"), 1), 9);
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].text, QStringLiteral("Unbekannter Fehler Fehler:Nr.:0000000009"));
        EXPECT_TRUE(table.IS_BAD());
        // No further cell of that table is set, without a second box.
        EXPECT_EQ(table.TAB_SETZE_ZELLE(2, 2, 5, QStringLiteral("Danach"), 1), 0);
        EXPECT_EQ(ui->boxes.size(), 1u);
        // The document is not stopped by the table's error.
        EXPECT_FALSE(page.doc->kitError());
        EXPECT_EQ(page.doc->TXT_ABSOLUT(0, 500, QStringLiteral("Dokument")), 0);
        const auto layout = pdfprobe::read(page.pdf(dir));
        EXPECT_TRUE(layout.word(1, QStringLiteral("Vorher")));
        EXPECT_TRUE(layout.word(1, QStringLiteral("Dokument")));
        EXPECT_FALSE(layout.word(1, QStringLiteral("Danach")));
    }
}

TEST(PrintTable, TableWithoutKeyIsBadAndSilent)
{
    ui::ScopedUi ui;
    AUSGABE doc(testsupport::context(), QStringLiteral("ohne Seite"));
    doc.DOC_SEITEN_MODUS(); // no page: the kit cannot make the table
    DOC_TABELLE table(doc, 0, 0, 2, 2);
    EXPECT_EQ(table.tableKey(), 0);
    EXPECT_TRUE(table.IS_BAD());
    EXPECT_EQ(table.TAB_SETZE_ZELLE(1, 1, 0, QStringLiteral("x"), 1), 0);
    EXPECT_EQ(table.TAB_ZEILENHOEHE(50), 0);
    EXPECT_TRUE(ui->boxes.empty());
}

TEST(PrintTable, RowHeightsColumnWidthsAndEdges)
{
    Page page;
    DOC_TABELLE table(*page.doc, 100, 400, 4, 3);
    EXPECT_EQ(table.TAB_ZEILENHOEHE(60), 0);
    EXPECT_EQ(table.TAB_SPALTENBREITE(250), 0);
    // Three rows of 60 below the start at 400 give 580; four columns of 250 from 100 give a right
    // edge of 1100.
    EXPECT_EQ(table.TAB_UNTERER_RAND(), 400 + 3 * 60);
    EXPECT_EQ(table.TAB_RECHTER_RAND(), 100 + 4 * 250);
    EXPECT_EQ(table.TAB_SETZE_ZEILENHOEHE(2, 100), 0);
    EXPECT_EQ(table.TAB_SETZE_SPALTENBREITE(4, 500), 0);
    // The single settings replace the common value for one row or column: 400 + 60 + 100 + 60 =
    // 620 below, and 100 + 750 + 500 = 1350 at the right.
    EXPECT_EQ(table.TAB_UNTERER_RAND(), 400 + 60 + 100 + 60);
    EXPECT_EQ(table.TAB_RECHTER_RAND(), 100 + 3 * 250 + 500);
    // Forwarded tools reach the document.
    EXPECT_EQ(&table.DOKUMENT(), page.doc.get());
    EXPECT_EQ(table.TXT_BREITE(QStringLiteral("abc")), page.doc->TXT_BREITE(QStringLiteral("abc")));
}

TEST(PrintTable, CellAlignmentAndInsets)
{
    testsupport::TempDir dir;
    Page page;
    DOC_TABELLE table(*page.doc, 0, 0, 1, 4);
    table.TAB_SPALTENBREITE(1000);
    table.TAB_ZEILENHOEHE(80);
    table.TAB_SETZE_ZELLE(1, 1, 20, QStringLiteral("Links"), 1);
    table.TAB_SETZE_ZELLE(1, 2, 20, QStringLiteral("Rechts"), 2);
    // An inset of 5 must not move centred text. If it were added as a shift, the centre would lie
    // at 705 instead of 700, outside the tolerance of 3.
    table.TAB_SETZE_ZELLE(1, 3, 5, QStringLiteral("MitteFuenf"), 3);
    table.TAB_SETZE_ZELLE(1, 4, 0, QStringLiteral("MitteNull"), 3);
    const auto layout = pdfprobe::read(page.pdf(dir));
    const auto* left = layout.word(1, QStringLiteral("Links"));
    const auto* right = layout.word(1, QStringLiteral("Rechts"));
    const auto* mid5 = layout.word(1, QStringLiteral("MitteFuenf"));
    const auto* mid0 = layout.word(1, QStringLiteral("MitteNull"));
    // word() yields a null pointer for a text that isn't on the page, so the test has to stop here
    // before the positions are read.
    ASSERT_TRUE(left && right && mid5 && mid0);
    EXPECT_NEAR(left->xMin, kLeft + 20, 4);
    EXPECT_NEAR(left->yMin, kTop, 6);
    // For right alignment the inset counts from the cell's right edge: 200 + 1000 - 20 = 1180.
    EXPECT_NEAR(right->xMax, kLeft + 1000 - 20, 4);
    EXPECT_NEAR(right->yMin, kTop + 80, 6);
    // Alignment 3 centres exactly as with inset 0.
    EXPECT_NEAR((mid5->xMin + mid5->xMax) / 2, kLeft + 500, 3);
    EXPECT_NEAR((mid0->xMin + mid0->xMax) / 2, kLeft + 500, 3);
}

TEST(PrintTable, OneCellFrameDrawsTopAndRightOnly)
{
    testsupport::TempDir dir;
    Page page;
    DOC_TABELLE table(*page.doc, 500, 500, 1, 1);
    table.TAB_SETZE_SPALTENBREITE(1, 600);
    table.TAB_SETZE_ZEILENHOEHE(1, 300);
    EXPECT_EQ(table.TAB_RAHMEN(1, 1, 1, 1, 0, 0, 5, 9), 0);
    const QImage image = pdfprobe::raster(page.pdf(dir), 1);
    ASSERT_FALSE(image.isNull());
    // The cell's corners on the paper, also used as pixel indices of the raster: x from 700 to
    // 1300, y from 600 to 900.
    const int x0 = kLeft + 500, y0 = kTop + 500, x1 = x0 + 600, y1 = y0 + 300;
    // The probes sit at the middle of each side, 150 or more from the corners, so a neighbouring
    // line can't darken them. Below 80 counts as a drawn line, above 230 as blank paper.
    EXPECT_LT(pdfprobe::darkest(image, x0 + 300, y0), 80);  // top
    EXPECT_LT(pdfprobe::darkest(image, x1, y0 + 150), 80);  // right
    EXPECT_GT(pdfprobe::darkest(image, x0, y0 + 150), 230); // no left
    EXPECT_GT(pdfprobe::darkest(image, x0 + 300, y1), 230); // no bottom
    // Half a millimetre wide: dark 2 tenths from the line's centre, white 5 tenths away.
    EXPECT_LT(qGray(image.pixel(x0 + 300, y0 + 1)), 120);
    EXPECT_GT(qGray(image.pixel(x0 + 300, y0 + 5)), 230);
}

} // namespace
