#include "common/foundation/dialogs/WARTE_WND.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace edk
{

WARTE_WND::WARTE_WND(QWidget* oOwner, const QString& cText, const QString& defaultText)
    : QDialog(oOwner)
{
    setObjectName(QStringLiteral("WARTE_WND"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(false);
    // 141 x 38 dialog units.
    setFixedSize(212, 62);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 225));
    setPalette(pal);

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("ODCTXT1"));
    text_->setGeometry(9, 10, 191, 39);
    text_->setAlignment(Qt::AlignCenter);
    text_->setWordWrap(true);
    QString shown = cText.isEmpty() ? defaultText : cText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_->setText(shown);
}

void WARTE_WND::ENDDIALOG()
{
    done(0);
}

QString WARTE_WND::text() const
{
    return text_->text();
}

void WARTE_WND::allowCancel()
{
    if (cancel_)
        return;
    setFixedSize(212, 96);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName(QStringLiteral("PSHCANCEL"));
    cancel_->setGeometry(66, 58, 80, 26);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancelled_ = true;
        cancel_->setEnabled(false);
    });
}

} // namespace edk
