/*
 * Shows a short modal message that ends by itself: zeigeHinweis blocks in the dialog, and the
 * closing timer starts only once the dialog is shown.
 */
#include "examdesk/capture_gp1/Window_SPOT.h"

#include "platform/ui/ui.h"
#include "ui_SPOT_WND.h"

#include <QTimer>

namespace edk::gp1
{

int& SPOT_WND::dauerMs()
{
    // One value shared by all notices; writing through the reference changes the ones shown
    // afterwards.
    static int ms = 1000;
    return ms;
}

SPOT_WND::SPOT_WND(QWidget* owner, const QString& caption, const QString& text)
    : QDialog(owner), ui_(new Ui::SPOT_WND)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("SPOT_WND"));
    setWindowTitle(caption);
    setWhatsThis(QStringLiteral("Zeitbox"));
    ui_->TXT1->setText(text);
    ui_->TXT1->setWordWrap(true);
    setFixedSize(size());
}

SPOT_WND::~SPOT_WND() = default;

void SPOT_WND::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // With the dialog as context, the pending call is dropped when the user closes early and the
    // notice is destroyed.
    QTimer::singleShot(dauerMs(), this, [this]() { done(QDialog::Accepted); });
}

void zeigeHinweis(QWidget* owner, const QString& caption, const QString& text)
{
    SPOT_WND spot(owner, caption, text);
    ui::current().exec(spot);
}

} // namespace edk::gp1
