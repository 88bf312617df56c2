#include "common/foundation/dialogs/DLGFEEDBACK.h"

#include "common/foundation/Globals.h"
#include "common/foundation/dialogs/dialog_farben.h"
#include "platform/ui/ui.h"
#include "ui_FEEDB_WND_FORM.h"

#include <QCloseEvent>
#include <QStyle>
#include <QTime>
#include <algorithm>

namespace edk
{

DLGFEEDBACK::DLGFEEDBACK(edk::RunContext& context, QWidget* oOwner, CancelToken* cancel)
    : QDialog(oOwner), context_(context), cancel_(cancel), ui_(new Ui::FEEDB_WND_FORM)
{
    ui_->setupUi(this);
    setFixedSize(size());
    // No close box: the window closes when the run ends or through its own button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    ui_->OCCPSHCANCEL->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui_->ODCBARFEEDBACK->setRange(1, 100);
    ui_->ODCBARFEEDBACK->reset();
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->ODCTXTPERCENT), static_cast<QWidget*>(ui_->ODCTXT1),
          static_cast<QWidget*>(ui_->ODCTXT2), static_cast<QWidget*>(ui_->ODCTXT3)})
        dialogs::hintergrund(w, context_.PINSEL_FARBE2);
    QPalette bar = ui_->ODCBARFEEDBACK->palette();
    bar.setColor(QPalette::Base, QColor(240, 240, 240));
    bar.setColor(QPalette::Highlight, QColor(0, 120, 215));
    ui_->ODCBARFEEDBACK->setPalette(bar);
    start_.start();
    connect(ui_->OCCPSHCANCEL, &QPushButton::clicked, this, &DLGFEEDBACK::PSHCANCEL);
}

DLGFEEDBACK::~DLGFEEDBACK() = default;

void DLGFEEDBACK::COUNT(quint32 n)
{
    nCount_ = n == 0 ? 1 : n;
}

void DLGFEEDBACK::LASTREC(quint32 n)
{
    nLastRec_ = n;
    ui_->ODCTXT3->setText(QString::number(n));
}

void DLGFEEDBACK::CANCEL(bool canCancel)
{
    canCancel_ = canCancel;
    if (!canCancel)
        ui_->OCCPSHCANCEL->setEnabled(false);
}

QString DLGFEEDBACK::elapsed() const
{
    return QTime(0, 0)
        .addSecs(static_cast<int>(start_.elapsed() / 1000))
        .toString(QStringLiteral("hh:mm:ss"));
}

void DLGFEEDBACK::setBar(quint32 nCurrent)
{
    // Whole percent, cut. The bar keeps its range 1..100: a position below or above it is
    // pulled to the nearest end, as a progress control does, so the first steps of a long run
    // already show their message and the bar reads 100 once the run passes its total.
    const quint64 pos = static_cast<quint64>(nCurrent) * 100u / nCount_;
    ui_->ODCBARFEEDBACK->setValue(static_cast<int>(std::clamp<quint64>(pos, 1u, 100u)));
}

bool DLGFEEDBACK::UPDATE(quint32 nCurrent, const std::optional<QString>& cText)
{
    context_.ui().processEvents();
    setBar(nCurrent);
    ui_->ODCTXT1->setText(elapsed());
    ui_->ODCTXT2->setText(recNo_);
    const int pos = ui_->ODCBARFEEDBACK->value();
    if (pos != nCurrent_) {
        nCurrent_ = pos;
        if (cText)
            ui_->ODCTXTFEEDBACK->setText(*cText);
        if (percent_)
            ui_->ODCTXTPERCENT->setText(QString::number(pos) + QStringLiteral(" %"));
    }
    return !cancelled_;
}

bool DLGFEEDBACK::UPDATEBAR(quint32 nCurrent)
{
    context_.ui().processEvents();
    setBar(nCurrent);
    const int pos = ui_->ODCBARFEEDBACK->value();
    if (pos != nCurrent_) {
        nCurrent_ = pos;
        if (percent_) {
            ui_->ODCTXT1->setText(elapsed());
            ui_->ODCTXTPERCENT->setText(QString::number(pos) + QStringLiteral(" %"));
        }
    }
    return !cancelled_;
}

bool DLGFEEDBACK::UPDATETEXT(const QString& cText, const QString& cRecText)
{
    context_.ui().processEvents();
    recNo_ = cRecText;
    ui_->ODCTXTFEEDBACK->setText(cText);
    ui_->ODCTXT1->setText(elapsed());
    ui_->ODCTXT2->setText(recNo_);
    return !cancelled_;
}

void DLGFEEDBACK::ENDDIALOG()
{
    if (ended_)
        return;
    ended_ = true;
    done(CLOSED);
}

void DLGFEEDBACK::PSHCANCEL()
{
    if (!canCancel_)
        return;
    cancelled_ = true;
    if (cancel_)
        cancel_->request();
    ENDDIALOG();
    context_.ui().processEvents();
}

void DLGFEEDBACK::reject()
{
    // Esc marks the run as cancelled; the window stays open until the run ends it.
    cancelled_ = true;
}

void DLGFEEDBACK::closeEvent(QCloseEvent* e)
{
    if (ended_)
        e->accept();
    else
        e->ignore();
}

QString DLGFEEDBACK::messageText() const
{
    return ui_->ODCTXTFEEDBACK->text();
}
QString DLGFEEDBACK::percentText() const
{
    return ui_->ODCTXTPERCENT->text();
}
QString DLGFEEDBACK::timeText() const
{
    return ui_->ODCTXT1->text();
}
QString DLGFEEDBACK::recordText() const
{
    return ui_->ODCTXT2->text();
}
QString DLGFEEDBACK::totalText() const
{
    return ui_->ODCTXT3->text();
}
int DLGFEEDBACK::barPosition() const
{
    return ui_->ODCBARFEEDBACK->value();
}

} // namespace edk
