// Reads PDF files back with poppler's command-line tools: words and lines with their boxes from
// `pdftotext -bbox-layout`, and pages rasterised by `pdftoppm` at 254 dpi, where one pixel is one
// tenth of a millimetre. All positions are in tenths of a millimetre from the paper's top left.
// Two writings of the same pages compare by their bytes less the time stamps.
#pragma once

#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRectF>
#include <QRegularExpression>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <vector>

namespace pdfprobe
{

struct Box {
    int page = 0; // from 1
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    QString text;
};

struct Layout {
    bool ok = false;
    QString error;
    std::vector<QSizeF> pages; // paper size of each page
    std::vector<Box> words;
    std::vector<Box> lines; // words of one line joined by blanks

    int pageCount() const { return int(pages.size()); }
    // The first line on `page` whose text contains `part`; nullptr when none.
    const Box* line(int page, const QString& part) const
    {
        for (const Box& b : lines)
            if (b.page == page && b.text.contains(part))
                return &b;
        return nullptr;
    }
    const Box* word(int page, const QString& text) const
    {
        for (const Box& b : words)
            if (b.page == page && b.text == text)
                return &b;
        return nullptr;
    }
    QString pageText(int page) const
    {
        QStringList out;
        for (const Box& b : lines)
            if (b.page == page)
                out << b.text;
        return out.join(QLatin1Char('\n'));
    }
};

constexpr double kTenthsPerPoint = 254.0 / 72.0;

inline Layout read(const QString& pdf)
{
    Layout layout;
    testsupport::TempDir dir;
    const QString html = dir.file(QStringLiteral("layout.html"));
    QString out;
    if (testsupport::runProgram(QStringLiteral("pdftotext"),
                                {QStringLiteral("-bbox-layout"), pdf, html}, &out) != 0) {
        layout.error = out;
        return layout;
    }
    QFile file(html);
    if (!file.open(QIODevice::ReadOnly)) {
        layout.error = QStringLiteral("no output");
        return layout;
    }
    QXmlStreamReader xml(&file);
    Box line;
    QStringList lineWords;
    auto attr = [&xml](const char* name) {
        return xml.attributes().value(QLatin1String(name)).toDouble() * kTenthsPerPoint;
    };
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("page")) {
                layout.pages.emplace_back(attr("width"), attr("height"));
            } else if (name == QLatin1String("line")) {
                line = Box{int(layout.pages.size()),
                           attr("xMin"),
                           attr("yMin"),
                           attr("xMax"),
                           attr("yMax"),
                           {}};
                lineWords.clear();
            } else if (name == QLatin1String("word")) {
                Box w{int(layout.pages.size()),
                      attr("xMin"),
                      attr("yMin"),
                      attr("xMax"),
                      attr("yMax"),
                      {}};
                w.text = xml.readElementText();
                lineWords << w.text;
                layout.words.push_back(w);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("line")) {
            line.text = lineWords.join(QLatin1Char(' '));
            layout.lines.push_back(line);
        }
    }
    layout.ok = !xml.hasError();
    if (xml.hasError())
        layout.error = xml.errorString();
    return layout;
}

// Page `page` (from 1) in grey at 254 dpi: pixel (x, y) is the tenth of a millimetre x, y.
inline QImage raster(const QString& pdf, int page)
{
    testsupport::TempDir dir;
    const QString prefix = dir.file(QStringLiteral("page"));
    if (testsupport::runProgram(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("254"),
                                 QStringLiteral("-gray"), QStringLiteral("-f"),
                                 QString::number(page), QStringLiteral("-l"), QString::number(page),
                                 QStringLiteral("-singlefile"), pdf, prefix}) != 0)
        return {};
    return QImage(prefix + QStringLiteral(".pgm"));
}

// Grey value 0 (black) .. 255 (white) of the darkest pixel in a small square around x, y.
inline int darkest(const QImage& image, int x, int y, int radius = 2)
{
    int best = 255;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (image.rect().contains(p))
                best = std::min(best, qGray(image.pixel(p)));
        }
    return best;
}

// The marks of a page outside a box: how many dark pixels lie outside it and the box around
// them, in tenths of a millimetre from the paper's top left.
struct MarksOutside {
    int page = 0; // from 1
    int pixels = 0;
    QRectF extent;
};

// Every page of the PDF rasterised at 72 dpi (a pixel about a third of a millimetre): the pages
// with a pixel darker than light grey outside `inside` (tenths of a millimetre from the paper's
// top left, grown by `tolerance`); `pages` is set to the number of pages read. Text, lines,
// frames, shading and images alike.
inline std::vector<MarksOutside> marksOutside(const QString& pdf, const QRectF& inside,
                                              double tolerance, int* pages = nullptr)
{
    std::vector<MarksOutside> out;
    testsupport::TempDir dir;
    if (pages)
        *pages = 0;
    if (testsupport::runProgram(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-r"), QStringLiteral("72"),
                                 QStringLiteral("-gray"), pdf, dir.file(QStringLiteral("p"))}) != 0)
        return out;
    const double perPixel = 254.0 / 72.0;
    const QRectF box = inside.adjusted(-tolerance, -tolerance, tolerance, tolerance);
    QStringList files = QDir(dir.path()).entryList({QStringLiteral("p-*.pgm")}, QDir::Files);
    // pdftoppm numbers the pages with as many digits as the last one has.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (int i = 0; i < files.size(); ++i) {
        const QImage image = QImage(dir.file(files[i])).convertToFormat(QImage::Format_Grayscale8);
        // The pixels wholly inside the box: columns xIn0..xIn1, rows yIn0..yIn1.
        const int xIn0 = int(std::ceil(box.left() / perPixel));
        const int xIn1 = int(std::floor(box.right() / perPixel)) - 1;
        const int yIn0 = int(std::ceil(box.top() / perPixel));
        const int yIn1 = int(std::floor(box.bottom() / perPixel)) - 1;
        MarksOutside m;
        m.page = i + 1;
        auto mark = [&](int x, int y) {
            const QRectF pixel(x * perPixel, y * perPixel, perPixel, perPixel);
            ++m.pixels;
            m.extent = m.extent.isNull() ? pixel : m.extent.united(pixel);
        };
        for (int y = 0; y < image.height(); ++y) {
            const uchar* row = image.constScanLine(y);
            const bool inside = y >= yIn0 && y <= yIn1;
            for (int x = 0; x < image.width(); ++x) {
                if (inside && x == xIn0)
                    x = std::max(x, xIn1 + 1);
                if (x < image.width() && row[x] < 200)
                    mark(x, y);
            }
        }
        if (m.pixels > 0)
            out.push_back(m);
    }
    if (pages)
        *pages = int(files.size());
    return out;
}

// The images of a PDF as `pdfimages -list` lists them: the page of each.
inline std::vector<int> imagePages(const QString& pdf)
{
    std::vector<int> out;
    QString text;
    if (testsupport::runProgram(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf},
                                &text) != 0)
        return out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 2; i < lines.size(); ++i) {
        const QStringList cells = lines[i].simplified().split(QLatin1Char(' '));
        bool ok = false;
        const int page = cells.value(0).toInt(&ok);
        if (ok && cells.value(2) == QLatin1String("image"))
            out.push_back(page);
    }
    return out;
}

// A PDF file's bytes without what differs from one writing to the next (the times and the
// document's ids); empty when the file cannot be read.
inline QByteArray withoutStamps(const QString& pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromLatin1(f.readAll());
    static const QRegularExpression stamps(QStringLiteral(
        "D:\\d{14}[^)]*|\\d{4}-\\d\\d-\\d\\dT[0-9:.+-]+Z?|uuid:[0-9a-f-]+|<[0-9a-f]{32}>"));
    return text.replace(stamps, QStringLiteral("#")).toLatin1();
}

// The rectangle (tenths of a millimetre) of the page-head logo on page `page` of `pdf`: the
// pixels of the logo's solid grey, which no text stroke fills 7 pixels square. Empty without one.
inline QRectF logoRect(const QString& pdf, int page)
{
    const QImage bild = raster(pdf, page);
    const auto grau = [&](int x, int y) {
        const int v = qGray(bild.pixel(x, y));
        return v >= 25 && v <= 55;
    };
    QRect r;
    for (int y = 3; y + 3 < bild.height(); y += 2)
        for (int x = 3; x + 3 < bild.width(); x += 2) {
            bool voll = true;
            for (int dy = -3; dy <= 3 && voll; ++dy)
                for (int dx = -3; dx <= 3 && voll; ++dx)
                    voll = grau(x + dx, y + dy);
            if (voll)
                r |= QRect(x - 3, y - 3, 7, 7);
        }
    return QRectF(r);
}

// What a long text of `pdf` shows wrong: not whole on one line, its words over another word
// (pdftotext's boxes, which follow a text set smaller) or over the page-head logo (rasterised).
// The first page that shows a text stands for the others.
inline QStringList longTextFaults(const QString& pdf, const QStringList& texte)
{
    QStringList fehler;
    const Layout l = read(pdf);
    if (!l.ok)
        return {QStringLiteral("unreadable: ") + l.error};
    for (const QString& text : texte) {
        bool ganz = false;
        for (const Box& line : l.lines) {
            if (!line.text.contains(text))
                continue;
            ganz = true;
            // Its words against every other word of the page and the page's logo.
            const QRectF zeile(QPointF(line.xMin, line.yMin), QPointF(line.xMax, line.yMax));
            std::vector<QRectF> eigene;
            for (const Box& w : l.words)
                if (w.page == line.page && text.contains(w.text) &&
                    zeile.contains(QRectF(QPointF(w.xMin, w.yMin), QPointF(w.xMax, w.yMax))))
                    eigene.emplace_back(QPointF(w.xMin, w.yMin), QPointF(w.xMax, w.yMax));
            for (const Box& w : l.words) {
                const QRectF anderes(QPointF(w.xMin + 1, w.yMin + 1),
                                     QPointF(w.xMax - 1, w.yMax - 1));
                if (w.page != line.page || text.contains(w.text))
                    continue;
                for (const QRectF& e : eigene)
                    if (e.intersects(anderes))
                        fehler << QStringLiteral("page %1: \"%2\" runs into \"%3\"")
                                      .arg(line.page)
                                      .arg(text, w.text);
            }
            const QRectF logo = logoRect(pdf, line.page);
            for (const QRectF& e : eigene)
                if (!logo.isEmpty() && e.intersects(logo))
                    fehler << QStringLiteral("page %1: the logo lies over \"%2\"")
                                  .arg(line.page)
                                  .arg(text);
            break; // the first page that shows it stands for the others
        }
        if (!ganz)
            fehler << QStringLiteral("\"%1\" is nowhere whole on one line").arg(text);
    }
    return fehler;
}

} // namespace pdfprobe
