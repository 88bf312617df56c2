/*
 * Opens the exchange area's chooser, passing it the candidates' services, which are looked up at
 * the call.
 */
#include "examdesk/startup/EscapeServices.h"

#include "examdesk/escape_odav/Window_SCHNITT.h"
#include "examdesk/startup/Composition.h"

namespace edk::startup
{

// --- for candidates ---
void EscapeServices::openInterfaceChooser(QWidget* owner)
{
    escape::SCHNITTSTELLEN(composition_.context(), owner, composition_.candidates());
}

} // namespace edk::startup
