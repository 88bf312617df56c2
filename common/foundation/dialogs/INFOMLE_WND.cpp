#include "common/foundation/dialogs/INFOMLE_WND.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/dialogs/dialog_farben.h"
#include "ui_INFOMLE_WND.h"

#include <QResizeEvent>
#include <QStyle>

namespace edk
{

namespace
{
const QString WINDOW_NAME = QStringLiteral("INFOMLE_WND");
}

void SETDYNHEIGHT(QWidget* c, int nDelta)
{
    c->resize(c->width(), c->height() + nDelta);
}

void SETDYNWIDTH(QWidget* c, int nDelta)
{
    c->resize(c->width() + nDelta, c->height());
}

void SETDYNXPOS(QWidget* c, int nDelta)
{
    c->move(c->x() + nDelta, c->y());
}

void SETDYNYPOS(QWidget* c, int nDelta)
{
    c->move(c->x(), c->y() + nDelta);
}

void SETDYNPOS(QWidget* c, int nX, int nY, int nWidth, int nHeight)
{
    c->setGeometry(nX, nY, nWidth, nHeight);
}

INFOMLE_WND::INFOMLE_WND(edk::RunContext& context, QWidget* oOwner)
    : QDialog(oOwner), context_(context), ui_(new Ui::INFOMLE_WND)
{
    ui_->setupUi(this);
    setObjectName(WINDOW_NAME);
    setModal(true);
    setSizeGripEnabled(true);
    dialogs::hintergrund(ui_->ODCMLE1, context_.PINSEL_WEISS);
    dialogs::hintergrund(ui_->ODCTXT1, context_.PINSEL_FARBE2);
    DYNALIGNMENT(ui_->ODCMLE1, DynAlign::WIDTH_AND_HEIGHT);
    DYNALIGNMENT(ui_->OCCPSHCANCEL, DynAlign::X_AND_Y);
    connect(ui_->OCCPSHCANCEL, &QPushButton::clicked, this, &INFOMLE_WND::PSHCANCEL);
    POSTINIT();
}

INFOMLE_WND::~INFOMLE_WND() = default;

void INFOMLE_WND::POSTINIT()
{
    // Never smaller than built.
    minSize_ = size();
    setMinimumSize(minSize_);
    const std::array<int, 4> p = HOLEWINDOWPARAM(context_, this);
    curSize_ = size();
    laidOut_ = true;
    if (p[2] >= 1 && p[3] >= 1)
        resize(std::max(p[2], minSize_.width()), std::max(p[3], minSize_.height()));
    if (p[0] != 0 && p[1] != 0)
        move(p[0], p[1]);
    context_.mainWindow().fitIntoScreen(this, true);
}

bool INFOMLE_WND::SETUP(const QString& cText, const QString& cRecordNumber)
{
    QString t = cText;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui_->ODCMLE1->setPlainText(t);
    if (!cRecordNumber.isEmpty())
        ui_->ODCTXT1->setText(cRecordNumber);
    ui_->OCCPSHCANCEL->setFocus();
    return true;
}

INFOMLE_WND& INFOMLE_WND::REGISTERDYNCONTROL(QWidget* oControl, Axis axis)
{
    dyn_.append({oControl, axis});
    return *this;
}

void INFOMLE_WND::DYNALIGNMENT(QWidget* c, DynAlign align)
{
    switch (align) {
    case DynAlign::X:
        REGISTERDYNCONTROL(c, Axis::X);
        break;
    case DynAlign::Y:
        REGISTERDYNCONTROL(c, Axis::Y);
        break;
    case DynAlign::X_AND_Y:
        REGISTERDYNCONTROL(c, Axis::X).REGISTERDYNCONTROL(c, Axis::Y);
        break;
    case DynAlign::WIDTH:
        REGISTERDYNCONTROL(c, Axis::WIDTH);
        break;
    case DynAlign::Y_AND_WIDTH:
        REGISTERDYNCONTROL(c, Axis::Y).REGISTERDYNCONTROL(c, Axis::WIDTH);
        break;
    case DynAlign::HEIGHT:
        REGISTERDYNCONTROL(c, Axis::HEIGHT);
        break;
    case DynAlign::X_AND_HEIGHT:
        REGISTERDYNCONTROL(c, Axis::X).REGISTERDYNCONTROL(c, Axis::HEIGHT);
        break;
    case DynAlign::WIDTH_AND_HEIGHT:
        REGISTERDYNCONTROL(c, Axis::WIDTH).REGISTERDYNCONTROL(c, Axis::HEIGHT);
        break;
    }
}

void INFOMLE_WND::SETDYNCONTROLS(int dW, int dH)
{
    setUpdatesEnabled(false);
    for (const Entry& e : dyn_) {
        switch (e.axis) {
        case Axis::X:
            SETDYNXPOS(e.control, dW);
            break;
        case Axis::Y:
            SETDYNYPOS(e.control, dH);
            break;
        case Axis::WIDTH:
            SETDYNWIDTH(e.control, dW);
            break;
        case Axis::HEIGHT:
            SETDYNHEIGHT(e.control, dH);
            break;
        }
    }
    setUpdatesEnabled(true);
}

void INFOMLE_WND::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    if (!laidOut_ || isMinimized())
        return; // restoring lays the controls out from the size kept before
    const QSize now = e->size();
    const int dW = now.width() - curSize_.width();
    const int dH = now.height() - curSize_.height();
    curSize_ = now;
    if (dW != 0 || dH != 0)
        SETDYNCONTROLS(dW, dH);
}

void INFOMLE_WND::moveEvent(QMoveEvent* e)
{
    QDialog::moveEvent(e);
    if (isVisible())
        context_.mainWindow().fitIntoScreen(this, false);
}

void INFOMLE_WND::PSHCANCEL()
{
    SAVEWINDOWPARAM(context_, this,
                    {QString::number(x()), QString::number(y()), QString::number(width()),
                     QString::number(height())});
    done(2);
}

void INFOMLE_WND::reject()
{
    PSHCANCEL();
}

QString INFOMLE_WND::text() const
{
    return ui_->ODCMLE1->toPlainText();
}

QString INFOMLE_WND::recordNumber() const
{
    return ui_->ODCTXT1->text();
}

} // namespace edk
