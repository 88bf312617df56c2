#include "common/foundation/dialogs/RunWindow.h"

namespace edk
{

void RunWindow::PSHCANCEL()
{
    if (laeuft_) {
        abbruch_.request();
        return;
    }
    QDialog::reject();
}

} // namespace edk
