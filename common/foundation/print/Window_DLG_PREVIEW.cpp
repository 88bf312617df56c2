#include "common/foundation/print/Window_DLG_PREVIEW.h"

#include "common/foundation/help/HelpKey.h"
#include "common/foundation/print/AUSGABE.h"
#include "common/foundation/print/Window_MDIDRUCKVORSCHAU.h"
#include "platform/printkit/preview.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>

namespace edk
{

namespace pk = printkit;

DLG_PREVIEW_::DLG_PREVIEW_(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("_DLG_PREVIEW"));
    setWindowTitle(QStringLiteral("Vorschau-Dialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setSizeGripEnabled(true);
    setHelpTopic(this, helpTopic());
}

DLG_PREVIEW::DLG_PREVIEW(QWidget* owner, AUSGABE& document)
    : DLG_PREVIEW_(owner), document_(document)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize area = screen ? screen->size() : QSize(1024, 768);
    const int width = area.width() - area.width() / 5;
    const int height = area.height() - area.height() / 5;

    buildKitWindows(this, document_.DOCUMENT_HANDLE(), width, height, height, toolbar_, preview_,
                    horizontal_, vertical_, [this](int message) { DISPATCH(message); });

    resize(width, height);
    // Centred on the owner's window, or on the screen without one.
    const QRect frame = owner ? owner->window()->frameGeometry()
                              : (screen ? screen->geometry() : QRect(QPoint(0, 0), area));
    move(frame.center() - QPoint(width / 2, height / 2));
    MOVEWINDOW();
}

void DLG_PREVIEW::MOVEWINDOW()
{
    layoutKitWindows(width(), height(), toolbar_, preview_, horizontal_, vertical_);
}

void DLG_PREVIEW::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    MOVEWINDOW();
}

bool DLG_PREVIEW::DISPATCH(int message)
{
    if (message == kToolbarClose)
        done(0);
    else if (message == kToolbarPrint)
        document_.DOC_DRUCKEN(QString(), 1, this);
    return true;
}

bool DLG_PREVIEW::ERSTESEITE()
{
    if (preview_)
        preview_->showPage(pk::FirstPage);
    return true;
}

bool DLG_PREVIEW::NAECHSTESEITE()
{
    if (preview_)
        preview_->showPage(pk::NextPage);
    return true;
}

bool DLG_PREVIEW::VORHERIGESEITE()
{
    if (preview_)
        preview_->showPage(pk::PreviousPage);
    return true;
}

bool DLG_PREVIEW::LETZTESEITE()
{
    if (preview_)
        preview_->showPage(pk::LastPage);
    return true;
}

bool DLG_PREVIEW::SEITEEINPASSEN()
{
    if (preview_)
        preview_->setZoom(pk::ZoomWholePage, 100);
    return true;
}

bool DLG_PREVIEW::BREITEEINPASSEN()
{
    if (preview_)
        preview_->setZoom(pk::ZoomPageWidth, 100);
    return true;
}

bool DLG_PREVIEW::ZEIGESEITE(int page)
{
    if (preview_)
        preview_->showPage(page);
    return true;
}

bool DLG_PREVIEW::SETZEZOOMFAKTOR(int percent)
{
    if (preview_)
        preview_->setZoom(pk::ZoomPercent, percent);
    return true;
}

} // namespace edk
