/*
 * One widget class serves all area pages; the number of the model passed in sets the object name
 * and help topic. The constructor builds the form, lets the base class wire the point fields,
 * colours the result fields, connects boxes and button to the model and then shows it. The task
 * table is reached through a hook set from outside.
 */
#include "examdesk/capture_gp2/Window_TC2_PAGE.h"

#include "common/foundation/help/HelpKey.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"

#include "ui_TC2_Page1.h"

#include <QCheckBox>
#include <QPushButton>

namespace edk::gp2
{

TC2_PAGE1::TC2_PAGE1(RunContext& context, QWidget* owner, Bereichsseite& modell)
    : Punktfeldseite(context, owner, modell), ui_(new Ui::TC2_Page1), m_(modell)
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("TC2_PAGE%1").arg(modell.nummer()));
    edk::setHelpTopic(this, modell.nummer() == 1 ? QStringLiteral("Gruppe_G") : QString());
    punktfelderVerdrahten(18, 13);
    ui_->CHK2->setToolTip(
        QStringLiteral("Rückstellung nur im Prüflings-Dialog (erw.Daten) möglich"));
    // The labels are looked up by object name, 111 giving "TXT111", so setupUi must have run and a
    // renamed label would yield null here.
    for (int n : {1,   111, 112, 113, 114, 115, 121, 122, 123, 124, 125, 131, 132, 133, 134,
                  135, 136, 141, 142, 143, 144, 145, 161, 162, 163, 164, 165, 181, 201, 150})
        setzeHintergrund(context, findChild<QWidget*>(QStringLiteral("TXT%1").arg(n)),
                         Pinsel::Weiss);
    for (int n : {401, 402, 403, 404, 405, 501, 502, 503, 504, 505, 406, 407})
        setzeHintergrund(context, findChild<QWidget*>(QStringLiteral("TXT%1").arg(n)),
                         Pinsel::Tuerkis);
    // The result label is long for its cell; a smaller font keeps it whole.
    QFont klein = ui_->LBL178->font();
    klein.setPointSize(7);
    ui_->LBL178->setFont(klein);
    // clicked fires on user action but not on setChecked, so setting a box from code does not come
    // back as BUTTONCLICK.
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this](bool on) { m_.BUTTONCLICK(1, on); });
    connect(ui_->CHK2, &QCheckBox::clicked, this, [this](bool on) { m_.BUTTONCLICK(2, on); });
    connect(ui_->PSHSINN, &QPushButton::clicked, this, [this]() { m_.PSHSINN(); });
    modellZeigen();
}

TC2_PAGE1::~TC2_PAGE1() = default;

// Gives an empty function while no hook is set; otherwise the field name is captured by value, but
// the page must outlive the returned call.
std::function<void()> TC2_PAGE1::aufgabentabelleFuer(const QString& fieldName)
{
    if (!aufgabentabelle)
        return {};
    return [this, fieldName]() { aufgabentabelle(*this, fieldName); };
}

// Null when the top-level window is not an ERFGP2_WND.
groups::AufgabentabelleErfassung* TC2_PAGE1::ERFASSUNGSFENSTER() const
{
    // The page sits in the window's tab control; its window is the capture window.
    return qobject_cast<ERFGP2_WND*>(window());
}

} // namespace edk::gp2
