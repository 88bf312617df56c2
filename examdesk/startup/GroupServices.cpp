#include "examdesk/startup/GroupServices.h"

#include "examdesk/groups/Tabellen_Pflege.h"

namespace edk::startup
{

// --- for imports ---
QString GroupServices::taskTableKey(const QString& name, const QString& avnr) const
{
    return groups::TABELLENSCHLUESSEL(name, avnr);
}

} // namespace edk::startup
