#include "certdesk/App_Druck.h"

#include "certdesk/Context.h"
#include "certdesk/Einstellungen_Druck.h"
#include "certdesk/Funktionen_Druck.h"
#include "certdesk/Tabellen_Druck.h"
#include "certdesk/Window_DRUCK.h"
#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/Startformate.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "common/foundation/dialogs/WARTE_WND.h"
#include "common/foundation/dialogs/dialog_context.h"
#include "common/foundation/print/Funktionen_Vorschau.h"
#include "common/tables/Tabellen_Dienste.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleFactory>

namespace edk::certdesk
{

namespace
{

// The two brushes of the template window: editable fields and read-only fields.
void pinselAnlegen(edk::RunContext& context)
{
    context.PINSEL_EINGABE = eingabePinsel();
    context.PINSEL_NURLESEN = QBrush(QColor(198, 198, 198));
}

void pinselFreigeben(edk::RunContext& context)
{
    context.PINSEL_EINGABE = QBrush();
    context.PINSEL_NURLESEN = QBrush();
}

// certdesk's wait box as the table services' wait box (the reorganisation of the start-up shows
// it) for the life of one START; the services are given back as they were on every way out.
class Wartebox
{
  public:
    Wartebox(ui::Ui& ui, QWidget* owner)
        : dienste_(tables::dienste()), altZeigen_(dienste_.waitBoxShow),
          altSchliessen_(dienste_.waitBoxClose)
    {
        dienste_.waitBoxShow = [this, &ui, owner](const QString& text) {
            schliessen();
            box_ = WARTE_WND(owner, text);
            box_->show();
            ui.processEvents();
        };
        dienste_.waitBoxClose = [this] { schliessen(); };
    }
    ~Wartebox()
    {
        schliessen();
        dienste_.waitBoxShow = altZeigen_;
        dienste_.waitBoxClose = altSchliessen_;
    }
    Wartebox(const Wartebox&) = delete;
    Wartebox& operator=(const Wartebox&) = delete;

  private:
    void schliessen()
    {
        if (box_)
            box_->ENDDIALOG();
        box_.reset();
    }
    tables::Dienste& dienste_;
    std::function<void(const QString&)> altZeigen_;
    std::function<void()> altSchliessen_;
    std::unique_ptr<edk::WARTE_WND> box_;
};

} // namespace

APP::APP(Context& kontext) : kontext_(kontext) {}

APP::~APP()
{
    if (window_)
        end(endedAt_ ? endedAt_ : 23);
}

void APP::end(int step)
{
    if (!endedAt_)
        endedAt_ = step;
    window_.reset();
    HAUPTFENSTERABMELDEN();
}

void APP::START()
{
    endedAt_ = 0;
    edk::RunContext& context = kontext_.run();
    Settings& settings = context.settings();
    // 1. Fixed values; 3. the program folder (the executable's own) and the warning flag.
    context.setStartValues();
    setzeFesteWerte(context);
    // 2. Run-wide formats (deleted records stay visible for the whole run).
    setRunWideFormats();
    if (!programFolder.isEmpty())
        context.PROGRAMMPFAD = tables::withSlash(programFolder);
    context.RESSOURCEN_HINWEIS = true;
    // The common dialogs reach the desktop the way certdesk does.
    dialogs::Context& dienste = dialogs::context();
    Context& kontext = kontext_;
    dienste.callMailClient = [&kontext](QWidget* owner, const QString& address) {
        CALLMAILCLIENT(kontext, owner, address);
    };
    dienste.callExplorer = [&kontext](QWidget* owner, const QString& file) {
        return CALLEXPLORER(kontext, owner, file) > 32;
    };

    // 4. A short pause.
    if (pauseMs > 0)
        context.ui().wait(pauseMs);

    // 5. The main window, hidden.
    window_ = std::make_unique<DRUCK_WND>(kontext_);
    if (verdrahten)
        verdrahten(*window_);
    window_->slotsGeaendert();
    // Lives shorter than the window, so the box never outlives its owner.
    const Wartebox wartebox(context.ui(), window_.get());

    // 6. Settings.
    REGDATENAUSLESEN(kontext_, window_.get(), QStringLiteral("Start"));

    // 7. Visual styles of the toolkit.
    setVisualStyle(settings.Visual);

    // 8. No other program of the family on this desktop.
    if (PRUEFTASK(window_.get(), CERTDESK_SUCHTEXT, 50)) {
        end(8);
        return;
    }

    // 9. The data path.
    if (settings.UserPath.trimmed().isEmpty()) {
        context.ui().error(window_.get(), QString(),
                           QStringLiteral("Serverpfad konnte nicht gefunden werden !"));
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
    if (!GUELTIGEVERSION(window_.get(), kVersionsZeileDruck)) {
        end(11);
        return;
    }

    // 12. - 14. Tables, trade areas, the width of the template file names.
    if (!DAT_PRUEF(context, window_.get())) {
        end(12);
        return;
    }
    HOLEBERUFE(window_.get());
    if (!DB_PRUEF(context, window_.get(), settings.UserPath, QStringLiteral("VORLAGEN"),
                  QStringLiteral("DATEI"), QString(), 30)) {
        end(14);
        return;
    }

    // 15. Index format; index files of the other format are left alone.
    context.STANDARDTREIBER = INDEXFORMAT(settings.UserPath);

    // 16. The start of this run.
    const QDateTime nun = jetzt();
    SAVEREG_EINZELWERT(nullptr, QStringLiteral("HKCU"), QString(), QStringLiteral("LastSession"),
                       nun.toString(QStringLiteral("dd.MM.yyyy HH:mm")), false);

    // 17. Brushes.
    pinselAnlegen(context);

    bool gezeigt = false;
    // 18. The window's set-up; false ends without showing it.
    if (window_->SETUP()) {
        // 19. Preview classes of the print kit.
        VORSCHAU_ANMELDEN();
        // 20. - 21. Where examdesk was.
        const RegWerte ort = GETREGISTRY(
            window_.get(), QString(),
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
    pinselFreigeben(context);
    DATABASECLOSE();
    tables::DATABASECLOSE();
    end(gezeigt ? 0 : 18);
}

} // namespace edk::certdesk
