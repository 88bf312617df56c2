// The kit's pages written to PDF and read back with poppler: texts, page count, positions in
// tenths of a millimetre, lines and the bitmap as pixels, and failing file outputs.
#include "platform/printkit/kit.h"
#include "platform/printkit/render.h"
#include "support/pdf_probe.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <array>
#include <gtest/gtest.h>
#include <map>

using namespace printkit;

namespace
{

constexpr int kLeft = 200, kTop = 100, kRight = 100, kBottom = 150;
constexpr double kTol = 6; // tenths of a millimetre

// A document of three A4 pages: header with a rule, footer "Seite %s von %g" at the bottom
// line, a table with cells and a frame, an umlaut text, a cut-off text area and a bitmap.
struct Sample {
    DocKey doc = newDocument(QStringLiteral("Prüflinge"));
    QString bitmap;

    // `footer` is the footer's text; `streamTo`, when given, is the file the pages stream to.
    explicit Sample(const testsupport::TempDir& dir,
                    const QString& footer = QStringLiteral("Seite %s von %g"),
                    const QString& streamTo = QString())
    {
        QImage image(100, 50, QImage::Format_RGB32);
        image.fill(Qt::black);
        bitmap = dir.file(QStringLiteral("logo.png"));
        image.save(bitmap);

        EXPECT_EQ(footerMode(doc), Ok);
        EXPECT_EQ(selectFont(doc, QStringLiteral("Arial"), 35, 48, 0), Ok);
        EXPECT_EQ(textFormatted(doc, -200000 - 50, 2, footer), Ok);
        EXPECT_EQ(headerMode(doc), Ok);
        EXPECT_EQ(selectFont(doc, QStringLiteral("Arial"), 40, 48, 1), Ok);
        EXPECT_EQ(textAbsolute(doc, 0, 0, QStringLiteral("Kopfzeile Prüfungsliste")), Ok);
        EXPECT_EQ(line(doc, 0, 80, -200000, 80), Ok);
        EXPECT_EQ(pageMode(doc), Ok);
        if (!streamTo.isEmpty()) {
            EXPECT_EQ(streamToFile(doc, streamTo), Ok);
        }
        for (int p = 1; p <= 3; ++p) {
            EXPECT_EQ(newPage(doc), Ok);
            EXPECT_EQ(selectPaperformat(doc, 9, 1), Ok);
            EXPECT_EQ(setMargins(doc, kLeft, kTop, kRight, kBottom), Ok);
            EXPECT_EQ(selectFont(doc, QStringLiteral("Times New Roman"), 35, 48, 0), Ok);
            EXPECT_EQ(textAbsolute(doc, 100, 200, QStringLiteral("Größe Übung Maß")), Ok);
            EXPECT_EQ(textArea(doc, 0, 300, 400, 360, 1,
                               QStringLiteral("Abgeschnittenerlangertextmitsehrvielenbuchstaben")),
                      Ok);
            EXPECT_EQ(textArea(doc, 0, 300, 1000, 360, 3, QStringLiteral("Mittig")), Ok);
            EXPECT_EQ(textArea(doc, 0, 400, 150, 460, 1,
                               QStringLiteral("Zuschmalfürdenlangentextauchinkleinerschrift")),
                      Ok);
            const int tab = table(doc, 0, 500, 3, 2);
            EXPECT_GT(tab, 0);
            EXPECT_EQ(setCellWidth(doc, tab, 1, 600), Ok);
            EXPECT_EQ(setCellWidth(doc, tab, 2, 400), Ok);
            EXPECT_EQ(setCellWidth(doc, tab, 3, 400), Ok);
            for (int r = 1; r <= 2; ++r)
                EXPECT_EQ(setCellHeight(doc, tab, r, 80), Ok);
            EXPECT_EQ(selectColor(doc, 11), Ok);
            EXPECT_EQ(selectColorBrush(doc), Ok);
            EXPECT_EQ(selectColor(doc, 7), Ok);
            EXPECT_EQ(tableBorder(doc, tab, 1, 1, 3, 1, 5, 5, 2, 17), Ok);
            EXPECT_EQ(tableBorder(doc, tab, 1, 1, 3, 2, 0, 0, 5, 15), Ok);
            EXPECT_EQ(setCell(doc, tab, 1, 1, 5, QStringLiteral("Name"), 1), Ok);
            EXPECT_EQ(setCell(doc, tab, 2, 1, 0, QStringLiteral("Punkte"), 3), Ok);
            EXPECT_EQ(setCell(doc, tab, 3, 1, 5, QStringLiteral("Note"), 2), Ok);
            EXPECT_EQ(setCell(doc, tab, 1, 2, 5, QStringLiteral("Müller"), 1), Ok);
            EXPECT_EQ(setCell(doc, tab, 2, 2, 0, QString::number(p * 10), 3), Ok);
            // The cell shows the page count when the footer does.
            const bool count = footer.contains(QLatin1String("%g"));
            EXPECT_EQ(setCell(doc, tab, 3, 2, 5, QStringLiteral("%s/%g").left(count ? 5 : 2), 2),
                      Ok);
            EXPECT_EQ(getTableBottom(doc, tab), 660);
            EXPECT_EQ(getTableRight(doc, tab), 1400);
            EXPECT_EQ(diBitmapBlt(doc, 0, 800, 500, 250, bitmap), Ok);
            firstTable = firstTable ? firstTable : tab;
        }
    }
    int firstTable = 0;
    ~Sample() { freeDocument(doc); }
};

TEST(KitPdf, SampleDocumentReadsBackWithTextsAndPositions)
{
    testsupport::TempDir dir;
    Sample sample(dir);
    const QString pdf = dir.file(QStringLiteral("sample.pdf"));
    ASSERT_EQ(printToFile(sample.doc, pdf, QString(), 1, nullptr), Ok);

    const pdfprobe::Layout layout = pdfprobe::read(pdf);
    ASSERT_TRUE(layout.ok) << layout.error.toStdString();
    ASSERT_EQ(layout.pageCount(), 3);
    // Arial and Times New Roman are set in their metric-compatible Liberation fonts.
    QString fonts;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("pdffonts"), {pdf}, &fonts), 0);
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans-Bold"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans "))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSerif"))) << fonts.toStdString();
    EXPECT_NEAR(layout.pages[0].width(), 2100, 2);
    EXPECT_NEAR(layout.pages[0].height(), 2970, 2);

    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        // Header text with its upper left corner at the margins.
        const auto* head = layout.line(p, QStringLiteral("Kopfzeile Prüfungsliste"));
        ASSERT_TRUE(head) << layout.pageText(p).toStdString();
        EXPECT_NEAR(head->xMin, kLeft, kTol);
        EXPECT_NEAR(head->yMin, kTop, kTol);
        // Footer right-aligned at the right margin, 5 mm above the bottom margin edge.
        const QString footer = QStringLiteral("Seite %1 von 3").arg(p);
        const auto* foot = layout.line(p, footer);
        ASSERT_TRUE(foot) << layout.pageText(p).toStdString();
        EXPECT_EQ(foot->text, footer);
        EXPECT_NEAR(foot->xMax, 2100 - kRight, kTol);
        EXPECT_NEAR(foot->yMin, 2970 - kBottom - 50, kTol);
        // Umlauts survive, placed absolutely from the margins.
        const auto* umlaut = layout.line(p, QStringLiteral("Größe Übung Maß"));
        ASSERT_TRUE(umlaut) << layout.pageText(p).toStdString();
        EXPECT_NEAR(umlaut->xMin, kLeft + 100, kTol);
        EXPECT_NEAR(umlaut->yMin, kTop + 200, kTol);
        // Text area: a text wider than its rectangle is set smaller inside it, whole, on the
        // baseline of its own size; centred text.
        const auto* fitted =
            layout.word(p, QStringLiteral("Abgeschnittenerlangertextmitsehrvielenbuchstaben"));
        ASSERT_TRUE(fitted) << layout.pageText(p).toStdString();
        EXPECT_GE(fitted->xMin, kLeft - 1);
        EXPECT_LE(fitted->xMax, kLeft + 400 + 1);
        EXPECT_LT(fitted->yMax - fitted->yMin, umlaut->yMax - umlaut->yMin);
        // Too long even in the smallest type: cut inside the rectangle, with a mark.
        bool marked = false;
        for (const auto& w : layout.words)
            if (w.page == p && w.text.startsWith(QStringLiteral("Zuschmal"))) {
                marked = w.text.endsWith(QChar(0x2026));
                EXPECT_LE(w.xMax, kLeft + 150 + 1);
            }
        EXPECT_TRUE(marked) << layout.pageText(p).toStdString();
        const auto* centred = layout.word(p, QStringLiteral("Mittig"));
        ASSERT_TRUE(centred);
        EXPECT_NEAR((centred->xMin + centred->xMax) / 2, kLeft + 500, kTol);
        // Cells: left plus inset, centred, right less inset; placeholders in cells.
        const auto* name = layout.word(p, QStringLiteral("Müller"));
        ASSERT_TRUE(name);
        EXPECT_NEAR(name->xMin, kLeft + 5, kTol);
        EXPECT_NEAR(name->yMin, kTop + 580, kTol);
        const auto* points = layout.word(p, QString::number(p * 10));
        ASSERT_TRUE(points);
        EXPECT_NEAR((points->xMin + points->xMax) / 2, kLeft + 800, kTol);
        const auto* grade = layout.word(p, QStringLiteral("%1/3").arg(p));
        ASSERT_TRUE(grade) << layout.pageText(p).toStdString();
        EXPECT_NEAR(grade->xMax, kLeft + 1400 - 5, kTol);
    }
}

TEST(KitPdf, LinesFramesAndBitmapLandWhereDrawn)
{
    testsupport::TempDir dir;
    Sample sample(dir);
    const QString pdf = dir.file(QStringLiteral("sample.pdf"));
    ASSERT_EQ(printToFile(sample.doc, pdf, QStringLiteral("2"), 1, nullptr), Ok);
    const QImage page = pdfprobe::raster(pdf, 1);
    ASSERT_FALSE(page.isNull());
    ASSERT_NEAR(page.width(), 2100, 2);

    struct Probe {
        const char* what;
        int x, y;
        bool dark;
    };
    const Probe probes[] = {
        // Header rule from the left to the right margin, 8 mm below the top margin.
        {"rule start", kLeft + 5, kTop + 80, true},
        {"rule end", 2100 - kRight - 5, kTop + 80, true},
        {"before rule", kLeft - 30, kTop + 80, false},
        {"after rule", 2100 - kRight + 30, kTop + 80, false},
        // Table frame: 0.5 mm outer lines around 1400 x 160 at (0, 500) from the margins.
        {"frame top", kLeft + 300, kTop + 500, true},
        {"frame bottom", kLeft + 300, kTop + 660, true},
        {"frame right", kLeft + 1400, kTop + 620, true},
        {"inner column line", kLeft + 600, kTop + 620, true},
        {"cell interior", kLeft + 300, kTop + 645, false},
        // Bitmap stretched to 50 x 25 mm at (0, 800).
        {"bitmap inside", kLeft + 250, kTop + 925, true},
        {"bitmap right", kLeft + 530, kTop + 925, false},
        {"bitmap below", kLeft + 250, kTop + 1080, false},
    };
    for (const Probe& pr : probes) {
        SCOPED_TRACE(pr.what);
        const int grey = pdfprobe::darkest(page, pr.x, pr.y);
        if (pr.dark)
            EXPECT_LT(grey, 100);
        else
            EXPECT_GT(grey, 230);
    }
    // The shaded heading row is light grey, not white and not black.
    const int shade = qGray(page.pixel(kLeft + 300, kTop + 540));
    EXPECT_GT(shade, 150);
    EXPECT_LT(shade, 230);
}

TEST(KitPdf, PageListsAndCopiesSelectPages)
{
    testsupport::TempDir dir;
    Sample sample(dir);
    struct Case {
        QString pages;
        int copies;
        std::vector<int> expected; // page numbers in the footer, in order
    };
    const Case cases[] = {
        {QString(), 1, {1, 2, 3}},
        {QStringLiteral("3;1"), 1, {3, 1}},
        {QStringLiteral("2-3"), 2, {2, 3, 2, 3}},
        {QStringLiteral("2-9"), 1, {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pages.toStdString());
        const QString pdf = dir.file(QStringLiteral("pages.pdf"));
        ASSERT_EQ(printToFile(sample.doc, pdf, c.pages, c.copies, nullptr), Ok);
        const auto layout = pdfprobe::read(pdf);
        ASSERT_EQ(layout.pageCount(), int(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(
                layout.line(int(i) + 1, QStringLiteral("Seite %1 von 3").arg(c.expected[i])));
    }
}

TEST(KitPdf, FailedFileOutputAnswersErrorAndLeavesNoFile)
{
    testsupport::TempDir dir;
    Sample sample(dir);
    const QString existing = dir.file(QStringLiteral("old.pdf"));
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    const DocKey empty = newDocument(QStringLiteral("leer"));
    struct Case {
        const char* what;
        DocKey doc;
        QString file;
        QString pages;
        std::int32_t result;
    };
    const Case cases[] = {
        {"folder missing", sample.doc, dir.file(QStringLiteral("nix/out.pdf")), {}, UnknownError},
        {"path is a folder", sample.doc, dir.path(), {}, UnknownError},
        {"empty name", sample.doc, QString(), {}, UnknownError},
        {"no page selected", sample.doc, dir.file(QStringLiteral("a.pdf")), QStringLiteral("7"),
         NoPage},
        {"bad page list", sample.doc, dir.file(QStringLiteral("b.pdf")), QStringLiteral("x"),
         UnknownError},
        {"document without pages", empty, dir.file(QStringLiteral("c.pdf")), {}, NoPage},
        {"unknown document", 987654, dir.file(QStringLiteral("d.pdf")), {}, InvalidHandle},
        {"page list on existing file", sample.doc, existing, QStringLiteral("0"), UnknownError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(printToFile(c.doc, c.file, c.pages, 1, nullptr), c.result);
        if (!c.file.isEmpty() && c.file != existing && c.file != dir.path()) {
            EXPECT_FALSE(QFile::exists(c.file));
        }
    }
    // A failed output leaves an existing file as it was.
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    freeDocument(empty);
}

// Pages streamed to the file while the document is drawn give the same file as the document
// output whole; a page that shows the page count waits for the end, with every page after it.
TEST(KitPdf, StreamedPagesWriteTheSameFileAsTheWholeDocument)
{
    testsupport::TempDir dir;
    for (const QString& footer : {QStringLiteral("Seite %s"), QStringLiteral("Seite %s von %g")}) {
        SCOPED_TRACE(footer.toStdString());
        const QString whole = dir.file(QStringLiteral("whole.pdf"));
        const QString streamed = dir.file(QStringLiteral("streamed%1.pdf").arg(footer.size()));
        {
            Sample sample(dir, footer);
            ASSERT_EQ(printToFile(sample.doc, whole, QString(), 1, nullptr), Ok);
        }
        Sample sample(dir, footer, streamed);
        EXPECT_EQ(countPages(sample.doc), 3);
        // Without the count, the first pages went out already and take no more cells.
        if (!footer.contains(QLatin1String("%g"))) {
            EXPECT_EQ(setCell(sample.doc, sample.firstTable, 1, 1, 0, QStringLiteral("x"), 1),
                      UnknownTable);
        }
        EXPECT_FALSE(QFile::exists(streamed)); // replaced only when written whole
        ASSERT_EQ(printToFile(sample.doc, streamed, QString(), 1, nullptr), Ok);
        const QByteArray expected = pdfprobe::withoutStamps(whole);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(pdfprobe::withoutStamps(streamed), expected);
        EXPECT_EQ(pdfprobe::read(streamed).pageCount(), 3);
    }
}

// Two tables filled cell by cell in turn, each cell in its own table's font and colour, one row
// of each shaded in its own brush: every text lands in its own table's cell in its table's font
// and the shades stay apart, whether the pages are held to the end or stream out.
TEST(KitPdf, CellsOfTablesFilledInTurnKeepTheirTableFontAndShade)
{
    testsupport::TempDir dir;
    struct Side {
        int x;
        const char* face;
        std::uint32_t flags;
        int color;     // palette index of the row's shade
        int shadedRow; // the row filled with it
    };
    const Side sides[] = {{0, "Arial", 0, 11, 1}, {900, "Courier New", 1, 5, 2}};
    std::array<int, 2> measured{}; // the kit's width of a cell text in each table's font
    auto draw = [&](const QString& pdf, bool stream) {
        const DocKey doc = newDocument(QStringLiteral("Tabellen"));
        ASSERT_EQ(pageMode(doc), Ok);
        if (stream) {
            ASSERT_EQ(streamToFile(doc, pdf), Ok);
        }
        for (int page = 1; page <= 2; ++page) {
            ASSERT_EQ(newPage(doc), Ok);
            ASSERT_EQ(setMargins(doc, kLeft, kTop, kRight, kBottom), Ok);
            int tabs[2];
            for (int t = 0; t < 2; ++t) {
                tabs[t] = table(doc, sides[t].x, 100, 2, 3);
                ASSERT_GT(tabs[t], 0);
                ASSERT_EQ(setAllCellWidths(doc, tabs[t], 400), Ok);
                ASSERT_EQ(setAllCellHeights(doc, tabs[t], 80), Ok);
            }
            for (int row = 1; row <= 3; ++row)
                for (int t = 0; t < 2; ++t) {
                    const Side& s = sides[t];
                    ASSERT_EQ(selectFont(doc, QString::fromUtf8(s.face), 40, 48, s.flags), Ok);
                    measured[std::size_t(t)] = getTextWidth(doc, QStringLiteral("AÄilli1"));
                    if (row == s.shadedRow) {
                        ASSERT_EQ(selectColor(doc, s.color), Ok);
                        ASSERT_EQ(selectColorBrush(doc), Ok);
                        ASSERT_EQ(tableBorder(doc, tabs[t], 1, row, 2, row, 5, 5, 0, 16), Ok);
                    }
                    ASSERT_EQ(selectColor(doc, 7), Ok);
                    const QString text = QStringLiteral("%1Äilli%2").arg(QChar(u'A' + t)).arg(row);
                    ASSERT_EQ(setCell(doc, tabs[t], 1, row, 5, text, 1), Ok);
                }
        }
        ASSERT_EQ(printToFile(doc, pdf, QString(), 1, nullptr), Ok);
        freeDocument(doc);
    };
    const QString whole = dir.file(QStringLiteral("whole.pdf"));
    const QString streamed = dir.file(QStringLiteral("streamed.pdf"));
    draw(whole, false);
    draw(streamed, true);
    EXPECT_EQ(pdfprobe::withoutStamps(streamed), pdfprobe::withoutStamps(whole));

    const pdfprobe::Layout layout = pdfprobe::read(whole);
    ASSERT_TRUE(layout.ok) << layout.error.toStdString();
    ASSERT_EQ(layout.pageCount(), 2);
    for (int page = 1; page <= 2; ++page) {
        std::array<double, 2> width{};
        for (int t = 0; t < 2; ++t)
            for (int row = 1; row <= 3; ++row) {
                const QString text = QStringLiteral("%1Äilli%2").arg(QChar(u'A' + t)).arg(row);
                const auto* w = layout.word(page, text);
                ASSERT_TRUE(w) << text.toStdString() << layout.pageText(page).toStdString();
                EXPECT_NEAR(w->xMin, kLeft + sides[t].x + 5, kTol) << text.toStdString();
                EXPECT_NEAR(w->yMin, kTop + 100 + 80 * (row - 1), 2 * kTol) << text.toStdString();
                if (row == 1)
                    width[std::size_t(t)] = w->xMax - w->xMin;
                else // the same font in every row of a table
                    EXPECT_NEAR(w->xMax - w->xMin, width[std::size_t(t)], 0.5);
            }
        for (std::size_t t = 0; t < 2; ++t)
            EXPECT_NEAR(width[t], measured[t], 5) << t;
        EXPECT_GT(measured[1], measured[0] + 40); // the fixed-pitch face is the wider one
    }
    const QImage page = pdfprobe::raster(whole, 2);
    ASSERT_FALSE(page.isNull());
    // Each table's shaded row in its own shade, the other rows white (right of the texts).
    const int light = qGray(page.pixel(kLeft + 600, kTop + 140));
    const int dark = qGray(page.pixel(kLeft + 900 + 600, kTop + 220));
    EXPECT_GT(light, 150);
    EXPECT_LT(light, 230);
    EXPECT_LT(dark, 130);
    EXPECT_GT(qGray(page.pixel(kLeft + 600, kTop + 220)), 240);
    EXPECT_GT(qGray(page.pixel(kLeft + 900 + 600, kTop + 140)), 240);
}

// A stream that does not end in its output leaves no file behind, nor a temporary one.
TEST(KitPdf, StreamGivenUpLeavesNoFile)
{
    testsupport::TempDir dir;
    const QString out = dir.file(QStringLiteral("out.pdf"));
    {
        Sample freed(dir, QStringLiteral("Seite %s"), out);
    }
    {
        Sample other(dir, QStringLiteral("Seite %s"), out);
        // Another output than the one under way cannot have the pages that went out.
        EXPECT_EQ(printToFile(other.doc, out, QStringLiteral("1"), 1, nullptr), UnknownError);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("logo.png")});
    const DocKey doc = newDocument(QStringLiteral("x"));
    EXPECT_EQ(streamToFile(doc, dir.file(QStringLiteral("nix/out.pdf"))), UnknownError);
    EXPECT_EQ(pageMode(doc), Ok);
    EXPECT_EQ(newPage(doc), Ok);
    EXPECT_EQ(streamToFile(doc, out), WrongState); // only before the first page
    EXPECT_EQ(streamToFile(987654, out), InvalidHandle);
    freeDocument(doc);
    // A printer that does not exist takes no stream either.
    const DocKey forPrinter = newDocument(QStringLiteral("y"));
    ASSERT_EQ(loadDriver(forPrinter, QStringLiteral("Kein solcher Drucker 4711")), Ok);
    EXPECT_EQ(streamToPrinter(forPrinter), PrinterNotFound);
    freeDocument(forPrinter);
}

TEST(KitPdf, PrinterThatDoesNotExistIsReported)
{
    testsupport::TempDir dir;
    Sample sample(dir);
    ASSERT_EQ(loadDriver(sample.doc, QStringLiteral("Kein solcher Drucker 4711")), Ok);
    EXPECT_EQ(print(sample.doc, QString(), 1, nullptr), PrinterNotFound);
    // No copies asked for: nothing printed, nothing to fail.
    EXPECT_EQ(print(sample.doc, QString(), 0, nullptr), Ok);
}

} // namespace

namespace
{

TEST(KitPdf, PageFurnitureLandscapeAndShapes)
{
    testsupport::TempDir dir;
    const DocKey doc = newDocument(QStringLiteral("Möbel"));
    ASSERT_EQ(headerMode(doc), Ok);
    ASSERT_EQ(textAbsolute(doc, 0, 0, QStringLiteral("Kopfzeile")), Ok);
    ASSERT_EQ(pageMode(doc), Ok);
    // Page 1: A4 portrait with the header; a right-aligned area text and a circle.
    ASSERT_EQ(newPage(doc), Ok);
    ASSERT_EQ(setMargins(doc, 100, 100, 100, 100), Ok);
    ASSERT_EQ(textArea(doc, 1000, 300, 1500, 360, 2, QStringLiteral("Rechtsbündig")), Ok);
    ASSERT_EQ(selectPen(doc, 0, 5), Ok);
    ASSERT_EQ(circle(doc, 500, 1000, 200), Ok);
    // Page 2: landscape, header hidden.
    ASSERT_EQ(newPage(doc), Ok);
    ASSERT_EQ(selectPaperformat(doc, 9, 2), Ok);
    ASSERT_EQ(hideHeader(doc), Ok);
    ASSERT_EQ(getWidth(doc), 2970);
    ASSERT_EQ(textAbsolute(doc, 0, 0, QStringLiteral("Quer")), Ok);
    const QString pdf = dir.file(QStringLiteral("moebel.pdf"));
    ASSERT_EQ(printToFile(doc, pdf, QString(), 1, nullptr), Ok);

    const auto layout = pdfprobe::read(pdf);
    ASSERT_EQ(layout.pageCount(), 2);
    EXPECT_NEAR(layout.pages[1].width(), 2970, 2);
    EXPECT_NEAR(layout.pages[1].height(), 2100, 2);
    EXPECT_TRUE(layout.word(1, QStringLiteral("Kopfzeile")));
    EXPECT_FALSE(layout.word(2, QStringLiteral("Kopfzeile")));
    EXPECT_TRUE(layout.word(2, QStringLiteral("Quer")));
    const auto* right = layout.word(1, QStringLiteral("Rechtsbündig"));
    ASSERT_TRUE(right);
    EXPECT_NEAR(right->xMax, 100 + 1500, kTol);
    const QImage page = pdfprobe::raster(pdf, 1);
    EXPECT_LT(pdfprobe::darkest(page, 100 + 500 + 200, 100 + 1000), 100); // on the ring
    EXPECT_LT(pdfprobe::darkest(page, 100 + 500, 100 + 1000 - 200), 100);
    EXPECT_GT(pdfprobe::darkest(page, 100 + 500, 100 + 1000), 230); // centre stays white
    freeDocument(doc);
}

TEST(KitPdf, ReplacedBitmapFileIsReadAgain)
{
    testsupport::TempDir dir;
    const QString file = dir.file(QStringLiteral("bild.png"));
    const DocKey doc = newDocument(QStringLiteral("Bilder"));
    ASSERT_EQ(pageMode(doc), Ok);
    const QColor colours[] = {Qt::black, Qt::white};
    for (int i = 0; i < 2; ++i) {
        QImage image(40 + i * 10, 20, QImage::Format_RGB32);
        image.fill(colours[i]);
        ASSERT_TRUE(image.save(file));
        ASSERT_EQ(newPage(doc), Ok);
        ASSERT_EQ(diBitmapBlt(doc, 100, 100, 400, 200, file), Ok);
        ASSERT_EQ(rect(doc, 90, 90, 510, 310), Ok); // a frame so the page is never blank
    }
    const QString pdf = dir.file(QStringLiteral("bilder.pdf"));
    ASSERT_EQ(printToFile(doc, pdf, QString(), 1, nullptr), Ok);
    EXPECT_LT(pdfprobe::darkest(pdfprobe::raster(pdf, 1), 300, 200), 60);
    EXPECT_GT(pdfprobe::darkest(pdfprobe::raster(pdf, 2), 300, 200), 230);
    freeDocument(doc);
}

} // namespace

// A plain line of text lands where the painter's line layout puts it: the same words once as a
// plain line and once with a zero-width space at the end (which sends the line through the
// layout) come out at the same place, left, centred and right, in text areas and table cells;
// left-aligned, a trailing blank changes nothing either.
TEST(KitPdf, PlainLinesLandWhereTheLineLayoutPutsThem)
{
    testsupport::TempDir dir;
    const DocKey doc = newDocument(QStringLiteral("Zeilen"));
    ASSERT_EQ(pageMode(doc), Ok);
    ASSERT_EQ(newPage(doc), Ok);
    ASSERT_EQ(selectFont(doc, QStringLiteral("Arial"), 40, 48, 0), Ok);
    const struct {
        int align;
        const char* word;
    } rows[] = {{1, "Links"}, {3, "Mitte"}, {2, "Rechts"}};
    auto ends = [](int align) {
        return align == 1 ? std::vector<const char*>{"", "\u200B", " "}
                          : std::vector<const char*>{"", "\u200B"};
    };
    int y = 0;
    for (const auto& r : rows)
        for (const char* end : ends(r.align)) {
            const QString text =
                QString::fromUtf8(r.word) + QStringLiteral(" Müß 12,5") + QString::fromUtf8(end);
            ASSERT_EQ(textArea(doc, 100, y, 1500, y + 60, r.align, text), Ok);
            y += 100;
        }
    const int tab = table(doc, 0, y, 1, 7);
    ASSERT_GT(tab, 0);
    ASSERT_EQ(setCellWidth(doc, tab, 1, 1500), Ok);
    int row = 1;
    for (const auto& r : rows)
        for (const char* end : ends(r.align)) {
            ASSERT_EQ(setCellHeight(doc, tab, row, 100), Ok);
            ASSERT_EQ(setCell(doc, tab, 1, row++, 5,
                              QString::fromUtf8(r.word) + QStringLiteral("Zelle 7") +
                                  QString::fromUtf8(end),
                              r.align),
                      Ok);
        }
    const QString pdf = dir.file(QStringLiteral("zeilen.pdf"));
    ASSERT_EQ(printToFile(doc, pdf, QString(), 1, nullptr), Ok);
    freeDocument(doc);

    const pdfprobe::Layout layout = pdfprobe::read(pdf);
    ASSERT_TRUE(layout.ok) << layout.error.toStdString();
    for (const auto& r : rows)
        for (const QString& first :
             {QString::fromUtf8(r.word), QString::fromUtf8(r.word) + QStringLiteral("Zelle")}) {
            SCOPED_TRACE(first.toStdString());
            std::vector<const pdfprobe::Box*> found;
            for (const pdfprobe::Box& w : layout.words)
                if (w.text == first)
                    found.push_back(&w);
            ASSERT_EQ(found.size(), ends(r.align).size());
            for (std::size_t i = 1; i < found.size(); ++i) {
                EXPECT_NEAR(found[0]->xMin, found[i]->xMin, 0.01) << i;
                EXPECT_NEAR(found[0]->xMax, found[i]->xMax, 0.01) << i;
                EXPECT_NEAR(found[i]->yMin - found[i - 1]->yMin, 100, 0.01) << i;
            }
        }
}

// Fonts selected again and again in changing order: each selection measures and prints as it
// did the first time, and requests differing in one attribute stay different fonts.
TEST(KitPdf, ReselectedFontsKeepTheirOwnSizeAndStyle)
{
    testsupport::TempDir dir;
    const DocKey doc = newDocument(QStringLiteral("Schriften"));
    ASSERT_EQ(pageMode(doc), Ok);
    ASSERT_EQ(newPage(doc), Ok);
    const struct {
        const char* face;
        int height;
        std::uint32_t flags;
    } fonts[] = {{"Arial", 40, 0},  {"Arial", 40, 1},           {"Arial", 40, 8},
                 {"Arial", 30, 0},  {"Times New Roman", 40, 0}, {"ARIAL", 40, 0},
                 {"Arial", -40, 0}, {"Courier New", 40, 2}};
    const QString probe = QStringLiteral("WWmmii 0815");
    std::vector<int> widths;
    for (const auto& f : fonts) {
        ASSERT_EQ(selectFont(doc, QString::fromUtf8(f.face), f.height, 48, f.flags), Ok);
        widths.push_back(getTextWidth(doc, probe));
    }
    EXPECT_NE(widths[0], widths[1]); // bold
    EXPECT_NE(widths[0], widths[3]); // smaller
    EXPECT_NE(widths[0], widths[4]); // another face
    EXPECT_EQ(widths[0], widths[5]); // the face's spelling does not matter
    EXPECT_EQ(widths[0], widths[6]); // nor the height's sign
    int y = 0;
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < std::size(fonts); ++i) {
            const std::size_t k =
                round == 1 ? std::size(fonts) - 1 - i : (i * 3) % std::size(fonts);
            const auto& f = fonts[k];
            ASSERT_EQ(selectFont(doc, QString::fromUtf8(f.face), f.height, 48, f.flags), Ok);
            EXPECT_EQ(getTextWidth(doc, probe), widths[k]) << k;
            ASSERT_EQ(textAbsolute(doc, 0, y, QStringLiteral("F%1 ").arg(k) + probe), Ok);
            y += 60;
        }
    const QString pdf = dir.file(QStringLiteral("schriften.pdf"));
    ASSERT_EQ(printToFile(doc, pdf, QString(), 1, nullptr), Ok);
    freeDocument(doc);

    const pdfprobe::Layout layout = pdfprobe::read(pdf);
    ASSERT_TRUE(layout.ok) << layout.error.toStdString();
    std::map<QString, std::vector<double>> printed; // label -> widths of the probe's first word
    for (std::size_t w = 0; w + 1 < layout.words.size(); ++w)
        if (layout.words[w].text.startsWith(QLatin1Char('F')))
            printed[layout.words[w].text].push_back(layout.words[w + 1].xMax -
                                                    layout.words[w + 1].xMin);
    ASSERT_EQ(printed.size(), std::size(fonts));
    for (const auto& [label, seen] : printed) {
        ASSERT_EQ(seen.size(), 3u) << label.toStdString();
        EXPECT_NEAR(seen[0], seen[1], 0.01) << label.toStdString();
        EXPECT_NEAR(seen[0], seen[2], 0.01) << label.toStdString();
    }
    EXPECT_GT(printed[QStringLiteral("F1")][0], printed[QStringLiteral("F0")][0]);
    EXPECT_LT(printed[QStringLiteral("F3")][0], printed[QStringLiteral("F0")][0]);
}

// Widths and heights set for a whole table at once measure as when set cell by cell; table
// numbers that were never handed out are refused.
TEST(KitPdf, WholeTableWidthsAndHeightsMeasureAsSetOneByOne)
{
    const DocKey doc = newDocument(QStringLiteral("Raster"));
    ASSERT_EQ(pageMode(doc), Ok);
    ASSERT_EQ(newPage(doc), Ok);
    const struct {
        int cols, rows, width, height;
    } cases[] = {{1, 1, 150, 50}, {7, 12, 130, 50}, {3, 4, 0, 0}, {2, 3, -5, -7}};
    for (const auto& c : cases) {
        const int bulk = table(doc, 100, 200, c.cols, c.rows);
        const int single = table(doc, 100, 200, c.cols, c.rows);
        ASSERT_GT(bulk, 0);
        ASSERT_GT(single, bulk);
        EXPECT_EQ(setAllCellWidths(doc, bulk, c.width), Ok);
        EXPECT_EQ(setAllCellHeights(doc, bulk, c.height), Ok);
        for (int col = 1; col <= c.cols; ++col)
            EXPECT_EQ(setCellWidth(doc, single, col, c.width), Ok);
        for (int row = 1; row <= c.rows; ++row)
            EXPECT_EQ(setCellHeight(doc, single, row, c.height), Ok);
        EXPECT_EQ(getTableRight(doc, bulk), getTableRight(doc, single));
        EXPECT_EQ(getTableBottom(doc, bulk), getTableBottom(doc, single));
        EXPECT_EQ(getTableRight(doc, bulk), 100 + c.cols * std::max(0, c.width));
        EXPECT_EQ(getTableBottom(doc, bulk), 200 + c.rows * std::max(0, c.height));
    }
    for (const int unknown : {0, -1, 9, 1000}) {
        EXPECT_EQ(setAllCellWidths(doc, unknown, 100), UnknownTable) << unknown;
        EXPECT_EQ(setAllCellHeights(doc, unknown, 100), UnknownTable) << unknown;
    }
    freeDocument(doc);
}

// Texts are kept once per document and found again by their characters: a text changed, cleared
// or rebuilt in the same string after it was drawn prints as it was when drawn, and equal texts
// from different strings print alike.
TEST(KitPdf, TextsChangedAfterDrawingPrintAsDrawn)
{
    testsupport::TempDir dir;
    const DocKey doc = newDocument(QStringLiteral("Texte"));
    ASSERT_EQ(pageMode(doc), Ok);
    ASSERT_EQ(newPage(doc), Ok);
    QStringList expected;
    int y = 0;
    auto draw = [&](const QString& text) {
        ASSERT_EQ(textAbsolute(doc, 0, y, text), Ok);
        expected << QString(text.constData(), text.size()); // a copy that shares nothing
        y += 60;
    };
    QString buffer;
    buffer.reserve(40);
    for (int i = 0; i < 4; ++i) { // one buffer cleared and refilled
        buffer.clear();
        buffer.append(QStringLiteral("Zeile Ä")).append(QString::number(i));
        draw(buffer);
    }
    QString changed = QStringLiteral("Wert 10");
    draw(changed);
    changed[5] = QLatin1Char('2'); // changed in place after drawing
    draw(changed);
    changed.chop(1);
    draw(changed);
    draw(QStringLiteral("Nr. 1000"));
    QString digits = QStringLiteral("Nr. 0000");
    digits.detach();
    for (const char c : {'1', '2', '1'}) { // one string rewritten in place between drawings
        digits[4] = QLatin1Char(c);
        draw(digits);
    }
    const QString pdf = dir.file(QStringLiteral("texte.pdf"));
    ASSERT_EQ(printToFile(doc, pdf, QString(), 1, nullptr), Ok);
    freeDocument(doc);
    const pdfprobe::Layout layout = pdfprobe::read(pdf);
    ASSERT_TRUE(layout.ok) << layout.error.toStdString();
    EXPECT_EQ(layout.pageText(1), expected.join(QLatin1Char('\n')));
}

// Tool selections that nothing was drawn with before the next one of their kind leave the pages
// as if only the last had been made; a selection followed by a drawing stays in force for it. A
// page of many hundred operations keeps them in their order.
TEST(KitPdf, SelectionsWithoutDrawingLeaveThePageAsTheLastOneAlone)
{
    testsupport::TempDir dir;
    auto draw = [&](bool redundant, const QString& pdf) {
        const DocKey doc = newDocument(QStringLiteral("Werkzeuge"));
        EXPECT_EQ(pageMode(doc), Ok);
        for (int page = 0; page < 2; ++page) {
            EXPECT_EQ(newPage(doc), Ok);
            for (int i = 0; i < 240; ++i) {
                if (redundant) {
                    EXPECT_EQ(selectFont(doc, QStringLiteral("Times New Roman"), 20, 48, 8), Ok);
                    EXPECT_EQ(selectPen(doc, 2, 3), Ok);
                    EXPECT_EQ(selectColor(doc, 9), Ok);
                }
                // The brush takes the colour selected before it; the colour after it is the
                // pen's and the text's.
                EXPECT_EQ(selectColor(doc, i % 4), Ok);
                EXPECT_EQ(selectColorBrush(doc), Ok);
                if (redundant) {
                    EXPECT_EQ(selectColor(doc, 12), Ok);
                }
                EXPECT_EQ(selectColor(doc, i % 3 == 0 ? 8 : 7), Ok);
                EXPECT_EQ(selectFont(doc, QStringLiteral("Arial"), i % 2 ? 50 : 35, 48, i % 5 == 0),
                          Ok);
                EXPECT_EQ(selectPen(doc, 0, 1 + i % 3), Ok);
                const int x = (i % 6) * 300, y = (i / 6) * 60;
                EXPECT_EQ(textAbsolute(doc, x, y, QStringLiteral("T%1").arg(i)), Ok);
                if (i % 10 == 0) {
                    EXPECT_EQ(rect(doc, x + 200, y, x + 280, y + 40), Ok);
                }
            }
        }
        EXPECT_EQ(printToFile(doc, pdf, QString(), 1, nullptr), Ok);
        freeDocument(doc);
    };
    const QString lean = dir.file(QStringLiteral("lean.pdf"));
    const QString full = dir.file(QStringLiteral("full.pdf"));
    draw(false, lean);
    draw(true, full);
    const QByteArray expected = pdfprobe::withoutStamps(lean);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(pdfprobe::withoutStamps(full), expected);

    // Each text in the font selected right before it: the larger font on every odd one.
    const pdfprobe::Layout layout = pdfprobe::read(full);
    ASSERT_TRUE(layout.ok) << layout.error.toStdString();
    ASSERT_EQ(layout.pageCount(), 2);
    for (int page = 1; page <= 2; ++page)
        for (int i = 0; i + 1 < 240; i += 2) {
            const pdfprobe::Box* small = layout.word(page, QStringLiteral("T%1").arg(i));
            const pdfprobe::Box* large = layout.word(page, QStringLiteral("T%1").arg(i + 1));
            ASSERT_TRUE(small && large) << page << " " << i;
            EXPECT_LT(small->yMax - small->yMin, large->yMax - large->yMin) << page << " " << i;
        }
}

// A document that was just drawn into answers as unknown once its last holder let it go, and
// stays usable while another holder keeps it.
TEST(KitPdf, FreedDocumentIsUnknownRightAfterItsLastUse)
{
    const DocKey doc = newDocument(QStringLiteral("Kurz"));
    const DocKey other = newDocument(QStringLiteral("Andere"));
    ASSERT_EQ(pageMode(doc), Ok);
    ASSERT_EQ(newPage(doc), Ok);
    ASSERT_EQ(retainDocument(doc), Ok);
    ASSERT_EQ(textAbsolute(doc, 0, 0, QStringLiteral("eins")), Ok);
    ASSERT_EQ(freeDocument(doc), Ok);
    EXPECT_EQ(textAbsolute(doc, 0, 50, QStringLiteral("zwei")), Ok);
    EXPECT_EQ(countPages(doc), 1);
    EXPECT_EQ(freeDocument(doc), Ok);
    EXPECT_FALSE(documentExists(doc));
    EXPECT_EQ(textAbsolute(doc, 0, 100, QStringLiteral("drei")), InvalidHandle);
    EXPECT_EQ(countPages(doc), 0);
    EXPECT_EQ(freeDocument(doc), InvalidHandle);
    EXPECT_EQ(documentName(other), QStringLiteral("Andere"));
    EXPECT_EQ(freeDocument(other), Ok);
}

// Texts drawn from glyphs shaped once per run write the same PDF as the painter's own text path:
// kerning pairs, ligatures, umlauts and other Latin letters, blanks inside, in front, behind and
// alone, at
// positions off the glyph grid, left, centred, right and cut off, in table cells, in several
// fonts and on pages that repeat the texts. Texts of other scripts and underlined ones are
// drawn by the painter either way.
TEST(KitPdf, TextsDrawnFromKeptGlyphsWriteThePainterOwnPage)
{
    testsupport::TempDir dir;
    const DocKey doc = newDocument(QStringLiteral("Glyphen"));
    ASSERT_EQ(pageMode(doc), Ok);
    const QStringList texts{
        QStringLiteral("AVATAR Tāo Wolf"),     QStringLiteral("official affluent fjord"),
        QStringLiteral("Müller-Lüdenscheidt"), QStringLiteral("Straße 12,5 %"),
        QStringLiteral("  vorn leer"),         QStringLiteral("Łukasz Dvořák Őrség"),
        QStringLiteral("12,5 Müller, Hans"),   QStringLiteral("Ωμέγα"),
        QStringLiteral("«Zitat» ½ × ±"),       QStringLiteral("x"),
        QStringLiteral("Summe Punkte "),       QStringLiteral("      ")};
    const struct {
        const char* face;
        int height;
        unsigned flags;
    } fonts[] = {{"Arial", 35, 0},
                 {"Arial", 41, 1},
                 {"Times New Roman", 37, 8},
                 {"Courier New", 33, 0},
                 {"Arial", 35, 4}};
    for (int page = 0; page < 3; ++page) {
        ASSERT_EQ(newPage(doc), Ok);
        int y = 37 * page;
        for (const auto& font : fonts) {
            ASSERT_EQ(selectFont(doc, QString::fromUtf8(font.face), font.height, 48, font.flags),
                      Ok);
            for (int i = 0; i < texts.size(); ++i) {
                const QString& text = texts[i];
                ASSERT_EQ(textAbsolute(doc, 13 + 7 * i + page, y, text), Ok);
                ASSERT_EQ(textArea(doc, 900, y, 1300 + 31 * (i % 3), y + 45, 1 + i % 3, text), Ok);
                ASSERT_EQ(textArea(doc, 1400, y, 1480, y + 45, 1, text), Ok); // cut off
                y += 47;
            }
            ASSERT_EQ(textFormatted(doc, y, 3, texts[page % texts.size()]), Ok);
            y += 53;
        }
        ASSERT_EQ(selectFont(doc, QStringLiteral("Arial"), 39, 48, 0), Ok);
        const int tab = table(doc, 101, y, 3, int(texts.size()));
        ASSERT_GT(tab, 0);
        ASSERT_EQ(setAllCellWidths(doc, tab, 433), Ok);
        ASSERT_EQ(setAllCellHeights(doc, tab, 51), Ok);
        for (int i = 0; i < texts.size(); ++i)
            for (int col = 1; col <= 3; ++col) {
                ASSERT_EQ(setCell(doc, tab, col, i + 1, 5, texts[i], col), Ok);
            }
    }

    auto write = [&](const QString& file, TextCache* texts) {
        QPdfWriter writer(file);
        writer.setResolution(1200);
        QPainter painter(&writer);
        for (int i = 0; i < 3; ++i) {
            if (i > 0)
                writer.newPage();
            EXPECT_TRUE(renderPage(doc, i, painter, 1200 / 254.0, i + 1, 3, texts));
        }
        return painter.end();
    };
    const QString painterOwn = dir.file(QStringLiteral("painter.pdf"));
    const QString kept = dir.file(QStringLiteral("kept.pdf"));
    ASSERT_TRUE(write(painterOwn, nullptr));
    TextCache cache;
    ASSERT_TRUE(write(kept, &cache));
    freeDocument(doc);
    // Each page draws at least nine Latin texts twice in each font but the underlined one,
    // and three times in the table.
    EXPECT_GE(cache.glyphTexts(), 3 * (4 * 9 * 2 + 9 * 3));
    const QByteArray expected = pdfprobe::withoutStamps(painterOwn);
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(pdfprobe::withoutStamps(kept), expected);
}
