/*
 * Passes backup, restore and trade-area requests on to the admin area's functions, adding the
 * composition's context and, except for the restore, its groups service. The owner, rights,
 * exceptPeriod and code of the caller go through unchanged.
 */
#include "examdesk/startup/AdminServices.h"

#include "examdesk/admin/Window_KONFIGBERUF.h"
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"
#include "examdesk/admin/Window_SICHERN.h"
#include "examdesk/startup/Composition.h"

namespace edk::startup
{

void AdminServices::runBackup(QWidget* owner, const QString& rights)
{
    admin::SICHERN(composition_.context(), composition_.groups(), owner, rights);
}

void AdminServices::openRestore(QWidget* owner, bool exceptPeriod)
{
    admin::wiederherstellungOeffnen(composition_.context(), owner, exceptPeriod);
}

void AdminServices::openTradeAreas(QWidget* owner, const QString& code)
{
    admin::berufeKonfigurieren(composition_.context(), composition_.groups(), owner, code);
}

} // namespace edk::startup
