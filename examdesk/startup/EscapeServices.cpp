#include "examdesk/startup/EscapeServices.h"

#include "examdesk/escape_odav/Window_SCHNITT.h"

namespace edk::startup
{

// --- for candidates ---
void EscapeServices::openInterfaceChooser(QWidget* owner)
{
    escape::SCHNITTSTELLEN(owner);
}

} // namespace edk::startup
