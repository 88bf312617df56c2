#include "examdesk/startup/GroupServices.h"

#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/groups/Window_ERFMOD.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "examdesk/startup/Composition.h"
#include "platform/ui/ui.h"

namespace edk::startup
{

// --- for capture ---
void GroupServices::chooseEntryMode(QWidget* owner)
{
    groups::erfassungsmodusWaehlen(owner);
}

void GroupServices::openTaskTable(QWidget* page, const QString& fieldName)
{
    groups::SLEGRP_WND window(page);
    if (window.SETUP(page, fieldName))
        composition_.context().ui().exec(window);
}

QString GroupServices::taskTableKey(const QString& name, const QString& avnr)
{
    return groups::TABELLENSCHLUESSEL(name, avnr);
}

} // namespace edk::startup
