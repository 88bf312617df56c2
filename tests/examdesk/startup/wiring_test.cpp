// The start-up connects the windows of different feature areas: after it, no factory slot that a
// window offers for another area's window is left empty.
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/candidates/Pruefling_Tabellen.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/imports/Csvimport_Lauf.h"
#include "examdesk/startup/CompositionRoot.h"

#include <gtest/gtest.h>

using namespace edk;

TEST(StartupWiring, EveryCrossAreaSlotIsConnected)
{
    startup::wireWindows();
    const gp1::Gp1Fenster& gp1 = gp1::gp1Fenster();
    EXPECT_TRUE(gp1.suchFenster && gp1.setFenster && gp1.notizFenster && gp1.erfmodFenster &&
                gp1.aufgabentabelle && gp1.tabellenSchluessel);
    const candidates::TabellenPflege& pflege = candidates::tabellenPflege();
    EXPECT_TRUE(pflege.nachSpeichern && pflege.loeschen && pflege.tabellen);
    const candidates::FremdFenster& fremd = candidates::fremdFenster();
    EXPECT_TRUE(fremd.werkzeuge && fremd.schnittstellen && fremd.personalnummer);
    const imports::CsvLaufHaken& csv = imports::csvLaufHaken();
    EXPECT_TRUE(csv.suchFensterOffen && csv.suchListeNeu);
    EXPECT_TRUE(groups::konfigDienste().strukturFenster);
    // The name key the capture windows use is the task-table module's own.
    EXPECT_EQ(gp1.tabellenSchluessel(QStringLiteral("Müller-Lüdenscheidt, Jörg"),
                                     QStringLiteral("12.345")),
              QStringLiteral("MllerLdenscheidtJrg") + QChar(127) + QStringLiteral("12345"));
}
