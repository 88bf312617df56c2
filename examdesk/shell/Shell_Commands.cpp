// The command table of the main menu: which method each command number calls. A command whose
// window is not part of the program yet has no method here and names the part it waits for; it
// stays in the menu, greyed, until its line gets a method.
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/imports/Window_IN_CSV.h"
#include "examdesk/imports/Window_IN_DBF.h"
#include "examdesk/imports/Window_IN_ODAV.h"
#include "examdesk/imports/Window_PUNKTEIMP.h"
#include "examdesk/shell/Empty_Menu.h"
#include "examdesk/shell/Login.h"
#include "examdesk/shell/Shell_Maintenance.h"
#include "examdesk/shell/Standard_Shell.h"

namespace edk::shell {

namespace {
using S = STANDARDSHELLWINDOW;
} // namespace

const std::vector<CommandBinding>& commandBindings()
{
    static const std::vector<CommandBinding> table = {
        {28752, "GP1ERFASSEN", nullptr, "capture_gp1: ERFGP1_WND"},
        {28753, "GP2ERFASSEN", nullptr, "capture_gp2: ERFGP2_WND"},
        {28755, "FILEEXIT", [](S& s) { s.FILEEXIT(); }, nullptr},
        {28757, "PRUEFLINGDB", nullptr, "candidates: SUCH_WND"},
        {28758, "AVNRWECHSEL", nullptr, "tools: AVNRDAT_WND"},
        {28759, "DB_TOOLS", nullptr, "tools: TOOL_WND"},
        {28760, "PUNKTEIMPORT", [](S& s) { imports::PUNKTEIMPORT(&s); }, nullptr},
        {28761, "PLAUSIBILITAET", nullptr, "tools: PLAUS_WND"},
        {28763, "REINDEX", [](S& s) { INDEXNEU(s); }, nullptr},
        {28764, "DBFNEU", [](S& s) { DBFNEU(s); }, nullptr},
        {28765, "REORG", nullptr, "admin: REORG_WND"},
        {28767, "SICHERN", nullptr, "admin: SICH_WND (setBackupCommand)"},
        {28768, "KPLSICHIMPORT", nullptr, "admin: SICHIMPORT_WND (setRestoreWindowFactory)"},
        {28770, "DELETETEMP", [](S& s) { s.DELETETEMP(); }, nullptr},
        {28771, "DATAWINDOW", [](S& s) { if (loginForCommand(s, 28771)) s.FILEOPEN(); }, nullptr},
        {28772, "RECHERCHE", nullptr, "login: loginForCommand(s, 28772) first; tools: FILT_WND"},
        {28774, "DBFIMPORT", [](S& s) { imports::DBFIMPORT(&s); }, nullptr},
        {28775, "CSVIMPORT", [](S& s) { imports::CSVIMPORT(&s); }, nullptr},
        {28776, "ESCAPEIMPORT", nullptr, "escape_odav: ESC_WND"},
        {28777, "ODAVIMPORT", [](S& s) { imports::ODAVIMPORT(&s); }, nullptr},
        {28778, "BUEIMPORT", nullptr, "xhandwerk: BUE_IN_WND"},
        {28780, "CSVEXPORT", nullptr, "printing: ERGEB_WND"},
        {28781, "ESCAPEOUT", nullptr, "escape_odav: ESCOUT_WND"},
        {28782, "ODAVOUT", nullptr, "escape_odav: OUT_ODAV_WND"},
        {28783, "BUEOUT", nullptr, "xhandwerk: BUE_WND"},
        {28785, "DRUCKEN", nullptr, "printing: DRUCK_WND (setPrintWindowFactory)"},
        {28786, "DRUCKNIEDERZEUG", [](S& s) { s.DRUCKNIEDERZEUG(); }, nullptr},
        {28787, "LAUFZETTEL", nullptr, "printing: DRUCKLZ_WND"},
        {28788, "DRUCKTABELLE", nullptr, "groups: SLEGRP_WND"},
        {28789, "STATISTIK", nullptr, "printing: STAT_WND"},
        {28791, "PLISTE", nullptr, "printing: PLISTE_WND"},
        {28793, "FILEPRINTERSETUP", [](S& s) { s.FILEPRINTERSETUP(); }, nullptr},
        {28795, "DATENPFADSCHNELL", nullptr, "admin: JAHRWAHL_WND"},
        {28796, "PFAD_IN", nullptr, "admin: PFAD_WND"},
        // The login before the configuration runs through groups::konfigLogin(), which the
        // start-up points at loginForCommand().
        {28797, "KONFIG", [](S& s) { groups::KONFIG(&s, s.environment().rights()); }, nullptr},
        {28799, "PRUEFERDB", nullptr, "candidates: PRUEFER_WND"},
        {28801, "INTERNETSETUP", nullptr, "admin: INTUP_WND"},
        {28802, "MANUELLUPDATE", [](S& s) { MANUELLUPDATE(s); }, nullptr},
        {28804, "ZUGANG", [](S& s) { ZUGANG(s); }, nullptr},
        {28806, "STARTHILFE", [](S& s) { s.STARTHILFE(); }, nullptr},
        {28807, "HILFEMENUE", [](S& s) { s.HILFEMENUE(); }, nullptr},
        {28808, "HILFEINDEX", [](S& s) { s.HILFEINDEX(); }, nullptr},
        {32031, "HELPABOUTDIALOG", nullptr, "dialogs: HELPABOUT (setAboutBoxFactory)"},
        {28813, "INTERNETURL", [](S& s) { s.INTERNETURL(); }, nullptr},
    };
    return table;
}

void STANDARDSHELLWINDOW::wireCommands()
{
    for (const MenuEntry& e : menuTable())
        if (e.type == MenuEntry::Type::Item)
            setHandler(e.number, {});
    for (const CommandBinding& b : commandBindings())
        if (b.run)
            setHandler(b.number, [this, run = b.run] { run(*this); });
}

} // namespace edk::shell
