// The command table of the main menu: which method each command number calls, with the
// composition's context and area services handed to the windows it opens; every command of the
// menu has its line and its method here. The start-up hands the table to the main window
// (STANDARDSHELLWINDOW::wireCommands); only the start-up knows the areas' windows.
#include "examdesk/admin/Services.h"
#include "examdesk/admin/Window_INTUP.h"
#include "examdesk/admin/Window_JAHRWAHL.h"
#include "examdesk/admin/Window_PFAD.h"
#include "examdesk/admin/Window_REORG.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/capture_gp2/Window_ERFGP2.h"
#include "examdesk/escape_odav/Window_ESC.h"
#include "examdesk/escape_odav/Window_ESCOUT.h"
#include "examdesk/escape_odav/Window_OUT_ODAV.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "examdesk/imports/Window_IN_CSV.h"
#include "examdesk/imports/Window_IN_ODAV.h"
#include "examdesk/imports/Window_PUNKTEIMP.h"
#include "examdesk/imports/dbf/Window_IN_DBF.h"
#include "examdesk/printing/Window_DRUCK_LZ.h"
#include "examdesk/printing/Window_OUT_CSV.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "examdesk/printing/Window_STATISTIK.h"
#include "examdesk/shell/Empty_Menu.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Login.h"
#include "examdesk/shell/Shell_Maintenance.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/AreaForwarders.h"
#include "examdesk/startup/CandidateServices.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/startup/CompositionRoot.h"
#include "examdesk/tools/Window_AVNRDAT.h"
#include "examdesk/tools/Window_DBTOOLS.h"
#include "examdesk/tools/Window_FILT.h"
#include "examdesk/tools/Window_PLAUSIB.h"
#include "examdesk/xhandwerk/Window_IN_XHW.h"
#include "examdesk/xhandwerk/Window_OUT_XHW.h"

namespace edk::startup
{

namespace
{
using namespace edk::shell;
using S = STANDARDSHELLWINDOW;

// The menu's right check, the login before the command, the main window's services and the
// other areas' windows, handed to the group configuration.
groups::GroupsShell groupsShell(S& s, Composition& c)
{
    // The callbacks set below hold references to the main window and the composition, not copies,
    // so the returned value must not be used once either of them is gone. The KONFIG row builds a
    // fresh one for each call.
    groups::GroupsShell k;
    // Only the context is fixed here; owner, rights and command number come from the group
    // configuration when it asks, and the answer of requireRight goes back to it unchanged.
    k.requireRight = [&c](QWidget* owner, const QString& rights, int command) {
        return requireRight(c.context(), owner, rights, command);
    };
    // The widget handed in is ignored: the login runs for the main window. 28797 is the number of
    // the KONFIG row in commandTable, so the two have to change together.
    k.login = [&s](QWidget*) { return loginForCommand(s, 28797); };
    k.open = [&s](QWidget* owner, const QString& file) { s.CALLEXPLORER(owner, file); };
    // Both pointers lead to the same AreaForwarders object, seen through two interfaces:
    // showFileStructure goes on to the composition's tools service, openTradeAreas to its admin
    // service.
    k.tools = &c.forwarders();
    k.admin = &c.forwarders();
    k.closeIcon = icons::RAUS();
    k.saveIcon = icons::SAFE();
    k.printIcon = icons::DRUCKEN();
    return k;
}
} // namespace

// The composition is captured by reference and asked for its services when a command runs, not
// while the table is built. It must therefore outlive the returned table. Command 28767, for
// example, fetches c.admin() at the click and calls runBackup on it.
std::vector<CommandBinding> commandTable(Composition& c)
{
    // A row holds the command number, the method name and one of two callables. Most commands use
    // the third place, which receives just the main window. The imports and exports from 28774 to
    // 28783 leave it null and use the fifth, which also receives the owner widget: 28775 opens
    // CSVIMPORT over o, not over the main window.
    return {
        {28752, "GP1ERFASSEN",
         [&c](S& s) {
             // Takes the main window as a reference, where most other rows pass its address as
             // owner. GP2ERFASSEN below gets the same arguments, and both share the composition's
             // merkwerte() with LAUFZETTEL and DRUCKTABELLE.
             gp1::GP1ERFASSEN(c.context(), c.merkwerte(), s, c.groups(), c.candidates());
         },
         nullptr},
        {28753, "GP2ERFASSEN",
         [&c](S& s) {
             gp2::GP2ERFASSEN(c.context(), c.merkwerte(), s, c.groups(), c.candidates());
         },
         nullptr},
        {28755, "FILEEXIT", [](S& s) { s.FILEEXIT(); }, nullptr},
        {28757, "PRUEFLINGDB",
         [&c](S& s) { candidates::PRUEFLINGDB(c.context(), candidateNeighbours(c), &s); }, nullptr},
        {28758, "AVNRWECHSEL",
         [&c](S& s) {
             // The right is checked before the window opens; on false the command ends here
             // without opening anything. The number repeats the one at the head of the row, so a
             // renumbered command needs both changed.
             if (requireRight(c.context(), &s, 28758))
                 tools::AVNRWECHSEL(c.context(), c.candidates(), c.groups(), &s);
         },
         nullptr},
        {28759, "DB_TOOLS", [&c](S& s) { tools::DB_TOOLS(c.context(), c.groups(), &s); }, nullptr},
        {28760, "PUNKTEIMPORT", [&c](S& s) { imports::PUNKTEIMPORT(c.context(), &s, c.groups()); },
         nullptr},
        {28761, "PLAUSIBILITAET", [&c](S& s) { tools::PLAUSIBILITAET(c.context(), &s); }, nullptr},
        {28763, "REINDEX", [](S& s) { INDEXNEU(s); }, nullptr},
        {28764, "DBFNEU", [](S& s) { DBFNEU(s); }, nullptr},
        {28765, "REORG",
         [&c](S& s) {
             // RECHTESTRING is read when the command runs, so rights set after the table was built
             // are the ones that count. The other rows that pass it work the same way.
             admin::REORG(c.context(), c.tools(), c.imports(), &s, s.context().RECHTESTRING);
         },
         nullptr},
        {28767, "SICHERN", [&c](S& s) { c.admin().runBackup(&s, s.context().RECHTESTRING); },
         nullptr},
        {28768, "KPLSICHIMPORT", [](S& s) { s.KPLSICHIMPORT(); }, nullptr},
        {28770, "DELETETEMP", [](S& s) { s.DELETETEMP(); }, nullptr},
        {28771, "DATAWINDOW",
         [](S& s) {
             // The login step comes first, and FILEOPEN is skipped when it returns false. The
             // number passed has to stay equal to that of the row, as with 28772 below.
             if (loginForCommand(s, 28771))
                 s.FILEOPEN();
         },
         nullptr},
        {28772, "RECHERCHE",
         [&c](S& s) {
             if (loginForCommand(s, 28772))
                 tools::RECHERCHE(c.context(), &s);
         },
         nullptr},
        {28774, "DBFIMPORT", nullptr, nullptr,
         [&c](S&, QWidget* o) { imports::DBFIMPORT(c.context(), o, c.groups()); }},
        {28775, "CSVIMPORT", nullptr, nullptr,
         [&c](S&, QWidget* o) { imports::CSVIMPORT(c.context(), o, c.candidates()); }},
        {28776, "ESCAPEIMPORT", nullptr, nullptr,
         [&c](S&, QWidget* o) { escape::ESCAPEIMPORT(c.context(), o, c.candidates()); }},
        {28777, "ODAVIMPORT", nullptr, nullptr,
         [&c](S&, QWidget* o) { imports::ODAVIMPORT(c.context(), o); }},
        {28778, "BUEIMPORT", nullptr, nullptr,
         [&c](S&, QWidget* o) { xhw::BUEIMPORT(c.context(), o, c.candidates()); }},
        {28780, "CSVEXPORT", nullptr, nullptr,
         [&c](S& s, QWidget* o) { printing::CSVEXPORT(c.context(), o, s.context().RECHTESTRING); }},
        {28781, "ESCAPEOUT", nullptr, nullptr,
         [&c](S&, QWidget* o) { escape::ESCAPEOUT(c.context(), o); }},
        {28782, "ODAVOUT", nullptr, nullptr,
         [&c](S&, QWidget* o) { escape::ODAVOUT(c.context(), o); }},
        {28783, "BUEOUT", nullptr, nullptr, [&c](S&, QWidget* o) { xhw::BUEOUT(c.context(), o); }},
        {28785, "DRUCKEN", [](S& s) { s.DRUCKEN(); }, nullptr},
        {28786, "DRUCKNIEDERZEUG", [](S& s) { s.DRUCKNIEDERZEUG(); }, nullptr},
        {28787, "LAUFZETTEL",
         [&c](S& s) {
             printing::LAUFZETTEL_WND(c.context(), c.merkwerte(), &s, s.context().RECHTESTRING);
         },
         nullptr},
        {28788, "DRUCKTABELLE",
         [&c](S& s) {
             groups::DRUCKTABELLE(c.context(), c.merkwerte(), &s, s.context().RECHTESTRING);
         },
         nullptr},
        {28789, "STATISTIK",
         [&c](S& s) { printing::STATISTIK(c.context(), &s, s.context().RECHTESTRING); }, nullptr},
        {28791, "PLISTE",
         [&c](S& s) { printing::PLISTE(c.context(), &s, s.context().RECHTESTRING); }, nullptr},
        {28793, "FILEPRINTERSETUP", [](S& s) { s.FILEPRINTERSETUP(); }, nullptr},
        {28795, "DATENPFADSCHNELL",
         [&c](S& s) { admin::DATENPFADSCHNELL(c.context(), &s, s.context().RECHTESTRING); },
         nullptr},
        {28796, "PFAD_IN",
         [&c](S& s) { admin::PFAD_IN(c.context(), &s, s.context().RECHTESTRING); }, nullptr},
        {28797, "KONFIG",
         [&c](S& s) {
             // The groupsShell value lets the group configuration reach the right check, the
             // login, the file opener and the windows of other areas without including them. Its
             // structure viewer, for example, runs from k.tools through
             // AreaForwarders::showFileStructure to the composition's tools service.
             groups::KONFIG(c.context(), &s, s.context().RECHTESTRING, {}, groupsShell(s, c));
         },
         nullptr},
        {28799, "PRUEFERDB", [&c](S& s) { candidates::PRUEFERDB(c.context(), &s); }, nullptr},
        {28801, "INTERNETSETUP",
         [&c](S& s) { admin::INTERNETSETUP(c.context(), &s, s.context().RECHTESTRING); }, nullptr},
        {28802, "MANUELLUPDATE", [](S& s) { MANUELLUPDATE(s); }, nullptr},
        {28804, "ZUGANG", [](S& s) { ZUGANG(s); }, nullptr},
        {28806, "STARTHILFE", [](S& s) { s.STARTHILFE(); }, nullptr},
        {28807, "HILFEMENUE", [](S& s) { s.HILFEMENUE(); }, nullptr},
        {28808, "HILFEINDEX", [](S& s) { s.HILFEINDEX(); }, nullptr},
        {32031, "HELPABOUTDIALOG", [](S& s) { s.HELPABOUTDIALOG(); }, nullptr},
        {28813, "INTERNETURL", [](S& s) { s.INTERNETURL(); }, nullptr},
    };
}

} // namespace edk::startup
