/*
 * Draws the button images in code, so that no image files are needed. Small helpers paint the
 * motifs in a 32 x 32 coordinate space; paint() scales that space onto a transparent pixmap and
 * icon() wraps the result as a QIcon. The public functions combine motifs, such as a page with a
 * cross on top, and two numbered sets serve tool bars: a strip from which single tiles are cut,
 * and browser pictures drawn one at a time. Nothing is cached, so a repeated call paints again,
 * and because pixmaps are used a QGuiApplication must exist before the first call.
 */
#include "common/foundation/Icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace edk::icons
{

namespace
{
using Draw = std::function<void(QPainter&)>;

// Draws on a transparent w x h pixmap; the drawing works in a 32 x 32 space scaled to the size.
QPixmap paint(int w, int h, const Draw& draw)
{
    QPixmap pm(w, h);
    // A new pixmap has undefined pixels, so the fill has to come before any drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Each axis has its own factor: at 14 x 16 they are 0.4375 and 0.5, which turns a circle into
    // an ellipse. Pen widths shrink as well, a width of 4 becoming 2 pixels at 16 x 16.
    p.scale(w / 32.0, h / 32.0);
    draw(p);
    return pm;
}

QIcon icon(const Draw& draw, int w = 32, int h = 32)
{
    QIcon i;
    i.addPixmap(paint(w, h, draw));
    // The default size also gets a separately painted 16 x 16 version, so small buttons show
    // strokes rendered for that size and not a shrunken large image. Other sizes carry a single
    // pixmap.
    if (w == 32 && h == 32)
        i.addPixmap(paint(16, 16, draw));
    return i;
}

void cross(QPainter& p, const QColor& c, qreal width)
{
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(22, 22));
    p.drawLine(QPointF(22, 10), QPointF(10, 22));
}

// Leaves its grey pen and white brush set on the painter, so a caller that draws a mark on top
// must set its own pen.
void page(QPainter& p)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    QPainterPath path;
    path.moveTo(7, 3);
    path.lineTo(20, 3);
    path.lineTo(26, 9);
    path.lineTo(26, 29);
    path.lineTo(7, 29);
    path.closeSubpath();
    p.drawPath(path);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (int y = 12; y <= 24; y += 4)
        p.drawLine(10, y, 23, y);
}

void disk(QPainter& p)
{
    p.setPen(QPen(QColor(20, 40, 90), 1.5));
    p.setBrush(QColor(50, 90, 180));
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(QColor(220, 220, 220));
    p.drawRect(QRectF(9, 5, 14, 8));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 17, 16, 10));
}

void printer(QPainter& p)
{
    p.setPen(QPen(QColor(50, 50, 50), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 3, 14, 10));
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(3, 12, 26, 12), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9, 20, 14, 9));
    p.setBrush(QColor(40, 200, 40));
    p.drawEllipse(QPointF(25, 16), 1.5, 1.5);
}

void folder(QPainter& p)
{
    p.setPen(QPen(QColor(120, 90, 10), 1.5));
    p.setBrush(QColor(240, 200, 60));
    QPainterPath path;
    path.moveTo(3, 8);
    path.lineTo(12, 8);
    path.lineTo(15, 11);
    path.lineTo(29, 11);
    path.lineTo(29, 27);
    path.lineTo(3, 27);
    path.closeSubpath();
    p.drawPath(path);
}

void magnifier(QPainter& p)
{
    p.setPen(QPen(QColor(40, 40, 40), 3));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QPointF(13, 13), 8, 8);
    p.setPen(QPen(QColor(90, 60, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
}

void letter(QPainter& p, const QString& text, const QColor& back, const QColor& fore)
{
    // darker(150) divides the brightness by 1.5, so the border follows whatever background colour
    // is passed.
    p.setPen(QPen(back.darker(150), 1.5));
    p.setBrush(back);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 5, 5);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setBold(true);
    // The size is in units of the 32 x 32 space, not in points, so the letter scales with the
    // picture: 22 becomes 11 pixels at 16 x 16.
    f.setPixelSize(22);
    p.setFont(f);
    p.setPen(fore);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, text);
}

void dot(QPainter& p, const QColor& c)
{
    // The outline straddles the edge of the circle, so the disc covers 2 to 30 and stays inside
    // the 32 x 32 space.
    p.setPen(QPen(c.darker(160), 2));
    p.setBrush(c);
    p.drawEllipse(QRectF(3, 3, 26, 26));
}

void checkMark(QPainter& p)
{
    p.setPen(QPen(QColor(20, 150, 20), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(6, 17), QPointF(13, 25), QPointF(27, 7)}));
}

void eye(QPainter& p)
{
    p.setPen(QPen(QColor(40, 40, 40), 2));
    p.setBrush(Qt::white);
    QPainterPath path;
    path.moveTo(2, 16);
    path.quadTo(16, 2, 30, 16);
    path.quadTo(16, 30, 2, 16);
    p.drawPath(path);
    p.setBrush(QColor(40, 100, 200));
    p.drawEllipse(QPointF(16, 16), 5, 5);
}

void head(QPainter& p)
{
    p.setPen(QPen(QColor(60, 40, 20), 1.5));
    p.setBrush(QColor(240, 200, 160));
    p.drawEllipse(QPointF(16, 11), 7, 8);
    p.setBrush(QColor(70, 110, 170));
    // Angles count in sixteenths of a degree. Only the upper half of the 22 x 22 circle is drawn,
    // from y = 19 to its centre at y = 30, so the shoulders fit although the rectangle reaches
    // down to 41.
    p.drawChord(QRectF(5, 19, 22, 22), 0, 180 * 16);
}
} // namespace

QIcon RAUS()
{
    return icon([](QPainter& p) {
        dot(p, QColor(210, 40, 40));
        cross(p, Qt::white, 4);
    });
}
QIcon OK()
{
    return icon(checkMark);
}
QIcon SAFE()
{
    return icon(disk);
}
QIcon DRUCKEN()
{
    return icon(printer);
}
QIcon ADRUCK(int, int width, int height)
{
    // Width and height fall back to 32 separately: 48 and 0 give 48 x 32.
    return icon(printer, width > 0 ? width : 32, height > 0 ? height : 32);
}
QIcon DATEI()
{
    return icon(folder);
}
QIcon NEU()
{
    return icon([](QPainter& p) {
        page(p);
        p.setPen(QPen(QColor(20, 150, 20), 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(22, 18), QPointF(22, 30));
        p.drawLine(QPointF(16, 24), QPointF(28, 24));
    });
}
QIcon DELETE()
{
    return icon([](QPainter& p) {
        page(p);
        cross(p, QColor(200, 20, 20), 4);
    });
}
QIcon SUCHE()
{
    return icon(magnifier);
}
QIcon UNDO()
{
    return icon([](QPainter& p) {
        p.setPen(QPen(QColor(30, 80, 160), 4, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Starts at twelve o'clock, (17, 8), and runs 250 degrees clockwise because the span is
        // negative. The open end lies on the left, just below the middle.
        p.drawArc(QRectF(7, 8, 20, 18), 90 * 16, -250 * 16);
        p.setBrush(QColor(30, 80, 160));
        // Without this the 4-wide round pen would also outline the arrowhead and make it thicker.
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(4, 9), QPointF(15, 3), QPointF(15, 15)}));
    });
}
QIcon EDIT12()
{
    return icon([](QPainter& p) {
        p.setPen(QPen(QColor(60, 40, 10), 1.5));
        p.setBrush(QColor(240, 190, 40));
        p.drawPolygon(QPolygonF(
            {QPointF(22, 3), QPointF(29, 10), QPointF(11, 28), QPointF(4, 28), QPointF(4, 21)}));
    });
}
QIcon GRUEN8()
{
    return icon([](QPainter& p) { dot(p, QColor(30, 180, 30)); }, 8, 8);
}
QIcon ROT8()
{
    return icon([](QPainter& p) { dot(p, QColor(220, 30, 30)); }, 8, 8);
}
QIcon DISK()
{
    return icon(disk);
}
QIcon AUGE()
{
    return icon(eye, 14, 16);
}
QIcon AKOPF21()
{
    return icon(head);
}

QIcon programIcon()
{
    return icon([](QPainter& p) {
        // The gradient runs from 0 to 32 in drawing coordinates, so it scales with the picture and
        // needs no change for the 16 x 16 version.
        QLinearGradient g(0, 0, 0, 32);
        g.setColorAt(0, QColor(254, 254, 0));
        g.setColorAt(0.5, QColor(254, 0, 0));
        g.setColorAt(1, QColor(254, 255, 0));
        p.setPen(QPen(QColor(90, 20, 0), 1.5));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::black, 1.2));
        p.drawPolygon(QPolygonF({QPointF(18, 3), QPointF(8, 18), QPointF(15, 18), QPointF(12, 29),
                                 QPointF(24, 13), QPointF(17, 13)}));
    });
}

namespace
{
// One 16 x 16 image of the strip; the images the tool bar shows have pictures of their own,
// the others a neutral tile.
void stripImage(QPainter& p, int number)
{
    // The case numbers are 1-based positions in the strip. They are unrelated to those of
    // browserPicture, where 4 is the previous record and not the end of the program.
    switch (number) {
    case 4: // end of the program
        dot(p, QColor(210, 40, 40));
        cross(p, Qt::white, 5);
        break;
    case 31:
        letter(p, QStringLiteral("1"), QColor(40, 110, 200), Qt::white);
        break;
    case 42:
        letter(p, QStringLiteral("2"), QColor(20, 150, 70), Qt::white);
        break;
    case 40:
        head(p);
        break;
    case 32: // system settings
        p.setPen(QPen(QColor(60, 60, 60), 6, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 4; ++i) {
            // Four strokes through the centre, turned by 0, 45, 90 and 135 degrees, give eight
            // teeth. Saving and restoring keeps the shift and the rotation from adding up from one
            // pass to the next.
            p.save();
            p.translate(16, 16);
            p.rotate(45 * i);
            p.drawLine(QPointF(0, -13), QPointF(0, 13));
            p.restore();
        }
        p.setPen(QPen(QColor(60, 60, 60), 2));
        p.setBrush(QColor(190, 190, 190));
        // Drawn after the teeth, so that the disc hides where they cross; the white hole follows
        // for the same reason.
        p.drawEllipse(QPointF(16, 16), 9, 9);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
        break;
    case 17:
        printer(p);
        break;
    case 33:
        letter(p, QStringLiteral("?"), QColor(250, 220, 60), QColor(30, 30, 120));
        break;
    case 18:
        page(p);
        break;
    case 22:
        letter(p, QStringLiteral("i"), QColor(40, 80, 180), Qt::white);
        break;
    default:
        p.setPen(QPen(QColor(120, 120, 120), 1.5));
        p.setBrush(QColor(225, 225, 225));
        p.drawRect(QRectF(4, 4, 24, 24));
        break;
    }
}
} // namespace

namespace
{
// A filled triangle pointing left or right, with a bar at its tip when `bar`.
void step(QPainter& p, bool right, bool bar, qreal x)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 170));
    // x is the left edge of the 12-wide triangle in both directions. The bar adds 4 on the side of
    // the tip, so first (x = 12) and last (x = 8) both cover 8 to 24, centred on 16 like the plain
    // arrows at 10 to 22.
    const qreal tip = right ? x + 12 : x, back = right ? x : x + 12;
    p.drawPolygon(QPolygonF({QPointF(tip, 16), QPointF(back, 6), QPointF(back, 26)}));
    if (bar)
        p.drawRect(QRectF(right ? tip : tip - 4, 6, 4, 20));
}

void browserPicture(QPainter& p, int number)
{
    switch (number) {
    case 1: // close
        dot(p, QColor(210, 40, 40));
        cross(p, Qt::white, 5);
        break;
    case 2: // open file
        folder(p);
        break;
    case 3: // first record
        step(p, false, true, 12);
        break;
    case 4: // previous record
        step(p, false, false, 10);
        break;
    case 5: // next record
        step(p, true, false, 10);
        break;
    case 6: // last record
        step(p, true, true, 8);
        break;
    case 7: // new record
        page(p);
        p.setPen(QPen(QColor(20, 150, 70), 5));
        p.drawLine(QPointF(22, 16), QPointF(22, 30));
        p.drawLine(QPointF(15, 23), QPointF(29, 23));
        break;
    case 8: // delete record
        page(p);
        cross(p, QColor(210, 40, 40), 4);
        break;
    case 9: // form view
        letter(p, QStringLiteral("M"), QColor(90, 90, 160), Qt::white);
        break;
    case 10: // table view
        p.setPen(QPen(QColor(60, 60, 60), 1.5));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3, 5, 26, 22));
        for (qreal y : {12.0, 19.0})
            p.drawLine(QPointF(3, y), QPointF(29, y));
        for (qreal x : {12.0, 21.0})
            p.drawLine(QPointF(x, 5), QPointF(x, 27));
        break;
    case 11: // file structure
        letter(p, QStringLiteral("S"), QColor(120, 120, 120), Qt::white);
        break;
    case 12: // search
        magnifier(p);
        break;
    case 13: // replace
        letter(p, QStringLiteral("R"), QColor(200, 120, 20), Qt::white);
        break;
    case 14: // append
        letter(p, QStringLiteral("+"), QColor(20, 150, 70), Qt::white);
        break;
    case 15: // record info
        letter(p, QStringLiteral("i"), QColor(40, 80, 180), Qt::white);
        break;
    // Draws nothing; browserImage turns such numbers away earlier, since the result here would be
    // a transparent picture and not an empty icon.
    default:
        break;
    }
}
} // namespace

QIcon browserImage(int number)
{
    // The upper limit must grow together with the cases of browserPicture, otherwise a new picture
    // is never shown.
    if (number < 1 || number > 15)
        return {};
    return icon([number](QPainter& p) { browserPicture(p, number); }, 16, 16);
}

QPixmap TOOLBGP1()
{
    QPixmap strip(42 * 16, 16);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    // Each tile is painted on a pixmap of its own and then copied to x = (n - 1) * 16, so no motif
    // can spill into its neighbour. Tile 42 starts at 656 and ends the strip at 672.
    for (int n = 1; n <= 42; ++n)
        p.drawPixmap((n - 1) * 16, 0, paint(16, 16, [n](QPainter& q) { stripImage(q, n); }));
    return strip;
}

QIcon toolBarImage(int number)
{
    // The limit 42 is the tile count of TOOLBGP1 and has to change with it.
    if (number < 1 || number > 42)
        return {};
    // The whole strip is painted for one tile, so a caller that needs an image often should keep
    // the icon.
    return QIcon(TOOLBGP1().copy((number - 1) * 16, 0, 16, 16));
}

} // namespace edk::icons
