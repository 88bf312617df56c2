/*
 * Paints the backdrop behind the MDI child windows. The setters only store a text or pixmap,
 * select the mode and schedule a repaint; the drawing happens later in paintEvent, which passes
 * the full viewport rectangle to the free functions. Text and bitmap are stored separately, so a
 * setter that supplies one leaves the other in place for the next paint.
 */
#include "examdesk/shell/Gradientfill.h"

#include <QFont>
#include <QPaintEvent>
#include <QPainter>

namespace edk::shell
{

QColor gradientRowColor(int i, int n)
{
    // v runs up to 510, two ramps of 255. With n = 100, row 1 gives v = 5 and green 250, row 50
    // gives 255 and 0, row 100 gives 510 and 255. The inner max avoids a division by zero.
    const int v = std::max(1, i * 510 / std::max(n, 1));
    const int green = (i <= n / 2) ? 255 - v : v - 255;
    return QColor(254, std::clamp(green, 0, 255), 0);
}

void GRADIENTFILL(QPainter& p, const QRect& area)
{
    const int n = area.height();
    for (int i = 1; i <= n; ++i)
        p.fillRect(QRect(area.left(), area.top() + i - 1, area.width(), 1), gradientRowColor(i, n));
}

void PEDRAWTEXT(QPainter& p, const QRect& area, const QString& text)
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setBold(true);
    font.setItalic(true);
    font.setPointSize(40);
    p.save();
    p.setFont(font);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Tests the original text, because the copy no longer contains "\r\n".
    const bool multiLine = text.contains(QStringLiteral("\r\n"));
    const int flags = multiLine ? (Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap)
                                : (Qt::AlignCenter | Qt::TextSingleLine);
    p.setPen(Qt::black);
    // The shadow goes first so that the white text covers it where they overlap.
    p.drawText(area.translated(6, 6), flags, shown);
    p.setPen(Qt::white);
    p.drawText(area, flags, shown);
    p.restore();
}

void DRAWSHELLBITMAP(QPainter& p, const QRect& area, const QPixmap& bitmap)
{
    // A null pixmap has zero width and height, which would divide by zero below.
    if (bitmap.isNull())
        return;
    const int cols = area.width() / bitmap.width();
    const int rows = area.height() / bitmap.height();
    // The inclusive bounds add a partial tile for the remainder: width 250 with a 100-pixel bitmap
    // gives cols = 2 and tiles at 0, 100 and 200.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c)
            p.drawPixmap(area.left() + c * bitmap.width(), area.top() + r * bitmap.height(),
                         bitmap);
}

void CENTREBITMAP(QPainter& p, const QRect& area, const QPixmap& bitmap)
{
    if (bitmap.isNull())
        return;
    if (bitmap.width() > area.width() || bitmap.height() > area.height()) {
        // Stretches both sides to the area without keeping the proportions.
        p.drawPixmap(area, bitmap);
        return;
    }
    const int x = (area.width() - bitmap.width()) / 2;
    const int y = (area.height() - bitmap.height()) / 2;
    p.drawPixmap(area.left() + x, area.top() + y, bitmap);
}

ShellClientArea::ShellClientArea(QWidget* parent) : QMdiArea(parent)
{
    setObjectName(QStringLiteral("MDICLIENT"));
}

void ShellClientArea::setGradient(const QString& text)
{
    text_ = text;
    mode_ = Mode::Gradient;
    viewport()->update();
}

void ShellClientArea::setTiledBitmap(const QPixmap& bitmap)
{
    bitmap_ = bitmap;
    mode_ = Mode::TiledBitmap;
    viewport()->update();
}

void ShellClientArea::setTiledText(const QString& text)
{
    text_ = text;
    mode_ = Mode::TiledBitmap;
    viewport()->update();
}

void ShellClientArea::setCentredBitmap(const QPixmap& bitmap)
{
    bitmap_ = bitmap;
    mode_ = Mode::CentredBitmap;
    viewport()->update();
}

void ShellClientArea::paintEvent(QPaintEvent* event)
{
    if (mode_ == Mode::None) {
        QMdiArea::paintEvent(event);
        return;
    }
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    switch (mode_) {
    case Mode::Gradient:
        GRADIENTFILL(p, area);
        if (!text_.isEmpty())
            PEDRAWTEXT(p, area, text_);
        break;
    case Mode::TiledBitmap:
        DRAWSHELLBITMAP(p, area, bitmap_);
        if (!text_.isEmpty())
            PEDRAWTEXT(p, area, text_);
        break;
    case Mode::CentredBitmap:
        // A centred bitmap may leave a margin, so the background is filled first.
        p.fillRect(area, background());
        CENTREBITMAP(p, area, bitmap_);
        break;
    case Mode::None:
        break;
    }
}

void ShellClientArea::resizeEvent(QResizeEvent* event)
{
    QMdiArea::resizeEvent(event);
    viewport()->update();
}

} // namespace edk::shell
