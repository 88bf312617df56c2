/*
 * Carries calls from other areas to the group area's functions and windows, adding the run context
 * where one is needed. The object keeps no state beyond its reference to the composition. Callers
 * describe a candidate's tables in the interface's own struct, which is converted here to the type
 * the table functions take.
 */
#include "examdesk/startup/GroupServices.h"

#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/groups/Window_ERFMOD.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "examdesk/startup/Composition.h"
#include "platform/ui/ui.h"

namespace edk::startup
{

// --- for capture ---
void GroupServices::chooseEntryMode(QWidget* owner)
{
    groups::erfassungsmodusWaehlen(composition_.context(), owner);
}

void GroupServices::openTaskTable(QWidget* page, const QString& fieldName)
{
    groups::SLEGRP_WND window(composition_.context(), composition_.merkwerte(), page);
    // The window is shown only if SETUP accepts the page and field; otherwise the local window is
    // destroyed unseen.
    if (window.SETUP(page, fieldName))
        composition_.context().ui().exec(window);
}

// --- for imports ---
QString GroupServices::taskTableKey(const QString& name, const QString& avnr) const
{
    return groups::TABELLENSCHLUESSEL(name, avnr);
}

// --- for candidates ---
namespace
{
// The values are passed by position, so their order must match the fields of TabellenStand.
groups::TabellenStand tableState(const groups::Services::CandidateTables& t)
{
    return {t.name, t.avnr, t.period1, t.period2};
}
} // namespace

void GroupServices::candidateSaved(QWidget* owner, const CandidateTables& before,
                                   const CandidateTables& after)
{
    groups::TABELLENNACHSPEICHERN(composition_.context(), owner, tableState(before),
                                  tableState(after));
}

void GroupServices::candidateDeleted(QWidget* owner, const CandidateTables& candidate)
{
    groups::TABELLENNACHLOESCHEN(composition_.context(), owner, tableState(candidate));
}

QFileInfoList GroupServices::candidateTables(const QString& part, const QString& period,
                                             const QString& name, const QString& avnr)
{
    return groups::TABELLENDESPRUEFLINGS(composition_.context(), part, period, name, avnr);
}

// --- for admin ---
QString GroupServices::taskTableFolder(const QString& shortPeriod)
{
    return groups::tabellenOrdner(composition_.context(), shortPeriod);
}

void GroupServices::reloadGroupConfiguration(QWidget* window, const QString* tradeArea)
{
    // A null window or one of another type fails the cast, and nothing happens.
    if (auto* konfig = dynamic_cast<groups::KONFIG_WND*>(window)) {
        // A null tradeArea leaves the window's own setting alone; a given one is set before SETUP
        // runs.
        if (tradeArea)
            konfig->setBERUF(*tradeArea);
        konfig->SETUP();
    }
}

} // namespace edk::startup
