#include "examdesk/startup/GroupServices.h"

#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/startup/Composition.h"

namespace edk::startup
{

// --- for admin ---
QString GroupServices::taskTableKey(const QString& name, const QString& avnr)
{
    return groups::TABELLENSCHLUESSEL(name, avnr);
}

QString GroupServices::taskTableFolder(const QString& shortPeriod)
{
    return groups::tabellenOrdner(shortPeriod);
}

void GroupServices::reloadGroupConfiguration(QWidget* window, const QString* tradeArea)
{
    if (auto* konfig = dynamic_cast<groups::KONFIG_WND*>(window)) {
        if (tradeArea)
            konfig->setBERUF(*tradeArea);
        konfig->SETUP();
    }
}

// --- for tools ---
QFileInfoList GroupServices::candidateTaskTables(const QString& part, const QString& period,
                                                 const QString& name, const QString& avnr)
{
    return groups::TABELLENDESPRUEFLINGS(part, period, name, avnr);
}

} // namespace edk::startup
