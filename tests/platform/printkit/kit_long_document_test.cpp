// A long document output at its end: every page renders exactly as the same page drawn alone,
// whatever it holds (fonts, colours, pens, brushes, texts of every kind, shapes, a bitmap,
// tables with cells and borders, a cell set after the next page began), and reading the pages
// one after the other keeps only a few of them whole.
#include "platform/printkit/kit.h"
#include "platform/printkit/render.h"
#include "support/temp_env.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace printkit;

namespace
{

constexpr int kPages = 40;
constexpr double kScale = 0.3; // pixels per tenth of a millimetre

// Draws page `p` on the current page of `doc` and returns its table.
int drawPage(DocKey doc, int p, const QString& logo)
{
    EXPECT_EQ(selectPaperformat(doc, p % 7 == 0 ? 11 : 9, 1), Ok);
    EXPECT_EQ(setMargins(doc, 200, 100 + p % 3, 100, 150), Ok);
    EXPECT_EQ(selectFont(doc, QStringLiteral("Arial"), 40 + p % 5, 48, p % 2), Ok);
    EXPECT_EQ(selectColorRGB(doc, 10 * p % 256, 40, 200), Ok);
    EXPECT_EQ(textAbsolute(doc, 100, 200, QStringLiteral("Prüfling %1 Größe").arg(p)), Ok);
    EXPECT_EQ(textFormatted(doc, 260, 1 + p % 3, QStringLiteral("Übersicht %1").arg(p * 7)), Ok);
    EXPECT_EQ(textArea(doc, 0, 320, 600, 380, 2,
                       QStringLiteral("Bereich mit langem Text Nummer %1").arg(p)),
              Ok);
    EXPECT_EQ(selectFontDirect(doc, 30, 12, 0, 0, 700, 1, p % 2, 0, 0, 0, 0, 0, 0,
                               QStringLiteral("Times New Roman")),
              Ok);
    EXPECT_EQ(textAbsolute(doc, -200000 - 400, 420, QStringLiteral("rechts %1").arg(-p)), Ok);
    EXPECT_EQ(selectPen(doc, std::uint32_t(p % 5), 3 + p % 4), Ok);
    EXPECT_EQ(line(doc, 0, 450, -200000, 450 + p), Ok);
    EXPECT_EQ(selectColor(doc, p % 13), Ok);
    EXPECT_EQ(selectPatternBrush(doc, std::uint32_t(p % 6)), Ok);
    EXPECT_EQ(rect(doc, 50, 500, 500, 700), Ok);
    EXPECT_EQ(selectColorBrush(doc), Ok);
    EXPECT_EQ(ellipse(doc, 600, 500, 900 + p, 700), Ok);
    EXPECT_EQ(circle(doc, 1200, 600, 80 + p), Ok);
    EXPECT_EQ(diBitmapBlt(doc, 1400, 500, 300, 150, logo), Ok);
    EXPECT_EQ(selectColor(doc, 7), Ok);
    EXPECT_EQ(selectFont(doc, QStringLiteral("Courier New"), 30, 48, 0), Ok);
    const int tab = table(doc, 0, 800, 4, 6);
    EXPECT_GT(tab, 0);
    EXPECT_EQ(setAllCellWidths(doc, tab, 350), Ok);
    EXPECT_EQ(setCellWidth(doc, tab, 1, 500 + p), Ok);
    EXPECT_EQ(setAllCellHeights(doc, tab, 60), Ok);
    EXPECT_EQ(setCellHeight(doc, tab, 6, 120), Ok);
    EXPECT_EQ(selectColor(doc, 11), Ok);
    EXPECT_EQ(selectColorBrush(doc), Ok);
    EXPECT_EQ(tableBorder(doc, tab, 1, 1, 4, 1, 5, 5, 2, 17), Ok);
    EXPECT_EQ(selectColor(doc, 7), Ok);
    EXPECT_EQ(tableBorder(doc, tab, 1, 1, 4, 6, 0, 2, 4, 15), Ok);
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 4; ++c) {
            const QString text = QStringLiteral("%1·%2·%3").arg(p).arg(r).arg(c);
            if (c == 4)
                EXPECT_EQ(setCellEx(doc, tab, c, r, 8, 4, 4 | 16 | 2, text + " umbrochen lang"),
                          Ok);
            else
                EXPECT_EQ(setCell(doc, tab, c, r, 5 * (c - 1), text, c), Ok);
        }
    return tab;
}

// The cell a list sets on a page's table after the next page began.
void lateCell(DocKey doc, int tab, int p)
{
    EXPECT_EQ(setCellEx(doc, tab, 2, 6, 0, 0, 1 | 32, QStringLiteral("Summe %1").arg(p * 3)), Ok);
}

void beginDocument(DocKey doc)
{
    EXPECT_EQ(footerMode(doc), Ok);
    EXPECT_EQ(textFormatted(doc, -200000 - 50, 2, QStringLiteral("Seite %s von %g")), Ok);
    EXPECT_EQ(pageMode(doc), Ok);
}

// The long document: every page drawn, then the late cell on the page before.
DocKey longDocument(const QString& logo)
{
    const DocKey doc = newDocument(QStringLiteral("Lang"));
    beginDocument(doc);
    int before = 0;
    for (int p = 1; p <= kPages; ++p) {
        EXPECT_EQ(newPage(doc), Ok);
        const int tab = drawPage(doc, p, logo);
        if (before)
            lateCell(doc, before, p - 1);
        before = tab;
    }
    lateCell(doc, before, kPages);
    return doc;
}

// Page `p` drawn alone in a document of its own.
DocKey singlePage(int p, const QString& logo)
{
    const DocKey doc = newDocument(QStringLiteral("Einzeln"));
    beginDocument(doc);
    EXPECT_EQ(newPage(doc), Ok);
    lateCell(doc, drawPage(doc, p, logo), p);
    return doc;
}

QImage render(DocKey doc, int index, int number)
{
    const QSizeF paper = pageSizeTenths(doc, index);
    QImage image(qCeil(paper.width() * kScale), qCeil(paper.height() * kScale),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    EXPECT_TRUE(renderPage(doc, index, painter, kScale, number, kPages));
    painter.end();
    return image;
}

QString makeLogo(const testsupport::TempDir& dir)
{
    QImage image(60, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = dir.file(QStringLiteral("logo.png"));
    image.save(path);
    return path;
}

TEST(KitLongDocument, EveryPageRendersAsTheSamePageDrawnAlone)
{
    testsupport::TempDir dir;
    const QString logo = makeLogo(dir);
    const DocKey doc = longDocument(logo);
    ASSERT_EQ(countPages(doc), kPages);
    for (const int p : {1, 2, 7, 23, kPages - 1, kPages}) {
        SCOPED_TRACE(p);
        const DocKey alone = singlePage(p, logo);
        EXPECT_EQ(pageSizeTenths(doc, p - 1), pageSizeTenths(alone, 0));
        const QImage expected = render(alone, 0, p);
        EXPECT_TRUE(render(doc, p - 1, p) == expected);
        freeDocument(alone);
    }
    // A page is not mistaken for its neighbour.
    EXPECT_FALSE(render(doc, 22, 23) == render(doc, 23, 23));
    freeDocument(doc);
}

TEST(KitLongDocument, ReadingPageAfterPageKeepsOnlyAFewWhole)
{
    testsupport::TempDir dir;
    const DocKey doc = longDocument(makeLogo(dir));
    // The current page is whole, and the page before it, whose table took a cell after the
    // last page began; the pages before them are not.
    EXPECT_EQ(openPages(doc), 2);
    for (const int p : {1, 2, 3, kPages / 2, kPages, 5, 4, 3}) {
        SCOPED_TRACE(p);
        render(doc, p - 1, p);
        EXPECT_LE(openPages(doc), 4);
    }
    // A table on an early page that takes a cell again is whole until the next page begins.
    const DocKey other = newDocument(QStringLiteral("Nachtrag"));
    beginDocument(other);
    ASSERT_EQ(newPage(other), Ok);
    const int first = drawPage(other, 1, makeLogo(dir));
    for (int p = 2; p <= 5; ++p) {
        ASSERT_EQ(newPage(other), Ok);
        drawPage(other, p, makeLogo(dir));
    }
    EXPECT_EQ(openPages(other), 1);
    lateCell(other, first, 1);
    EXPECT_EQ(openPages(other), 2);
    ASSERT_EQ(newPage(other), Ok);
    EXPECT_EQ(openPages(other), 1);
    freeDocument(other);
    freeDocument(doc);
}

} // namespace
