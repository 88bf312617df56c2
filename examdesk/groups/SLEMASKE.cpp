/*
 * Handles the two inputs that set this field apart from a plain line edit: the "+" key and the
 * double-click. Both depend on what setBesitzer() stored, and each falls back to QLineEdit when
 * its part is missing. A double-click runs through the examiner check and the field name test to
 * SLEGRUPPE(), which shows the modal window.
 */
#include "examdesk/groups/SLEMASKE.h"

#include "common/foundation/Globals.h"
#include "examdesk/groups/Services.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "platform/ui/ui.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>

namespace edk::groups
{

SLEMASKE::SLEMASKE(QWidget* parent) : QLineEdit(parent) {}

bool SLEMASKE::oeffnetTabelle(const QString& fieldName)
{
    static const QStringList kErste = {QStringLiteral("1"), QStringLiteral("4"),
                                       QStringLiteral("7"), QStringLiteral("10"),
                                       QStringLiteral("13")};
    // The first three characters are cut off unchecked: "SLE7" leaves "7" and matches, "SLE8" does
    // not.
    return kErste.contains(fieldName.mid(3));
}

void SLEMASKE::keyPressEvent(QKeyEvent* event)
{
    if (merkwerte_ && event->text() == QLatin1String("+")) {
        setText(merkwerte_->LETZTER_WERT.trimmed());
        focusNextPrevChild(true);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SLEMASKE::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The owner is held in a QPointer, so one already destroyed gives null here and the plain
    // behaviour follows.
    auto* seite = dynamic_cast<AufgabentabelleSeite*>(besitzer_.data());
    AufgabentabelleErfassung* erfassung = seite ? seite->ERFASSUNGSFENSTER() : nullptr;
    if (event->button() != Qt::LeftButton || !erfassung || !context_) {
        QLineEdit::mouseDoubleClickEvent(event);
        return;
    }
    // True means the check failed and has shown its box, so the click ends here. It runs before
    // the name test, hence for the other fields of a page too.
    if (erfassung->PRUEFCBEX()) {
        event->accept();
        return;
    }
    if (oeffnetTabelle(objectName())) {
        event->accept();
        SLEGRUPPE(objectName());
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

void SLEMASKE::SLEGRUPPE(const QString& fieldName)
{
    auto* seite = dynamic_cast<AufgabentabelleSeite*>(besitzer_.data());
    AufgabentabelleErfassung* erfassung = seite ? seite->ERFASSUNGSFENSTER() : nullptr;
    if (!erfassung || !context_ || !merkwerte_)
        return;
    QTabWidget* tab = erfassung->TAB();
    QWidget* page = tab && tab->currentWidget() ? tab->currentWidget() : besitzer_.data();
    {
        SLEGRP_WND window(*context_, *merkwerte_, besitzer_);
        if (window.SETUP(page, fieldName))
            context_->ui().exec(window);
    }
    setFocus();
}

} // namespace edk::groups
