// SUCH_WND: the buttons that open the side windows, the export, the service copy and the list
// print, and the menu command that opens the window.
#include "examdesk/candidates/Window_PRUEFLING.h"

#include "common/foundation/Globals.h"
#include "platform/ui/ui.h"
#include "ui_Such_wnd.h"

#include <QPushButton>

namespace edk::candidates
{

void SUCH_WND::PSHZUSATZ() {}
void SUCH_WND::PSHNOTIZ() {}
void SUCH_WND::PSHWIEDER() {}
void SUCH_WND::PSHALLPRUEFLING() {}
void SUCH_WND::PSHAUSLAG() {}
void SUCH_WND::PSHEMAIL() {}
void SUCH_WND::PSHDRUCK() {}

void SUCH_WND::PSHTOOLS()
{
    if (fremdFenster().werkzeuge)
        fremdFenster().werkzeuge(this);
}

void SUCH_WND::PSHIMPORT()
{
    if (fremdFenster().schnittstellen)
        fremdFenster().schnittstellen(this);
    lModus_ = true;
    PSHLIST();
}

void PRUEFLINGDB(QWidget* shell)
{
    SUCH_WND w(shell);
    if (w.SETUP(true))
        ui::current().exec(w);
}

} // namespace edk::candidates
