#include "examdesk/startup/CompositionRoot.h"

#include "examdesk/admin/Services.h"
#include "examdesk/candidates/Pruefling_Tabellen.h"
#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_PSET.h"
#include "examdesk/capture_gp1/Window_ERFGP1.h"
#include "examdesk/escape_odav/ESC_Import.h"
#include "examdesk/escape_odav/Window_SCHNITT.h"
#include "examdesk/groups/Tabellen_Pflege.h"
#include "examdesk/groups/Window_ERFMOD.h"
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/groups/Window_SLEGRP.h"
#include "examdesk/imports/Csvimport_Lauf.h"
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/shell/Login.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/App.h"
#include "examdesk/startup/Composition.h"
#include "examdesk/startup/MainWindowServices.h"
#include "examdesk/tools/Services.h"
#include "examdesk/tools/Window_STD_DTA.h"
#include "platform/ui/ui.h"

#include <QPointer>

namespace edk::startup
{

void wireWindows()
{
    gp1::Gp1Fenster& gp1 = gp1::gp1Fenster();
    gp1.erfmodFenster = [](QWidget* owner) { groups::erfassungsmodusWaehlen(owner); };
    gp1.aufgabentabelle = [](QWidget* page, const QString& fieldName) {
        groups::SLEGRP_WND window(page);
        if (window.SETUP(page, fieldName))
            ui::current().exec(window);
    };
    gp1.tabellenSchluessel = groups::TABELLENSCHLUESSEL;
    gp1.suchFenster = [](QWidget* owner, const QString& period) {
        // The part-2 capture window picks among the part-2 candidates.
        const auto* fenster = dynamic_cast<const candidates::HatFenster*>(owner);
        const bool teil2 = fenster && fenster->FENSTER() == QLatin1String("GP2");
        candidates::SUCH_WND window(owner);
        if (window.SETUP(std::nullopt, 3, period, teil2))
            ui::current().exec(window);
    };
    gp1.setFenster = [](QWidget* owner) {
        candidates::SET_WND window(owner);
        if (window.SETUP())
            ui::current().exec(window);
    };
    gp1.notizFenster = [](QWidget* owner, int recno) {
        candidates::MEMO_WND window(owner);
        if (window.SETUP(uint32_t(recno)))
            ui::current().exec(window);
    };

    // The candidate window's record operations keep the candidate's task tables in step.
    using Stand = candidates::TabellenPflege::Stand;
    candidates::TabellenPflege& pflege = candidates::tabellenPflege();
    pflege.nachSpeichern = [](QWidget* owner, const Stand& a, const Stand& n) {
        groups::TABELLENNACHSPEICHERN(owner, {a.name, a.avnr, a.jahr, a.jahrG},
                                      {n.name, n.avnr, n.jahr, n.jahrG});
    };
    pflege.loeschen = [](QWidget* owner, const QString& name, const QString& avnr,
                         const QString& jahr, const QString& jahrG) {
        groups::TABELLENNACHLOESCHEN(owner, groups::TabellenStand{name, avnr, jahr, jahrG});
    };
    pflege.tabellen = [](const QString& teil, const QString& period, const QString& name,
                         const QString& avnr) {
        return groups::TABELLENDESPRUEFLINGS(teil, period, name, avnr);
    };

    // The candidate window's "Daten-Import Schnittstellen" opens the interface chooser, which
    // sets its owner up again after an import; the ESCAPE import reloads the candidate window
    // in the part it imported.
    candidates::fremdFenster().schnittstellen = escape::SCHNITTSTELLEN;
    escape::setBesitzerNeuLaden([](QWidget* owner) {
        if (auto* liste = dynamic_cast<candidates::PrueflingsListe*>(owner))
            liste->SETUP();
    });
    escape::setKandidatenNeuLaden([](QWidget* such, bool teil2) {
        if (auto* liste = dynamic_cast<candidates::PrueflingsListe*>(such))
            liste->SETUP(true, 1, QString(), teil2);
    });
    // The database tools, opened from the candidate window too, and the DBF structure viewer of
    // the group configuration. These slots are filled without a composition at hand; the tools'
    // services of a composition over the installed run context open the windows.
    candidates::fremdFenster().werkzeuge = [](QWidget* owner) {
        Composition composition(edk::run());
        composition.tools().openDatabaseTools(owner);
    };
    groups::konfigDienste().strukturFenster = [](QWidget* owner, const QString& file) {
        Composition composition(edk::run());
        composition.tools().showFileStructure(owner, file);
    };

    // The CSV import reloads the candidate window it was started from.
    imports::CsvLaufHaken& csv = imports::csvLaufHaken();
    csv.suchFensterOffen = [](QWidget* owner) {
        shell::STANDARDSHELLWINDOW* s = shell::GETSHELL(owner);
        return s && s->GETCHILD(QStringLiteral("Such_wnd"));
    };
    csv.suchListeNeu = [](QWidget* owner, bool teil2) {
        if (auto* liste =
                dynamic_cast<candidates::PrueflingsListe*>(owner ? owner->parentWidget() : nullptr))
            liste->SETUP(true, 1, QString(), teil2, false);
    };

    // The personal-number dialog of one candidate's records ("Ändern" of the additional data).
    candidates::fremdFenster().personalnummer = [](QWidget* owner, uint32_t recno) {
        Composition composition(edk::run());
        composition.tools().openPersonnelNumbers(owner, recno);
    };
}

void installAdminCommands(shell::STANDARDSHELLWINDOW& shell, Composition& composition)
{
    admin::Services& adminServices = composition.admin();
    QPointer<shell::STANDARDSHELLWINDOW> main(&shell);
    shell.setBackupCommand([main, &adminServices] {
        if (main)
            adminServices.runBackup(main, main->environment().rights());
    });
    shell.setRestoreWindowFactory([&adminServices](QWidget* owner, bool ausnahme) {
        adminServices.openRestore(owner, ausnahme);
    });
    groups::konfigDienste().berufFenster = [&adminServices](QWidget* owner, const QString& code) {
        adminServices.openTradeAreas(owner, code);
    };
}

void wireMainWindow(shell::STANDARDSHELLWINDOW& shell, Composition& composition)
{
    shell.wireCommands(commandTable(composition));
    shell.setPrintWindowFactory([](QWidget* owner, int recno, const QString& period, bool part2) {
        printing::DRUCKEN(owner, recno, period, part2);
    });
    installShellServices(shell);
    wireWindows();
    installAdminCommands(shell, composition);
    RunContext& context = composition.context();
    shell.setTableWindowFactory([&context](QWidget* owner, const QString& file, bool readOnly) {
        tools::tabellenFenster(context, owner, file, readOnly);
    });
}

void wireApplication(APP& app)
{
    // The login windows of this program: at start (PWStart) and before the group configuration.
    app.loginStep = shell::loginAtStart;
    groups::konfigLogin() = [](QWidget* owner) {
        shell::STANDARDSHELLWINDOW* main = shell::GETSHELL(owner);
        return main && shell::loginForCommand(*main, 28797);
    };
}

} // namespace edk::startup
