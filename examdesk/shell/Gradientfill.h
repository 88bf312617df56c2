// The painted background of the main window's client area: a colour gradient from yellow at the
// top through red in the middle back to yellow at the bottom, with a text drawn in white over a
// black shadow; or a tiled bitmap with the text; or a centred bitmap. Every resize repaints the
// whole area so that the gradient and the centred text follow the new size.
#pragma once

#include <QColor>
#include <QMdiArea>
#include <QPixmap>
#include <QString>

class QPainter;

namespace edk::shell
{

// Colour of pixel row i (1 = top) of a gradient n rows high.
QColor gradientRowColor(int i, int n);

// GRADIENTFILL: one solid row per pixel row over the whole rectangle.
void GRADIENTFILL(QPainter& p, const QRect& area);
// PEDRAWTEXT: bold italic serif text of 40 points, a black shadow 6 pixels right and down, then
// white; with line breaks each line centred from the top edge, else one centred line.
void PEDRAWTEXT(QPainter& p, const QRect& area, const QString& text);
// DRAWSHELLBITMAP: the bitmap tiled unscaled from the top-left corner.
void DRAWSHELLBITMAP(QPainter& p, const QRect& area, const QPixmap& bitmap);
// CENTREBITMAP: centred, or stretched over the area when larger than it.
void CENTREBITMAP(QPainter& p, const QRect& area, const QPixmap& bitmap);

class ShellClientArea : public QMdiArea
{
    Q_OBJECT
  public:
    enum class Mode { None = 0, Gradient = 1, TiledBitmap = 2, CentredBitmap = 3 };

    explicit ShellClientArea(QWidget* parent = nullptr);

    void setGradient(const QString& text);      // mode 1 with the text
    void setTiledBitmap(const QPixmap& bitmap); // mode 2, keeps the text
    void setTiledText(const QString& text);     // mode 2 with the text
    void setCentredBitmap(const QPixmap& bitmap);

    Mode mode() const { return mode_; }
    QString text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    Mode mode_ = Mode::None;
    QString text_;
    QPixmap bitmap_;
};

} // namespace edk::shell
