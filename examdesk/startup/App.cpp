#include "examdesk/startup/App.h"

#include "common/foundation/Funktionen_API.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Startformate.h"
#include "common/foundation/dialogs/START_WND.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "common/foundation/print/Funktionen_Vorschau.h"
#include "common/foundation/update/Funktionen_WinHTTP.h"
#include "common/tables/Berufe.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Reindex.h"
#include "common/tables/RunTables.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Zeitraumordner.h"
#include "examdesk/imports/dbf/Dbfimport_Rueckweg.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/CompositionRoot.h"
#include "examdesk/startup/Installation.h"
#include "examdesk/startup/MainWindowServices.h"
#include "examdesk/startup/Startchecks.h"
#include "examdesk/tools/Auslagerung_Journal.h"
#include "platform/registry/registry.h"
#include "platform/ui/ui.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QStyleFactory>
#include <QTranslator>

#include <utility>

namespace edk::startup
{

namespace
{

using edk::kCrLf;

// Ends the message loop once the watched main window has closed (a close that QUERYCLOSE
// refused leaves the window open and the loop running). The closing questions run loops of
// their own while the window is still shown, so a look at the close request alone comes too
// early: the window is looked at again whenever it is hidden, and its destruction ends the loop
// at once, whichever loop happens to be running then.
class CloseWatcher : public QObject
{
  public:
    CloseWatcher(QWidget* window, QEventLoop* loop) : window_(window), loop_(loop)
    {
        window->installEventFilter(this);
        connect(window, &QObject::destroyed, this, [this] { loop_->quit(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == window_ && (event->type() == QEvent::Close || event->type() == QEvent::Hide))
            QMetaObject::invokeMethod(
                this, [this] { check(); }, Qt::QueuedConnection);
        return false;
    }
    void check()
    {
        if (!window_ || !window_->isVisible())
            loop_->quit();
    }

  private:
    QPointer<QWidget> window_;
    QEventLoop* loop_;
};

} // namespace

APP::APP(Composition& composition) : composition_(composition) {}

APP::~APP()
{
    if (shell_)
        end(endedAt_ ? endedAt_ : 29);
}

void APP::end(int step)
{
    if (!endedAt_)
        endedAt_ = step;
    if (shell_) {
        shell_->endWithoutQuestions();
        shell_->close();
        removeShellServices(*shell_);
        shell_.reset();
    }
    HAUPTFENSTERABMELDEN();
}

void APP::runMessageLoop()
{
    QEventLoop loop;
    CloseWatcher watcher(shell_.get(), &loop);
    if (!shell_->isVisible())
        return;
    loop.exec();
}

void APP::START()
{
    endedAt_ = 0;
    edk::RunContext& context = composition_.context();
    Settings& settings = context.settings();

    // 1. Fixed values: title, version date, product word, cipher key (Globals).
    // 3. Program folder, the flags, the default rights and the empty user name.
    context.setStartValues(programFolder);
    // 2. Run-wide formats.
    setRunWideFormats();

    // 4. A short pause.
    if (pauseMs > 0)
        context.ui().wait(pauseMs);

    // The installer's job on a machine that has never seen the program.
    ERSTINSTALLATION(context);

    // 5. All settings of the start.
    REGDATENAUSLESEN(context, nullptr, QStringLiteral("Start"));

    // 6. Without a data path nothing can run.
    if (settings.UserPath.trimmed().isEmpty()) {
        context.ui().information(
            nullptr, QStringLiteral("Benutzer-Datenpfad"),
            QStringLiteral("Fehlender Eintrag oder Problem bei Zugriff auf den Datenpfad in den "
                           "Einstellungen.") +
                kCrLf +
                QStringLiteral("Möglicherweise haben Sie nicht genügend Rechte um dieses "
                               "Programm auszuführen.") +
                kCrLf + QStringLiteral("Tragen Sie den Datenpfad in der Einstellungsdatei") +
                kCrLf + QDir::toNativeSeparators(registry::fileOf(registry::Hive::CurrentUser)) +
                kCrLf + QStringLiteral("im Bereich [INIFolder] als UserPath=... ein.") + kCrLf +
                QStringLiteral("Andernfalls kontaktieren Sie bitte den Administrator. Abbruch "
                               "des Programmes."));
        end(6);
        return;
    }
    settings.UserPath = withSlash(settings.UserPath.trimmed());

    // 7. Visual styles of the toolkit: the themed style when on, the classic one when off.
    setVisualStyle(settings.Visual);

    // 8. The main window, hidden. From here on records marked as deleted are hidden.
    shell_ = std::make_unique<shell::STANDARDSHELLWINDOW>(context, opener);
    // Until the start checks passed, closing it asks nothing.
    shell_->endWithoutQuestions();
    context.runTables().hideDeleted = true;
    wireMainWindow(*shell_, composition_);

    // 10. No second program of the family on this desktop. Checked before the login, so that a
    // start that is refused anyway does not ask for a password first.
    if (PRUEFTASK(context, shell_.get(), context.PROGRAMMTITEL + QStringLiteral(" * Version"))) {
        end(10);
        return;
    }

    // A restore of the data folder cut off between its renames is followed before anything
    // reads or lays down the folder: the login reads its user table, and a fresh installation's
    // data path would take its name. While another workstation's restore swaps it, or where its
    // record cannot be followed and the folder is missing, the start ends after the box.
    const tables::CutOffRestore cutOffRestore =
        tables::followCutOffRestore(context, shell_.get(), settings.UserPath);
    if (cutOffRestore == tables::CutOffRestore::Running ||
        (cutOffRestore == tables::CutOffRestore::Refused &&
         !QFileInfo(settings.UserPath).isDir())) {
        end(15);
        return;
    }

    // 9. Login. The login step decides whether one is due: with PWStart on, and whenever the
    // data path's user table holds an administrator, whatever this user's PWStart says.
    if (settings.PWStart || loginStep) {
        if (loginStep) {
            // The login's input fields use the brush of editable fields.
            createBrushes(context);
            if (!loginStep(*shell_)) {
                releaseBrushes(context);
                end(9);
                return;
            }
        } else {
            context.ui().information(
                shell_.get(), QStringLiteral("Anmeldung"),
                QStringLiteral("Die Anmeldung beim Programmstart ist eingeschaltet, "
                               "dieses Programm enthält aber kein Anmeldefenster.") +
                    kCrLf +
                    QStringLiteral("Ohne Anmeldung werden keine Rechte vergeben. "
                                   "Abbruch des Programms."));
            end(9);
            return;
        }
    }

    // Only now, with no other instance at work, a fresh installation's data path that holds
    // nothing yet gets its tables and folders.
    DATENPFADEINRICHTEN_ERSTSTART(context, nullptr);

    // 11. The national module.
    if (!loadNationalModule()) {
        context.ui().error(
            shell_.get(), QStringLiteral("Fehler"),
            QStringLiteral("Nationalitäts-Modul GERMAN.DLL konnte nicht geladen werden !"));
        end(11);
        return;
    }

    // 12. Start paths and the temporary folder.
    const QString dataPath = settings.UserPath;
    context.STARTDATENPFAD = dataPath;
    context.setTempFolder(TEMPPATHREG(context, shell_.get()));

    // 13. The update check when it is due.
    if (settings.UpdateInfo &&
        updateCheckDue(settings.UpdateDatum, settings.Intervall, QDate::currentDate())) {
        if (INTERNETUPDATE(context, shell_.get())) {
            end(13);
            return;
        }
    }

    // The data folder itself comes first: a path that cannot be a folder, or a folder that is
    // not there, is named once with its reason before anything is copied into it.
    if (!tables::PRUEFDATENPFADORDNER(context, shell_.get(), dataPath, true)) {
        shell_->KPLSICHIMPORTNOT();
        end(15);
        return;
    }

    // 14. Period folders missing in a user data path apart from the installation's, taken from
    // the installation's start data only: never from another data path with candidates.
    const QString installPath = tables::startdatenPfad(context);
    if (!installPath.isEmpty() && samePathForm(dataPath) != samePathForm(installPath)) {
        if (!tables::ZEITORDNERCOPY(context, shell_.get(), dataPath, installPath)) {
            shell_->KPLSICHIMPORTNOT();
            end(14);
            return;
        }
    }

    // 15. The data path itself; a broken one is explained with the offer of a restore.
    if (!tables::PRUEFDATENPFAD(context, shell_.get(), dataPath, QStringLiteral("PRUEFUNG.DBF"),
                                true)) {
        shell_->KPLSICHIMPORTNOT();
        end(15);
        return;
    }
    // The folders the import, export and template dialogs open in, also in a data path laid
    // down before they were made (after the templates, which leave a board's own "Formular").
    layDownStandardFolders(dataPath);

    // 16. Another workstation may have changed the candidate table since this one last wrote
    // or saw it; from here on the stamp seen now is the one to compare with.
    PRUEFUSERDATE(context, shell_.get(), dataPath, settings.UserDate);
    tables::recordUserDate(context, dataPath);

    // 17. The time of this session.
    SAVEREG_EINZELWERT(
        context, nullptr, QStringLiteral("HKCU"), QString(), QStringLiteral("LastSession"),
        QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")), false);

    // 18. Index format of the data path; the other format's index files go only once the
    // table check has read every table right.
    tables::useDataPathDriver(context, dataPath, tables::OtherIndexFiles::Keep);

    // 19. Tables, index files, trade areas, period folders and the installed version.
    if (!tables::DAT_PRUEF(context, shell_.get())) {
        end(19);
        return;
    }
    tables::useDataPathDriver(context, dataPath, tables::OtherIndexFiles::Erase);
    if (!tables::INDEX_PRUEF(context, shell_.get())) {
        end(19);
        return;
    }
    // A move-out cut off in the middle is taken back or finished (with a box); one that cannot
    // be finished now keeps its record for the next start or move-out.
    (void)tools::auslagerungNachholen(context, shell_.get());
    // A way back cut off between its records and their task tables brings the tables now.
    (void)imports::rueckwegNachholen(context, shell_.get(), composition_.groups());
    tables::HOLEBERUFE(context, shell_.get());
    if (!tables::PRUEFZEITSTRUC(context, shell_.get()) || !GUELTIGEVERSION(context, shell_.get())) {
        end(19);
        return;
    }

    // 20. The user's rights on the menu.
    shell::RECHTE(*shell_);

    // 21. From here on closing asks the closing questions.
    shell_->askClosingQuestions();

    // 22. Caption, size and place of the main window, then shown.
    const QString caption = context.PROGRAMMTITEL + QStringLiteral(" * Version ") +
                            context.VERSIONSDATUM + QStringLiteral(" * aktueller Daten-Pfad = ") +
                            dataPath;
    shell_->setWindowTitle(caption);
    SETHAUPTFENSTERTITEL(caption);
    const RegWerte geometry = GETREGISTRY(
        context, shell_.get(), QString(),
        {regAnfrage(QStringLiteral("OriginX"), 25), regAnfrage(QStringLiteral("OriginY"), 25),
         regAnfrage(QStringLiteral("Breite"), 25), regAnfrage(QStringLiteral("Hoehe"), 25)});
    const auto number = [&](int i) {
        return static_cast<int>(leadingNumber(geometry[static_cast<size_t>(i)].text.trimmed()));
    };
    const int width = number(2);
    const int height = number(3);
    if (width > 0 && height > 0)
        shell_->resize(width, height);
    const QPoint origin = FENSTERPOS(number(0), number(1), shell_->width(), shell_->height());
    if (origin.x() != 0 && origin.y() != 0)
        shell_->move(origin);
    shell_->raise();
    if (origin.x() > 0)
        shell_->showNormal();
    else
        shell_->showMaximized();

    // 23. The brushes of the fields.
    createBrushes(context);

    // 24. Preview window classes of the print kit.
    VORSCHAU_ANMELDEN();

    // 25. The trade area of the installation (the start goes on either way).
    PRUEFBERUF(context, shell_.get(), settings.Beruf);

    // 26. Index rebuild asked for by the marker file; the marker goes whatever the rebuild said.
    if (const QString marker = reindexMarker(context.PROGRAMMPFAD); !marker.isEmpty()) {
        tables::REINDEX(context, shell_.get(), false);
        QFile::remove(marker);
    }

    // 27. Start hints.
    if (settings.StartInfo) {
        START_WND hints(context, shell_.get());
        if (hints.SETUP())
            context.ui().exec(hints);
    }

    // 28. The message loop, until the main window has closed.
    if (onShown)
        onShown(*shell_);
    runMessageLoop();

    // 29. Release. The files this run wrote into the temp folder for the user to take along
    // (the service copy, whose box said where it lies) go with the run.
    for (const QString& datei : std::exchange(context.tempDateien(), {}))
        QFile::remove(datei);
    VORSCHAU_ABMELDEN();
    releaseBrushes(context);
    tables::DATABASECLOSE(context);
    if (shell_)
        removeShellServices(*shell_);
    shell_.reset();
    HAUPTFENSTERABMELDEN();
}

} // namespace edk::startup
