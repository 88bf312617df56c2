/*
 * Ties the widgets of one group tab to its Gruppenseite model: the constructor builds the form,
 * wires fields and boxes to the model, then shows the model's state.
 */
#include "examdesk/capture_gp1/Window_TC1_PAGE.h"

#include "common/foundation/help/HelpKey.h"
#include "ui_TC1_Page1.h"

#include <QCheckBox>

namespace edk::gp1
{

TC1_PAGE1::TC1_PAGE1(RunContext& context, QWidget* owner, Gruppenseite& modell)
    : Punktfeldseite(context, owner, modell), ui_(new Ui::TC1_Page1), m_(modell),
      fenster_(qobject_cast<ERFGP1_WND*>(owner))
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("TC1_PAGE%1").arg(modell.nummer()));
    edk::setHelpTopic(this, QStringLiteral("Gruppe"));
    punktfelderVerdrahten(21, 13);
    // The row label carries the talk-phase divisor as well; a smaller font keeps it in its cell.
    QFont klein = ui_->TXT129->font();
    klein.setPointSize(7);
    ui_->TXT129->setFont(klein);
    // clicked comes from the user's action and not from setChecked, so ticks set by code do not
    // run back into the model.
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this](bool on) { m_.BUTTONCLICK(1, on); });
    connect(ui_->CHK2, &QCheckBox::clicked, this, [this](bool on) { m_.BUTTONCLICK(2, on); });
    modellZeigen();
}

TC1_PAGE1::~TC1_PAGE1() = default;

std::function<void()> TC1_PAGE1::aufgabentabelleFuer(const QString& fieldName)
{
    if (!aufgabentabelle)
        return {};
    // The function keeps the field name by value but reads the hook again when it runs.
    return [this, fieldName]() { aufgabentabelle(*this, fieldName); };
}

} // namespace edk::gp1
