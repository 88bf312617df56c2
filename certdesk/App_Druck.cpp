#include "certdesk/App_Druck.h"

#include "certdesk/Context.h"
#include "certdesk/Einstellungen_Druck.h"
#include "certdesk/Funktionen_Druck.h"
#include "certdesk/Tabellen_Druck.h"
#include "certdesk/Window_DRUCK.h"
#include "common/foundation/Fensterplatz.h"
#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/Startformate.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/foundation/print/Funktionen_Vorschau.h"
#include "common/tables/DataPathChecks.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyleFactory>

namespace edk::certdesk
{

namespace
{

// The main window's services of certdesk: the common dialogs reach the desktop the way certdesk
// does, and the table runs show certdesk's wait box over the main window (the reorganisation of
// the start-up shows it). Everything else stays with the services that were set on the context
// before, so that certdesk adds to them rather than replacing them.
class ProgrammDienste final : public edk::MainWindowServices
{
  public:
    ProgrammDienste(Context& kontext, edk::MainWindowServices& vorher,
                    const std::unique_ptr<DRUCK_WND>& fenster)
        : edk::MainWindowServices(kontext.run()), kontext_(kontext), vorher_(vorher),
          fenster_(fenster)
    {
    }
    ~ProgrammDienste() override { schliessen(); }
    edk::MainWindowServices& vorher() const { return vorher_; }

    void callMailClient(QWidget* owner, const QString& address) override
    {
        CALLMAILCLIENT(kontext_, owner, address);
    }
    bool callExplorer(QWidget* owner, const QString& file) override
    {
        return CALLEXPLORER(kontext_, owner, file) > 32;
    }
    void showWaitBox(const QString& text) override
    {
        schliessen();
        box_ = new edk::WARTE_WND(fenster_.get(), text);
        box_->show();
        context_.ui().processEvents();
    }
    void closeWaitBox() override { schliessen(); }

    void fitIntoScreen(QWidget* window, bool force) override
    {
        vorher_.fitIntoScreen(window, force);
    }
    int freeResourcesPercent() override { return vorher_.freeResourcesPercent(); }
    std::unique_ptr<Progress> progress(QWidget* owner, const QString& caption) override
    {
        return vorher_.progress(owner, caption);
    }
    void showReport(QWidget* owner, const QString& text) override
    {
        vorher_.showReport(owner, text);
    }
    void enableMainMenu(bool enable) override { vorher_.enableMainMenu(enable); }
    void showStatusText(const QString& text) override { vorher_.showStatusText(text); }
    void setBusyPointer(bool busy) override { vorher_.setBusyPointer(busy); }
    QString checkRequirements(QWidget* owner) override { return vorher_.checkRequirements(owner); }
    void sendToChildren(const QString& method) override { vorher_.sendToChildren(method); }
    bool addMdiChild(QWidget* child, int showState) override
    {
        return vorher_.addMdiChild(child, showState);
    }

  private:
    void schliessen()
    {
        if (box_) {
            box_->ENDDIALOG();
            delete box_.data();
        }
    }
    Context& kontext_;
    edk::MainWindowServices& vorher_;
    const std::unique_ptr<DRUCK_WND>& fenster_;
    QPointer<edk::WARTE_WND> box_;
};

} // namespace

APP::APP(Context& kontext) : kontext_(kontext) {}

APP::~APP()
{
    if (window_)
        end(endedAt_ ? endedAt_ : 23);
    dienstAbmelden();
}

void APP::dienstAbmelden()
{
    if (!dienste_)
        return;
    edk::RunContext& context = kontext_.run();
    // Only when they are still the context's: the ones before them are set again.
    if (&context.mainWindow() == dienste_.get())
        context.setMainWindow(&static_cast<ProgrammDienste&>(*dienste_).vorher());
    dienste_.reset();
}

void APP::end(int step)
{
    if (!endedAt_)
        endedAt_ = step;
    // The wait box goes before the window it stands over.
    if (dienste_)
        dienste_->closeWaitBox();
    window_.reset();
    HAUPTFENSTERABMELDEN();
}

void APP::START()
{
    endedAt_ = 0;
    edk::RunContext& context = kontext_.run();
    Settings& settings = context.settings();
    // 1. Fixed values; 3. the program folder (the executable's own) and the warning flag.
    context.setStartValues(programFolder);
    setzeFesteWerte(context);
    // 2. Run-wide formats (deleted records stay visible for the whole run).
    setRunWideFormats();
    // certdesk's services of the main window, for the life of the program.
    dienstAbmelden();
    dienste_ = std::make_unique<ProgrammDienste>(kontext_, context.mainWindow(), window_);
    context.setMainWindow(dienste_.get());

    // 4. A short pause.
    if (pauseMs > 0)
        context.ui().wait(pauseMs);

    // 5. The main window, hidden.
    window_ = std::make_unique<DRUCK_WND>(kontext_);
    // The windows opened over it open centred on it, within the screen.
    new WindowPlacer(*window_);
    if (verdrahten)
        verdrahten(*window_);
    window_->slotsGeaendert();

    // 6. Settings.
    REGDATENAUSLESEN(kontext_, window_.get(), QStringLiteral("Start"));

    // 7. Visual styles of the toolkit.
    setVisualStyle(settings.Visual);

    // 8. No other program of the family on this desktop.
    if (PRUEFTASK(context, window_.get(), CERTDESK_SUCHTEXT, 50)) {
        end(8);
        return;
    }

    // 9. The data path.
    // No data path yet (examdesk never ran for this user): say how one comes about.
    if (settings.UserPath.trimmed().isEmpty()) {
        context.ui().error(
            window_.get(), QStringLiteral("Datenpfad fehlt"),
            QStringLiteral("Serverpfad konnte nicht gefunden werden !\r\n\r\nEs ist noch kein "
                           "Datenpfad eingerichtet. Starten Sie zuerst einmal das "
                           "Erfassungsprogramm \u201eZivavevedezariz OZ21 Udev 1+2\u201c, es legt "
                           "den Datenpfad an. Danach kann dieses Druckprogramm gestartet "
                           "werden."));
        end(9);
        return;
    }
    settings.UserPath = tables::withSlash(settings.UserPath.trimmed());

    // 10. The national module.
    if (!loadNationalModule()) {
        context.ui().error(
            window_.get(), QString(),
            QStringLiteral("Nationalitäts-Modul GERMAN.DLL konnte nicht geladen werden !"));
        end(10);
        return;
    }

    // 11. The installed version.
    if (!GUELTIGEVERSION(context, window_.get(), kVersionsZeileDruck)) {
        end(11);
        return;
    }

    // 12. - 14. Tables, trade areas, the width of the template file names.
    if (!DAT_PRUEF(context, window_.get())) {
        end(12);
        return;
    }
    HOLEBERUFE(context, window_.get());
    if (!DB_PRUEF(context, window_.get(), settings.UserPath, QStringLiteral("VORLAGEN"),
                  QStringLiteral("DATEI"), QString(), 30)) {
        end(14);
        return;
    }

    // 15. Index format; index files of the other format are left alone.
    tables::useDataPathDriver(context, settings.UserPath, tables::OtherIndexFiles::Keep);

    // 16. The start of this run.
    const QDateTime nun = jetzt();
    SAVEREG_EINZELWERT(context, nullptr, QStringLiteral("HKCU"), QString(),
                       QStringLiteral("LastSession"),
                       nun.toString(QStringLiteral("dd.MM.yyyy HH:mm")), false);

    // 17. Brushes; the template window's read-only fields are grey.
    createBrushes(context, QColor(198, 198, 198));

    bool gezeigt = false;
    // 18. The window's set-up; false ends without showing it.
    if (window_->SETUP()) {
        // 19. Preview classes of the print kit.
        VORSCHAU_ANMELDEN();
        // 20. - 21. Where examdesk was.
        const RegWerte ort = GETREGISTRY(
            context, window_.get(), QString(),
            {regAnfrage(QStringLiteral("OriginX"), 25), regAnfrage(QStringLiteral("OriginY"), 25)});
        const int x = static_cast<int>(leadingNumber(ort[0].text.trimmed()));
        const int y = static_cast<int>(leadingNumber(ort[1].text.trimmed()));
        origin_ = FENSTERPOS(x, y, window_->width(), window_->height());
        if (origin_.x() != 0 && origin_.y() != 0)
            window_->move(origin_);
        // 22. In the normal state at the stored place, else centred.
        centred_ = origin_.x() <= 0;
        if (centred_) {
            if (const QScreen* screen = QGuiApplication::primaryScreen())
                window_->move(screen->availableGeometry().center() - window_->rect().center());
        }
        window_->raise();
        gezeigt = true;
        context.ui().exec(*window_);
    }

    // 23. Release.
    VORSCHAU_ABMELDEN();
    releaseBrushes(context);
    DATABASECLOSE(context);
    tables::DATABASECLOSE(context);
    end(gezeigt ? 0 : 18);
}

} // namespace edk::certdesk
