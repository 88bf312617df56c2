#include "platform/printkit/preview.h"
#include "platform/printkit/render.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

namespace printkit
{

namespace
{
bool g_registered = false;
constexpr int kGap = 10; // grey border around the paper, in pixels

double screenPixelsPerTenth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return (dpi > 0 ? dpi : 96.0) / 254.0;
}
} // namespace

// The paper of the current page at the current zoom, rendered once per page and zoom.
class PageView : public QWidget
{
  public:
    explicit PageView(PreviewWidget* owner) : QWidget(nullptr), owner_(owner)
    {
        setAutoFillBackground(false);
    }

    void invalidate()
    {
        cache_ = QImage();
        const QSizeF paper = pageSizeTenths(owner_->doc_, owner_->page_ - 1);
        const double s = owner_->pixelsPerTenth();
        const QSize size = paper.isEmpty()
                               ? QSize(1, 1)
                               : QSize(qCeil(paper.width() * s), qCeil(paper.height() * s));
        paperSize_ = size;
        setFixedSize(size + QSize(2 * kGap, 2 * kGap));
        update();
    }
    QSize paperSize() const { return paperSize_; }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!documentExists(owner_->doc_) || owner_->pageCount() == 0)
            return;
        const QRect paper(QPoint(kGap, kGap), paperSize_);
        if (cache_.isNull() || cache_.size() != paperSize_ * devicePixelRatioF()) {
            const double dpr = devicePixelRatioF();
            cache_ = QImage(paperSize_ * dpr, QImage::Format_RGB32);
            cache_.fill(Qt::white);
            QPainter ip(&cache_);
            renderPage(owner_->doc_, owner_->page_ - 1, ip, owner_->pixelsPerTenth() * dpr,
                       owner_->page_, owner_->pageCount());
            ip.end();
            cache_.setDevicePixelRatio(dpr);
        }
        p.drawImage(paper.topLeft(), cache_);
        p.setPen(Qt::black);
        p.drawRect(paper.adjusted(0, 0, -1, -1));
    }

  private:
    PreviewWidget* owner_;
    QImage cache_;
    QSize paperSize_;
};

// --- PreviewWidget ---------------------------------------------------------------------------

PreviewWidget::PreviewWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OPLPreview"));
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    auto* view = new PageView(this);
    view_ = view;
    scroll_->setWidget(view_);
    scroll_->setWidgetResizable(false);
    scroll_->setFrameShape(QFrame::Box);
    auto notify = [this] {
        if (vertical_)
            vertical_->update();
        if (horizontal_)
            horizontal_->update();
    };
    connect(scroll_->horizontalScrollBar(), &QScrollBar::valueChanged, this, notify);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, notify);
}

PreviewWidget::~PreviewWidget()
{
    if (doc_)
        freeDocument(doc_);
}

void PreviewWidget::setDocument(DocKey doc)
{
    if (doc == doc_)
        return;
    if (doc_)
        freeDocument(doc_);
    doc_ = retainDocument(doc) == Ok ? doc : 0;
    page_ = 1;
    refresh();
}

int PreviewWidget::pageCount() const
{
    return countPages(doc_);
}

void PreviewWidget::setZoom(int mode, int percent)
{
    if (mode == ZoomPercent) {
        zoomMode_ = ZoomPercent;
        percent_ = std::clamp(percent, 1, 500);
    } else if (mode == ZoomPageWidth || mode == ZoomWholePage) {
        zoomMode_ = mode;
    } else {
        return;
    }
    refresh();
}

double PreviewWidget::fitScale() const
{
    const QSizeF paper = pageSizeTenths(doc_, page_ - 1);
    if (paper.isEmpty())
        return screenPixelsPerTenth();
    // The area inside the scroll area's frame, from this widget's own size: the scroll area's
    // viewport learns its size only when the window is shown.
    const int frame = 2 * scroll_->frameWidth();
    const QSize area = size() - QSize(frame, frame);
    if (zoomMode_ == ZoomPageWidth) {
        // The page is taller than wide: leave room for the vertical scroll bar.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll_);
        return std::max(1, area.width() - bar - 2 * kGap - 1) / paper.width();
    }
    const double sw = std::max(1, area.width() - 2 * kGap - 1) / paper.width();
    const double sh = std::max(1, area.height() - 2 * kGap - 1) / paper.height();
    return std::min(sw, sh);
}

double PreviewWidget::pixelsPerTenth() const
{
    if (zoomMode_ == ZoomPercent)
        return screenPixelsPerTenth() * percent_ / 100.0;
    return fitScale();
}

int PreviewWidget::zoomPercent() const
{
    return qRound(pixelsPerTenth() / screenPixelsPerTenth() * 100.0);
}

QPoint PreviewWidget::paperOrigin() const
{
    return view_->mapTo(this, QPoint(kGap, kGap));
}

void PreviewWidget::attachRuler(int which, Ruler* ruler)
{
    if (!ruler)
        return;
    (which == 0 ? vertical_ : horizontal_) = ruler;
    ruler->setPreview(this);
}

void PreviewWidget::showPage(int code)
{
    const int count = pageCount();
    int page = page_;
    switch (code) {
    case NextPage:
        page = page_ + 1;
        break;
    case PreviousPage:
        page = page_ - 1;
        break;
    case FirstPage:
        page = 1;
        break;
    case LastPage:
        page = count;
        break;
    default:
        page = code;
        break;
    }
    page = std::clamp(page, 1, std::max(1, count));
    if (page == page_)
        return;
    page_ = page;
    refresh();
}

void PreviewWidget::setToolbar(Toolbar* toolbar)
{
    toolbar_ = toolbar;
    if (toolbar_)
        toolbar_->updateState();
}

void PreviewWidget::resizeEvent(QResizeEvent* event)
{
    scroll_->setGeometry(rect());
    QWidget::resizeEvent(event);
    if (zoomMode_ != ZoomPercent)
        refresh();
}

void PreviewWidget::refresh()
{
    static_cast<PageView*>(view_)->invalidate();
    if (toolbar_)
        toolbar_->updateState();
    if (vertical_)
        vertical_->update();
    if (horizontal_)
        horizontal_->update();
    emit stateChanged();
}

// --- Toolbar ---------------------------------------------------------------------------------

const std::vector<int>& Toolbar::zoomSteps()
{
    static const std::vector<int> steps = {10, 25, 50, 75, 100, 125, 150, 200, 300, 400, 500};
    return steps;
}

Toolbar::Toolbar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("OPLToolbar"));
    setAutoFillBackground(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(2);
    auto button = [this, row](const char* name, const QString& text, const QString& tip) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        row->addWidget(b);
        return b;
    };
    close_ = button("close", QStringLiteral("Schließen"), QStringLiteral("Vorschau schließen"));
    print_ = button("print", QStringLiteral("Drucken"), QStringLiteral("Dokument drucken"));
    row->addSpacing(8);
    first_ = button("first", QStringLiteral("|<"), QStringLiteral("Erste Seite"));
    previous_ = button("previous", QStringLiteral("<"), QStringLiteral("Vorherige Seite"));
    pageText_ = new QLabel(this);
    pageText_->setObjectName(QStringLiteral("pageText"));
    row->addWidget(pageText_);
    next_ = button("next", QStringLiteral(">"), QStringLiteral("Nächste Seite"));
    last_ = button("last", QStringLiteral(">|"), QStringLiteral("Letzte Seite"));
    row->addSpacing(8);
    zoomOut_ = button("zoomOut", QStringLiteral("-"), QStringLiteral("Verkleinern"));
    zoomIn_ = button("zoomIn", QStringLiteral("+"), QStringLiteral("Vergrößern"));
    pageWidth_ = button("pageWidth", QStringLiteral("Seitenbreite"),
                        QStringLiteral("Seitenbreite einpassen"));
    wholePage_ =
        button("wholePage", QStringLiteral("Ganze Seite"), QStringLiteral("Ganze Seite einpassen"));
    row->addStretch(1);

    connect(close_, &QToolButton::clicked, this, &Toolbar::closeRequested);
    connect(print_, &QToolButton::clicked, this, &Toolbar::printRequested);
    auto page = [this](int code) {
        return [this, code] {
            if (preview_)
                preview_->showPage(code);
        };
    };
    connect(first_, &QToolButton::clicked, this, page(FirstPage));
    connect(previous_, &QToolButton::clicked, this, page(PreviousPage));
    connect(next_, &QToolButton::clicked, this, page(NextPage));
    connect(last_, &QToolButton::clicked, this, page(LastPage));
    connect(zoomIn_, &QToolButton::clicked, this, [this] { zoomStep(+1); });
    connect(zoomOut_, &QToolButton::clicked, this, [this] { zoomStep(-1); });
    connect(pageWidth_, &QToolButton::clicked, this, [this] {
        if (preview_)
            preview_->setZoom(ZoomPageWidth, 100);
    });
    connect(wholePage_, &QToolButton::clicked, this, [this] {
        if (preview_)
            preview_->setZoom(ZoomWholePage, 100);
    });
    updateState();
}

void Toolbar::setPreview(PreviewWidget* preview)
{
    preview_ = preview;
    updateState();
}

void Toolbar::zoomStep(int direction)
{
    if (!preview_)
        return;
    const int now = preview_->zoomPercent();
    const auto& steps = zoomSteps();
    int next = direction > 0 ? steps.back() : steps.front();
    if (direction > 0) {
        for (const int s : steps)
            if (s > now) {
                next = s;
                break;
            }
    } else {
        for (auto it = steps.rbegin(); it != steps.rend(); ++it)
            if (*it < now) {
                next = *it;
                break;
            }
    }
    preview_->setZoom(ZoomPercent, next);
}

void Toolbar::updateState()
{
    const int page = preview_ ? preview_->currentPage() : 0;
    const int count = preview_ ? preview_->pageCount() : 0;
    pageText_->setText(count > 0 ? QStringLiteral("Seite %1 von %2").arg(page).arg(count)
                                 : QString());
    first_->setEnabled(page > 1);
    previous_->setEnabled(page > 1);
    next_->setEnabled(page < count);
    last_->setEnabled(page < count);
    const int percent = preview_ ? preview_->zoomPercent() : 100;
    zoomOut_->setEnabled(preview_ && percent > zoomSteps().front());
    zoomIn_->setEnabled(preview_ && percent < zoomSteps().back());
    pageWidth_->setEnabled(preview_);
    wholePage_->setEnabled(preview_);
    print_->setEnabled(preview_ && count > 0);
}

// --- Ruler -----------------------------------------------------------------------------------

Ruler::Ruler(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), orientation_(orientation)
{
    setObjectName(orientation == Qt::Horizontal ? QStringLiteral("OPLPreviewLinealH")
                                                : QStringLiteral("OPLPreviewLinealV"));
}

void Ruler::setPreview(PreviewWidget* preview)
{
    preview_ = preview;
    update();
}

void Ruler::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(240, 240, 240));
    p.setPen(Qt::darkGray);
    if (orientation_ == Qt::Horizontal)
        p.drawLine(0, height() - 1, width(), height() - 1);
    else
        p.drawLine(width() - 1, 0, width() - 1, height());
    if (!preview_ || preview_->pageCount() == 0)
        return;
    const QSizeF paper = pageSizeTenths(preview_->document(), preview_->currentPage() - 1);
    const double s = preview_->pixelsPerTenth();
    // Position of the paper's edge in this ruler's coordinates.
    const QPoint origin = mapFromGlobal(preview_->mapToGlobal(preview_->paperOrigin()));
    const double start = orientation_ == Qt::Horizontal ? origin.x() : origin.y();
    const double length = orientation_ == Qt::Horizontal ? paper.width() : paper.height();
    const int extent = orientation_ == Qt::Horizontal ? height() : width();
    QFont f = font();
    f.setPixelSize(std::max(7, extent / 2 - 2));
    p.setFont(f);
    // A mark every millimetre where there is room, longer every half and whole centimetre.
    const bool fine = s * 10 >= 3;
    for (int mm = 0; mm * 10 <= length; ++mm) {
        if (!fine && mm % 5 != 0)
            continue;
        const double pos = start + mm * 10 * s;
        const int len = mm % 10 == 0 ? extent / 2 : mm % 5 == 0 ? extent / 3 : extent / 5;
        if (orientation_ == Qt::Horizontal) {
            p.drawLine(QPointF(pos, extent - len), QPointF(pos, extent));
            if (mm % 10 == 0 && mm > 0 && s * 100 >= 12)
                p.drawText(QPointF(pos + 2, extent / 2.0), QString::number(mm / 10));
        } else {
            p.drawLine(QPointF(extent - len, pos), QPointF(extent, pos));
            if (mm % 10 == 0 && mm > 0 && s * 100 >= 12)
                p.drawText(QPointF(1, pos - 2), QString::number(mm / 10));
        }
    }
}

// --- registration ----------------------------------------------------------------------------

std::int32_t registerPreview()
{
    g_registered = true;
    return Ok;
}

std::int32_t unregisterPreview()
{
    g_registered = false;
    return Ok;
}

bool previewRegistered()
{
    return g_registered;
}

QWidget* createWindow(const QString& className, QWidget* parent, int x, int y, int width,
                      int height)
{
    if (!g_registered)
        return nullptr;
    QWidget* w = nullptr;
    if (className == QLatin1String("OPLPreview"))
        w = new PreviewWidget(parent);
    else if (className == QLatin1String("OPLToolbar"))
        w = new Toolbar(parent);
    else if (className == QLatin1String("OPLPreviewLineal"))
        w = new Ruler(width > height ? Qt::Horizontal : Qt::Vertical, parent);
    if (!w)
        return nullptr;
    w->setGeometry(x, y, width, height);
    w->show();
    return w;
}

} // namespace printkit
