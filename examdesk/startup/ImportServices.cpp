/*
 * Opens the DBF import with the run context and the groups' services, looked up at the call.
 */
#include "examdesk/startup/ImportServices.h"

#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/startup/Composition.h"

namespace edk::startup
{

// --- for admin ---
void ImportServices::openDbfImport(QWidget* owner)
{
    imports::DBFIMPORT(composition_.context(), owner, composition_.groups());
}

} // namespace edk::startup
