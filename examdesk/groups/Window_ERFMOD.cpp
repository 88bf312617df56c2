/*
 * Offers three radio buttons of which a click is both choice and confirmation. SETUP presses the
 * button of the current mode before the dialog is shown; a click then goes through waehle, and
 * each way of cancelling ends in PSHCANCEL.
 */
#include "examdesk/groups/Window_ERFMOD.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_ERFMOD_WND.h"

namespace edk::groups
{

ERFMOD_WND::ERFMOD_WND(edk::RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(new Ui::ERFMOD_WND)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("ErfassModus"));
    setModal(true);
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    // The signal is clicked and not toggled: setChecked in SETUP does not raise it, so
    // preselecting neither stores nor closes.
    connect(ui_->RB3, &QRadioButton::clicked, this, [this] { waehle(QStringLiteral("3")); });
    connect(ui_->RB2, &QRadioButton::clicked, this, [this] { waehle(QStringLiteral("2")); });
    connect(ui_->RB1, &QRadioButton::clicked, this, [this] { waehle(QStringLiteral("1")); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
}

// Defined here because the unique_ptr needs the complete Ui type to delete it.
ERFMOD_WND::~ERFMOD_WND() = default;

bool ERFMOD_WND::SETUP()
{
    // A reference, so the assignment below changes the run's settings themselves.
    QString& mode = context_.settings().ErfassModus;
    if (mode == QLatin1String("1")) {
        ui_->RB1->setChecked(true);
    } else if (mode == QLatin1String("2")) {
        ui_->RB2->setChecked(true);
    } else {
        ui_->RB3->setChecked(true);
        mode = QStringLiteral("3");
    }
    return true;
}

void ERFMOD_WND::waehle(const QString& mode)
{
    context_.settings().ErfassModus = mode;
    SAVEREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                       QStringLiteral("ErfassModus"), mode, false);
    accept();
}

void ERFMOD_WND::PSHCANCEL()
{
    // The base class is called by name; plain reject() would come back here without end.
    QDialog::reject();
}

void ERFMOD_WND::reject()
{
    PSHCANCEL();
}

bool erfassungsmodusWaehlen(edk::RunContext& context, QWidget* owner)
{
    ERFMOD_WND dialog(context, owner);
    if (!dialog.SETUP())
        return false;
    context.ui().exec(dialog);
    return true;
}

} // namespace edk::groups
