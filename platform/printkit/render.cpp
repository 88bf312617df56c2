// Rendering of recorded pages. The painter is scaled from the kit's reference resolution to the
// device, so text layout is the same on every output; positions are resolved against the margins
// of the page being rendered.
#include "platform/printkit/render.h"
#include "platform/printkit/kit.h"
#include "platform/printkit/model.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace printkit
{

using namespace detail;

namespace
{

// Texts kept per font before a run starts that font's texts afresh.
constexpr qsizetype kMaxTextsPerFont = 50000;

struct Frame {
    const Document& doc;
    const Page& page;
    int number;
    int total;
    TextCache& texts;

    double width(const QFont& font, const QFontMetricsF& fm, const QString& s) const
    {
        return texts.width(font, fm, s);
    }

    // Position in tenths of a millimetre from the paper's left (top) edge, before the document's
    // scale about the top left margin corner: the far margin edges lie at the printable width
    // and height divided by the scale.
    double x(int v) const
    {
        if (v >= 0)
            return page.left + v;
        return rightEdge() + v + kFarEdge;
    }
    double y(int v) const
    {
        if (v >= 0)
            return page.top + v;
        return page.top + (page.height - page.top - page.bottom) / doc.scale + v + kFarEdge;
    }
    double rightEdge() const
    {
        return page.left + (page.width - page.left - page.right) / doc.scale;
    }
    QString text(const QString& raw) const
    {
        if (!raw.contains(QLatin1Char('%')))
            return raw;
        QString s = raw;
        s.replace(QLatin1String("%s"), QString::number(number));
        s.replace(QLatin1String("%g"), QString::number(total));
        return s;
    }
};

inline double R(double tenths)
{
    return tenths * kRefPerTenth;
}

Qt::PenStyle penStyle(int style)
{
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

QPen makePen(int style, int widthTenths, const QColor& color)
{
    if (style == 5)
        return QPen(Qt::NoPen);
    QPen pen(color);
    pen.setStyle(penStyle(style));
    pen.setWidthF(R(std::max(1, widthTenths)));
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

QBrush makeBrush(const Brush& b)
{
    switch (b.kind) {
    case Brush::Solid:
        return QBrush(b.color);
    case Brush::Hatch: {
        static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::VerPattern,
                                                Qt::FDiagPattern, Qt::BDiagPattern,
                                                Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(b.color, styles[std::clamp(b.hatch, 0, 5)]);
    }
    case Brush::Pattern:
        return QBrush(b.image);
    case Brush::None:
        break;
    }
    return QBrush(Qt::NoBrush);
}

// The longest prefix of the text that fits into `width` reference pixels; `whole` is the width
// of the whole text.
QString fitting(const QString& text, const QFontMetricsF& fm, double width, double whole)
{
    if (whole <= width + 0.01)
        return text;
    int lo = 0, hi = int(text.size());
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(text.left(mid)) <= width + 0.01)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(lo);
}

// The smallest type a text too wide for its box is set in, as a share of its own size.
constexpr double kSmallestType = 0.5;
// The mark that ends a text cut even in the smallest type.
const QString kCutMark = QStringLiteral("\u2026");

// True for a text of printable characters, none of them from `below` on; false when empty.
bool printableBelow(const QString& s, char16_t below)
{
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u >= below)
            return false;
    }
    return !s.isEmpty();
}

// True for a text that a one-line layout places exactly as a plain run of glyphs: printable
// left-to-right characters, without trailing blanks unless the line is left-aligned (a layout
// leaves those out of the width it aligns by).
bool plainLine(const QString& s, bool left)
{
    return printableBelow(s, 0x0590) && (left || !s.back().isSpace());
}

// True for a text of Latin letters, digits, blanks and punctuation only: the painter lays it
// out as one left-to-right run of one script, so its glyphs, shaped once, can stand for it.
bool latinLine(const QString& s)
{
    return printableBelow(s, 0x0250) && !s.contains(QChar(0xad));
}

// Draws one line of text into `r` as drawText(r, flags | TextSingleLine | TextDontClip, s)
// does for a top-aligned line: the baseline at the top plus the ascent, the text starting at
// the left edge, ending at the right edge or centred by its width. A plain line skips the
// painter's line layout (measured once and cached by `width`, drawn by the run's text cache);
// any other goes through it. `font` is the font the painter was set to.
void drawLine(QPainter& p, const Frame& f, const QFont& font, const QRectF& r, int flags,
              const QString& s, const QFontMetricsF& fm, double width)
{
    const int vertical = flags & Qt::AlignVertical_Mask;
    if ((vertical != 0 && vertical != Qt::AlignTop) ||
        !plainLine(s, !(flags & (Qt::AlignRight | Qt::AlignHCenter)))) {
        p.drawText(r, flags | Qt::TextSingleLine | Qt::TextDontClip, s);
        return;
    }
    double x = r.x();
    if (flags & Qt::AlignRight)
        x += r.width() - width;
    else if (flags & Qt::AlignHCenter)
        x += (r.width() - width) / 2;
    f.texts.draw(p, font, QPointF(x, r.y() + fm.ascent()), s);
}

int hAlign(int align)
{
    return align == 2 ? Qt::AlignRight : align == 3 ? Qt::AlignHCenter : Qt::AlignLeft;
}

// Draws the one-line `text` into `r` (see drawLine). A text wider than the box is never cut
// without a mark and never drawn past the box: it is set in a smaller type that fits (its
// baseline where the full-size text would have it), down to kSmallestType of its size, and only
// a text that does not fit even then is cut, with the mark kCutMark at its end.
void drawFitted(QPainter& p, const Frame& f, const QFont& font, const QFontMetricsF& fm,
                const QRectF& r, int flags, const QString& text)
{
    const double whole = f.width(font, fm, text);
    if (whole <= r.width() + 0.01) {
        drawLine(p, f, font, r, flags, text, fm, whole);
        return;
    }
    const int full = font.pixelSize() > 0 ? font.pixelSize() : qRound(fm.height());
    const int smallest = std::max(1, int(std::ceil(full * kSmallestType)));
    QFont small(font);
    int size = std::clamp(int(std::floor(full * r.width() / whole)), smallest, full);
    small.setPixelSize(size);
    QFontMetricsF sfm(small);
    double width = f.width(small, sfm, text);
    while (width > r.width() + 0.01 && size > smallest) {
        small.setPixelSize(--size);
        sfm = QFontMetricsF(small);
        width = f.width(small, sfm, text);
    }
    QString shown = text;
    if (width > r.width() + 0.01) {
        const double mark = f.width(small, sfm, kCutMark);
        shown = fitting(text, sfm, std::max(0.0, r.width() - mark), width) + kCutMark;
        width = f.width(small, sfm, shown);
    }
    const int vertical = flags & Qt::AlignVertical_Mask;
    const double lift = vertical == 0 || vertical == Qt::AlignTop ? fm.ascent() - sfm.ascent() : 0;
    p.setFont(small);
    drawLine(p, f, small, r.translated(0, lift), flags, shown, sfm, width);
    p.setFont(font);
}

void drawText(QPainter& p, const Frame& f, const DrawList& list, const Tools& tools, const Text& t)
{
    const QString text = f.text(textOf(f.doc, list, t.text()));
    p.setFont(tools.font);
    p.setPen(tools.color);
    const QFontMetricsF fm(tools.font);
    switch (t.kind()) {
    case Text::Absolute: {
        const double w = f.width(tools.font, fm, text);
        const QRectF r(R(f.x(t.x1)), R(f.y(t.y1)), w + 1, fm.height());
        drawLine(p, f, tools.font, r, Qt::AlignLeft | Qt::AlignTop, text, fm, w);
        break;
    }
    case Text::Formatted: {
        const double left = f.page.left;
        const double right = f.rightEdge();
        const QRectF r(R(left), R(f.y(t.y1)), R(right - left), fm.height());
        drawLine(p, f, tools.font, r, hAlign(t.align()) | Qt::AlignTop, text, fm,
                 f.width(tools.font, fm, text));
        break;
    }
    case Text::Area: {
        const double x1 = f.x(t.x1), x2 = f.x(t.x2), y1 = f.y(t.y1), y2 = f.y(t.y2);
        const QRectF r(R(std::min(x1, x2)), R(std::min(y1, y2)), R(std::abs(x2 - x1)),
                       R(std::abs(y2 - y1)));
        if (r.width() <= 0 || r.height() <= 0)
            break;
        // Inside the rectangle (in a smaller type where it is too wide), clipped at the bottom
        // when the line is higher than the rectangle.
        const bool clip = fm.height() > r.height();
        if (clip) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
        }
        drawFitted(p, f, tools.font, fm, r, hAlign(t.align()) | Qt::AlignTop, text);
        if (clip)
            p.restore();
        break;
    }
    }
}

void drawShape(QPainter& p, const Frame& f, const Tools& tools, const Shape& s)
{
    p.setPen(makePen(tools.penStyle, tools.penWidth, tools.color));
    p.setBrush(s.kind == Shape::Line ? QBrush(Qt::NoBrush) : makeBrush(tools.brush));
    switch (s.kind) {
    case Shape::Line:
        p.drawLine(QPointF(R(f.x(s.x1)), R(f.y(s.y1))), QPointF(R(f.x(s.x2)), R(f.y(s.y2))));
        break;
    case Shape::Rect:
    case Shape::Ellipse: {
        const QRectF r =
            QRectF(QPointF(R(f.x(s.x1)), R(f.y(s.y1))), QPointF(R(f.x(s.x2)), R(f.y(s.y2))))
                .normalized();
        if (s.kind == Shape::Rect)
            p.drawRect(r);
        else
            p.drawEllipse(r);
        break;
    }
    case Shape::Circle:
        p.drawEllipse(QPointF(R(f.x(s.x1)), R(f.y(s.y1))), R(s.x2), R(s.x2));
        break;
    }
}

void drawImage(QPainter& p, const Frame& f, const DrawList& list, const Image& im)
{
    const QImage& image = list.images[im.image];
    double w = im.w, h = im.h;
    if (w < 0 || h < 0) {
        // Own size: the bitmap's resolution, 96 dpi when it names none.
        const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 3780.0;
        const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 3780.0;
        w = image.width() / dpmX * 10000.0;
        h = image.height() / dpmY * 10000.0;
    }
    p.drawImage(QRectF(R(f.x(im.x)), R(f.y(im.y)), R(w), R(h)), image);
}

// Draws a table with its cell operations (in recording order).
void drawTable(QPainter& p, const Frame& f, const DrawList& list, const Table& t,
               const std::vector<const CellOp*>& ops)
{
    const int* widths = list.widths(t);
    const int* heights = list.heights(t);
    std::vector<double> xs(std::size_t(t.cols) + 1), ys(std::size_t(t.rows) + 1);
    xs[0] = f.x(t.x);
    ys[0] = f.y(t.y);
    for (int c = 0; c < t.cols; ++c)
        xs[std::size_t(c) + 1] = xs[std::size_t(c)] + widths[c];
    for (int r = 0; r < t.rows; ++r)
        ys[std::size_t(r) + 1] = ys[std::size_t(r)] + heights[r];

    for (const CellOp* op : ops) {
        if (const auto* cell = std::get_if<CellText>(op)) {
            const QRectF box(R(xs[std::size_t(cell->col) - 1]), R(ys[std::size_t(cell->row) - 1]),
                             R(widths[cell->col - 1]), R(heights[cell->row - 1]));
            const QRectF inner =
                box.adjusted(R(cell->insetX), R(cell->insetY), -R(cell->insetX), -R(cell->insetY));
            if (inner.width() <= 0 || inner.height() <= 0)
                continue;
            const QString text = f.text(textOf(f.doc, list, cell->text));
            const QFont& font = f.doc.fonts[cell->font];
            p.setFont(font);
            p.setPen(QColor::fromRgba(cell->color));
            const QFontMetricsF fm(font);
            // Inside the cell's width (in a smaller type where it is too wide); a clip only where
            // the text is higher than the cell (or wraps), which keeps the page description small.
            const bool clip = !cell->singleLine || fm.height() > inner.height();
            if (clip) {
                p.save();
                p.setClipRect(box, Qt::IntersectClip);
            }
            if (cell->singleLine) {
                drawFitted(p, f, font, fm, inner, cell->qtFlags, text);
            } else {
                p.drawText(inner, cell->qtFlags, text);
            }
            if (clip)
                p.restore();
        } else if (const auto* b = std::get_if<CellBorder>(op)) {
            const double left = xs[std::size_t(b->c1) - 1], right = xs[std::size_t(b->c2)];
            const double top = ys[std::size_t(b->r1) - 1], bottom = ys[std::size_t(b->r2)];
            if (b->sides & 16) {
                p.setPen(Qt::NoPen);
                p.setBrush(makeBrush(f.doc.brushes[b->brush]));
                p.drawRect(QRectF(QPointF(R(left), R(top)), QPointF(R(right), R(bottom))));
            }
            p.setBrush(Qt::NoBrush);
            const QColor color = QColor::fromRgba(b->color);
            const QPen thinRow = makePen(b->rowPen, 1, color);
            const QPen thinCol = makePen(b->colPen, 1, color);
            if (thinRow.style() != Qt::NoPen) {
                p.setPen(thinRow);
                for (int r = b->r1; r < b->r2; ++r)
                    p.drawLine(QPointF(R(left), R(ys[std::size_t(r)])),
                               QPointF(R(right), R(ys[std::size_t(r)])));
            }
            if (thinCol.style() != Qt::NoPen) {
                p.setPen(thinCol);
                for (int c = b->c1; c < b->c2; ++c)
                    p.drawLine(QPointF(R(xs[std::size_t(c)]), R(top)),
                               QPointF(R(xs[std::size_t(c)]), R(bottom)));
            }
            if (b->width > 0) {
                QPen outer = makePen(0, b->width, color);
                outer.setCapStyle(Qt::SquareCap);
                p.setPen(outer);
                if (b->sides & 1)
                    p.drawLine(QPointF(R(left), R(top)), QPointF(R(right), R(top)));
                if (b->sides & 2)
                    p.drawLine(QPointF(R(left), R(bottom)), QPointF(R(right), R(bottom)));
                if (b->sides & 4)
                    p.drawLine(QPointF(R(left), R(top)), QPointF(R(left), R(bottom)));
                if (b->sides & 8)
                    p.drawLine(QPointF(R(right), R(top)), QPointF(R(right), R(bottom)));
            }
        }
    }
}

void drawList(QPainter& p, const Frame& f, const DrawList& list)
{
    // Each table's cell operations, picked from the list's in their order.
    std::vector<std::vector<const CellOp*>> cells(list.tables.size());
    for (const CellOp& op : list.cells)
        cells[std::visit([](const auto& c) { return c.table; }, op)].push_back(&op);
    Tools tools = f.doc.defaults;
    for (const Op& op : list.ops) {
        if (const auto* o = std::get_if<SetFont>(&op))
            tools.font = f.doc.fonts[o->font];
        else if (const auto* o = std::get_if<SetColor>(&op)) {
            tools.color = QColor::fromRgba(o->color);
            tools.rgba = o->color;
        } else if (const auto* o = std::get_if<SetPen>(&op)) {
            tools.penStyle = o->style;
            tools.penWidth = o->width;
        } else if (const auto* o = std::get_if<SetBrush>(&op))
            tools.brush = f.doc.brushes[o->brush];
        else if (const auto* o = std::get_if<Text>(&op))
            drawText(p, f, list, tools, *o);
        else if (const auto* o = std::get_if<Shape>(&op))
            drawShape(p, f, tools, *o);
        else if (const auto* o = std::get_if<Image>(&op))
            drawImage(p, f, list, *o);
        else if (const auto* o = std::get_if<TableRef>(&op))
            drawTable(p, f, list, list.tables[std::size_t(o->index)], cells[std::size_t(o->index)]);
    }
}

} // namespace

TextCache::Entry& TextCache::entry(const QFont& font, const QString& text)
{
    if (last_ >= fonts_.size() || !(fonts_[last_].font == font)) {
        last_ = 0;
        while (last_ < fonts_.size() && !(fonts_[last_].font == font))
            ++last_;
        if (last_ == fonts_.size())
            fonts_.push_back({font, {}});
    }
    QHash<QString, Entry>& texts = fonts_[last_].texts;
    // A run over many thousand names starts a font's texts afresh now and then rather than
    // keeping every name to the end; measured and shaped again, a text comes out the same.
    if (texts.size() >= kMaxTextsPerFont && !texts.contains(text))
        texts.clear();
    return texts[text];
}

double TextCache::width(const QFont& font, const QFontMetricsF& fm, const QString& text)
{
    Entry& e = entry(font, text);
    if (e.width < 0)
        e.width = fm.horizontalAdvance(text);
    return e.width;
}

namespace
{

// A coordinate as the painter's text path hands it to the paint engine: on the 1/64 grid of
// glyph positions, cut towards zero. Glyph offsets on that grid then add up exactly.
double onGlyphGrid(double v)
{
    return double(int(v * 64.0)) / 64.0;
}

// The glyphs of `text` in the painter's current font, positioned from the baseline origin;
// empty when the text does not come out as exactly one run of glyphs of one font.
QGlyphRun shape(const QPainter& painter, const QString& text)
{
    QTextLayout layout(text, painter.font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.size() != 1)
        return QGlyphRun();
    QGlyphRun run = runs.front();
    QList<QPointF> positions = run.positions();
    for (QPointF& at : positions)
        at.ry() -= line.ascent();
    run.setPositions(positions);
    return run;
}

} // namespace

void TextCache::draw(QPainter& painter, const QFont& font, const QPointF& origin,
                     const QString& text)
{
    // Underlined or struck-out text keeps the painter's text path, which draws the lines.
    if (!keepGlyphs_ || painter.paintEngine()->type() != QPaintEngine::Pdf ||
        painter.layoutDirection() == Qt::RightToLeft || painter.pen().style() == Qt::NoPen ||
        font.underline() || font.strikeOut() || font.overline() || !latinLine(text)) {
        painter.drawText(origin, text);
        return;
    }
    Entry& e = entry(font, text);
    if (!e.shaped) {
        e.glyphs = shape(painter, text);
        e.shaped = true;
    }
    if (e.glyphs.isEmpty()) {
        painter.drawText(origin, text);
        return;
    }
    painter.drawGlyphRun(QPointF(onGlyphGrid(origin.x()), onGlyphGrid(origin.y())), e.glyphs);
    ++glyphTexts_;
}

std::int32_t setScale(DocKey key, double scale)
{
    Document* doc = find(key);
    if (!doc)
        return InvalidHandle;
    if (!(scale > 0 && scale <= 1))
        return UnknownError;
    doc->scale = scale;
    return Ok;
}

QSizeF pageSizeTenths(DocKey key, int index)
{
    const Document* doc = find(key);
    const Page* page = doc ? pageAt(*doc, index) : nullptr;
    if (!page)
        return {};
    return QSizeF(page->width, page->height);
}

bool renderPage(DocKey key, int index, QPainter& painter, double pixelsPerTenth, int pageNumber,
                int pageTotal, TextCache* texts)
{
    const Document* doc = find(key);
    const Page* at = doc ? pageAt(*doc, index) : nullptr;
    if (!at)
        return false;
    const Page& page = *at;
    TextCache pageOnly(false);
    const Frame frame{*doc, page, pageNumber, pageTotal, texts ? *texts : pageOnly};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double scale = pixelsPerTenth / kRefPerTenth;
    painter.scale(scale, scale);
    if (doc->scale != 1) {
        painter.translate(R(page.left), R(page.top));
        painter.scale(doc->scale, doc->scale);
        painter.translate(-R(page.left), -R(page.top));
    }
    if (page.header && doc->headerDefined)
        drawList(painter, frame, doc->header);
    if (page.footer && doc->footerDefined)
        drawList(painter, frame, doc->footer);
    drawList(painter, frame, page.list);
    painter.restore();
    return true;
}

} // namespace printkit
