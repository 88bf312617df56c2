/*
 * Passes a request for a result list on to the printing area's DRUCKEN, adding the run context
 * taken from the composition.
 */
#include "examdesk/startup/PrintingServices.h"

#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/startup/Composition.h"

namespace edk::startup
{

void PrintingServices::openResultList(QWidget* owner, int recno, const QString& period, bool part2)
{
    printing::DRUCKEN(composition_.context(), owner, recno, period, part2);
}

} // namespace edk::startup
