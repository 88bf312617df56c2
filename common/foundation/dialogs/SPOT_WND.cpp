#include "common/foundation/dialogs/SPOT_WND.h"

#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "platform/ui/ui.h"
#include "ui_SPOT_WND.h"

#include <QTimer>

namespace edk
{

SPOT_WND::SPOT_WND(QWidget* owner, const QString& caption, const QString& text, int durationMs)
    : QDialog(owner), ui_(new Ui::SPOT_WND), durationMs_(durationMs)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("SPOT_WND"));
    setWindowTitle(caption);
    setHelpTopic(this, QStringLiteral("Zeitbox"));
    ui_->TXT1->setText(text);
    ui_->TXT1->setWordWrap(true);
    setFixedSize(size());
}

SPOT_WND::~SPOT_WND() = default;

void SPOT_WND::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    QTimer::singleShot(durationMs_, this, [this]() { done(QDialog::Accepted); });
}

void zeigeHinweis(RunContext& context, QWidget* owner, const QString& caption, const QString& text,
                  int durationMs)
{
    SPOT_WND spot(owner, caption, text, durationMs);
    context.ui().exec(spot);
}

} // namespace edk
