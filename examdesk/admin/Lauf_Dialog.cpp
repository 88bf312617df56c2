/*
 * Turns reject and close into cancel requests while laeuft_ is set, leaving the dialog open.
 */
#include "examdesk/admin/Lauf_Dialog.h"

#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"

#include <QCloseEvent>

namespace edk::admin
{

void LaufDialog::abbrechenOderSchliessen()
{
    if (laeuft_) {
        abbruch_.request();
        return;
    }
    // Qualified, since a plain reject() would dispatch back here through the override and recurse
    // endlessly.
    QDialog::reject();
}

void LaufDialog::reject()
{
    abbrechenOderSchliessen();
}

void LaufDialog::closeEvent(QCloseEvent* event)
{
    if (laeuft_) {
        abbruch_.request();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace edk::admin
