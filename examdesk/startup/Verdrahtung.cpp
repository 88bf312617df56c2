/*
 * Fills the slots of the shared Gp1Fenster object with functions of the groups area; a second call
 * merely assigns the same values again.
 */
#include "examdesk/startup/Verdrahtung.h"

#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/groups/Window_ERFMOD.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "platform/ui/ui.h"

namespace edk::startup
{

void fensterVerdrahten()
{
    gp1::Gp1Fenster& gp1 = gp1::gp1Fenster();
    gp1.erfmodFenster = [](QWidget* owner) { groups::erfassungsmodusWaehlen(owner); };
    // Captures nothing, so it stays valid after this function returns; with no context at hand, it
    // runs the window through ui::current().
    gp1.aufgabentabelle = [](QWidget* page, const QString& fieldName) {
        groups::SLEGRP_WND window(page);
        if (window.SETUP(page, fieldName))
            ui::current().exec(window);
    };
    gp1.tabellenSchluessel = groups::TABELLENSCHLUESSEL;
}

} // namespace edk::startup
