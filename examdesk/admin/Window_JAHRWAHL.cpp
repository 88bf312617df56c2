/*
 * Offers the candidate data folders in a modal dialog and carries the switch to one of them
 * through to a program restart. DATENPFADSCHNELL checks the right, lets SETUP fill the dialog and
 * only then shows it. Both ways of choosing end in PFADWECHSEL: a double-clicked row must already
 * hold PRUEFUNG.DBF, while a folder picked with PSHWAHL may first be filled by PFADINHALTCOPY or
 * NEUERDATENPFAD. The restarted program gets no arguments, so the new path is written to the
 * stored settings before the start and taken back if the start fails. TXT103 holds the chosen path
 * in between and is reset when a path picked with PSHWAHL is refused.
 */
#include "examdesk/admin/Window_JAHRWAHL.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_Prozess.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Datenpfad.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "examdesk/admin/Systemeinstellungen.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Uebernahmestand.h"
#include "platform/ui/ui.h"
#include "ui_Jahrwahl_wnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace edk::admin
{

// Only builds and wires the form; the list and the path fields stay unfilled until SETUP runs. The
// double-click handler drops the clicked item, because doppelklick asks the list for its current
// row itself.
JAHRWAHL_WND::JAHRWAHL_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(new Ui::Jahrwahl_wnd)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("JahrWahl"));
    setModal(true);
    ui_->PSHWAHL->setIcon(shell::icons::DATEI());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    connect(ui_->LISTVIEW1, &QTreeWidget::itemDoubleClicked, this, [this] { doppelklick(); });
    connect(ui_->PSHWAHL, &QPushButton::clicked, this, [this] { PSHWAHL(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
}

// Defined here and not in the header, because the header only forward-declares Ui::Jahrwahl_wnd
// and the unique_ptr needs the complete type to delete it.
JAHRWAHL_WND::~JAHRWAHL_WND() = default;

// The trailing slash has to go first: for "C:/D/DATEN/" QFileInfo would take "C:/D/DATEN" as the
// parent, whereas "C:/D/DATEN" gives "C:/D".
QString JAHRWAHL_WND::elternOrdner() const
{
    // One folder serves the list and the targets: the data path's parent.
    return QFileInfo(ohneSlash(context_.settings().UserPath)).absolutePath();
}

// Rebuilds the fields and the list from the current settings, clearing old rows first so that a
// second call doubles nothing. It returns true even when there is little to choose from, since
// PSHWAHL can still reach other folders.
bool JAHRWAHL_WND::SETUP()
{
    // The installation's data path as the settings name it ("InstallPath"); the copy of start
    // data for a new folder takes its source apart (PFADINHALTCOPY), never a user's data path.
    ui_->TXT102->setText(edk::BACKSLASH2PFAD(context_.settings().InstallPath.trimmed()));
    ui_->TXT103->setText(context_.settings().UserPath);
    ui_->LISTVIEW1->clear();
    // A row keeps just the folder's name. doppelklick puts the full path together again from
    // elternOrdner, so both must go on using the same parent.
    for (const ArchivEintrag& e : NEXTARCHIVE(elternOrdner()))
        ui_->LISTVIEW1->addTopLevelItem(new QTreeWidgetItem(QStringList{e.name}));
    const int n = ui_->LISTVIEW1->topLevelItemCount();
    // From nine rows on the list is scrolled to its last entry; with eight or fewer it stays at
    // the top.
    if (n > 8)
        ui_->LISTVIEW1->scrollToItem(ui_->LISTVIEW1->topLevelItem(n - 1));
    ui_->TXT101->setText(QString::number(n));
    // This is a notice only. It appears before the dialog itself does, because DATENPFADSCHNELL
    // calls SETUP ahead of exec.
    if (n < 2)
        context_.ui().information(
            this, QStringLiteral("Datenpfad-Schnellwahl"),
            QStringLiteral("Es ist nur 1 Prüflingspfad unterhalb des Daten-Installationspfades "
                           "vorhanden.\r\nEin Wechsel in einen anderen Pfad ist hier im "
                           "Listview somit nicht möglich."));
    return true;
}

// Turns the current row into a full path and hands it to PFADWECHSEL without the offer to copy, so
// a listed folder that lacks PRUEFUNG.DBF is refused and not filled. With parent "C:/D" and row
// "DATEN2" the target is "C:/D/DATEN2/".
void JAHRWAHL_WND::doppelklick()
{
    if (ui_->LISTVIEW1->topLevelItemCount() == 0)
        return;
    QTreeWidgetItem* zeile = ui_->LISTVIEW1->currentItem();
    // Qt can keep a current item that is no longer selected, so the selection is checked as well;
    // otherwise a switch could start to a row that is not highlighted.
    if (!zeile || !zeile->isSelected()) {
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
        return;
    }
    PFADWECHSEL(elternOrdner() + QLatin1Char('/') + zeile->text(0) + QLatin1Char('/'), QString(),
                false);
}

// Asks for a folder and returns the text for TXT103. The result is either the new path, the
// unchanged `start`, or an empty string when the user confirms deleting the entry; the caller has
// to cope with the empty one.
QString JAHRWAHL_WND::FOLDER(const QString& start)
{
    const QString wahl =
        context_.ui().folder(this, QStringLiteral("Daten-Pfad auswählen"), start).trimmed();
    if (wahl.isEmpty())
        return context_.ui().askYesNo(
                   this, QStringLiteral("Anfrage"),
                   QStringLiteral("Sie haben einen leeren oder unzulässigen Ordner ausgewählt.\r\n"
                                  "Möchten Sie den Eintrag löschen [JA] oder den vorherigen Ordner "
                                  "übernehmen [NEIN] ?"),
                   ui::Reply::No)
                   ? QString()
                   : start;
    // The comparison is made in upper case, so any spelling of "Neuer Ordner" is turned down. Only
    // the last folder of the path counts; one of that name further up is accepted.
    if (letzterOrdner(wahl).toUpper() == QLatin1String("NEUER ORDNER")) {
        context_.ui().information(
            this, QStringLiteral("Problem"),
            letzterOrdner(wahl) +
                QStringLiteral("\r\nist ein ungültiger Pfadname für den Datenpfad!"));
        return start;
    }
    return BACKSLASH2PFAD(wahl);
}

// Remembers the field's text before FOLDER's answer overwrites it, so that it can be put back when
// the name check or the switch refuses the new path. PFADWECHSEL's result is not needed here, as
// it reports failures and resets the field itself.
void JAHRWAHL_WND::PSHWAHL()
{
    const QString vorher = ui_->TXT103->text();
    ui_->TXT103->setText(FOLDER(vorher.trimmed()));
    const QString neu = ui_->TXT103->text();
    // An empty choice is no data path; the name check explains why.
    if (!tables::PRUEFDATENPFADNAME(context_, this, neu)) {
        ui_->TXT103->setText(vorher);
        return;
    }
    PFADWECHSEL(neu, vorher, true);
}

// Makes sure `pfad` can serve as a data path and returns true only then. A folder with
// PRUEFUNG.DBF passes untouched; otherwise the start data are copied after a question, or
// NEUERDATENPFAD takes over when there are none. False means PFADWECHSEL stops before it has
// written any setting.
bool JAHRWAHL_WND::PFADINHALTCOPY(const QString& pfad)
{
    // A folder with a candidate table is a data path: the start lays down any other table it
    // lacks. Nothing is ever copied over it.
    if (!fileNoCase(pfad, QStringLiteral("PRUEFUNG.DBF")).isEmpty())
        return true;
    const QString install = tables::startdatenPfad(context_);
    if (install.isEmpty())
        return NEUERDATENPFAD(pfad);
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("im gewählten Verzeichnis ist keine Prüflingsdatei vorhanden.\r\nAlle "
                           "Dateien des Installations-Datenpfades\r\n") +
                install +
                QStringLiteral("\r\nmitsamt den Unterverzeichnissen und deren Inhalt werden in "
                               "den Pfad\r\n") +
                pfad +
                QStringLiteral("\r\nkopiert.\r\nDer benutzte XCopy-Befehl achtet nicht auf das "
                               "Volumen der Dateien.\r\n\r\nVorgang ausführen ?"),
            ui::Reply::Yes)) {
        context_.ui().information(this, QStringLiteral("Datenpfad einrichten"),
                                  QStringLiteral("der Vorgang wurde nicht ausgeführt."));
        return false;
    }
    // Hidden and system entries are included, so that they too are recognised as already present
    // before the copy, or as new after it.
    const auto eintraege = [&pfad] {
        return QDir(pfad).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                    QDir::System);
    };
    // This must be read before the copy starts, since it is the only record of what belonged to
    // the folder. If it held "Notiz.txt" and a failed copy added "A.DBF" and "Vorlagen", the loop
    // below removes those two and leaves "Notiz.txt".
    const QStringList vorher = eintraege();
    // What the folder holds already stays; only what it lacks is copied.
    QString grund;
    if (!ORDNERKOPIE(context_, this, install, pfad, false, false, true, &grund)) {
        // What this copy laid down is taken back, so that a half copy never passes for a data
        // path at the next choice.
        for (const QString& e : eintraege()) {
            if (vorher.contains(e))
                continue;
            const QString ziel = withSlash(pfad) + e;
            // isDir follows links, so a link to a folder would count as a folder. The second test
            // sends it to QFile::remove, which keeps ORDNERLOESCHEN away from the link's target.
            if (QFileInfo(ziel).isDir() && !QFileInfo(ziel).isSymLink())
                ORDNERLOESCHEN(context_, this, ziel, false, false, pfad);
            else
                QFile::remove(ziel);
        }
        context_.ui().information(
            this, QStringLiteral("Datenpfad einrichten"),
            QStringLiteral("Die Daten konnten nicht vollständig kopiert werden.\r\nder Vorgang "
                           "wurde nicht ausgeführt.") +
                QStringLiteral("\r\n\r\n") + grund);
        return false;
    }
    context_.ui().information(
        this, QStringLiteral("Hinweis"),
        QStringLiteral("Es liegt ein von der Standardinstallation abweichendes "
                       "Daten-Verzeichnis vor.\r\n") +
            pfad +
            QStringLiteral("\r\nin dem nachfolgende Ordner (vermutlich nach einem Setup) "
                           "fehlten.\r\nDie Ordner wurden aus dem Standardinstallations-Pfad "
                           "kopiert."));
    return true;
}

// Sets up a fresh data path where no start data are available to copy. The folder must be empty,
// and the user must agree, before DATENPFADANLEGEN is called; each refusal gives its reason and
// returns false.
bool JAHRWAHL_WND::NEUERDATENPFAD(const QString& pfad)
{
    const QString nichtAusgefuehrt = QStringLiteral("der Vorgang wurde nicht ausgeführt.");
    // Hidden and system entries count as content too, so a folder that merely looks empty is
    // refused.
    if (!QDir(pfad)
             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
             .isEmpty()) {
        context_.ui().information(
            this, QStringLiteral("Datenpfad einrichten"),
            QStringLiteral("Im gewählten Verzeichnis\r\n") + pfad +
                QStringLiteral(
                    "\r\nist keine Prüflingsdatei vorhanden, es ist aber nicht leer.\r\n"
                    "Ein neuer Datenpfad wird nur in einem leeren Ordner angelegt.\r\n") +
                nichtAusgefuehrt);
        return false;
    }
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("im gewählten Verzeichnis ist keine Prüflingsdatei vorhanden.\r\nIm "
                           "Pfad\r\n") +
                pfad +
                QStringLiteral("\r\nwird ein neuer Datenpfad mit leeren Tabellen, den "
                               "Mustervorlagen und dem Ordner des aktuellen Prüfungszeitraums "
                               "angelegt.\r\n\r\nVorgang ausführen ?"),
            ui::Reply::Yes)) {
        context_.ui().information(this, QStringLiteral("Datenpfad einrichten"), nichtAusgefuehrt);
        return false;
    }
    if (!tables::DATENPFADANLEGEN(context_, this, pfad)) {
        context_.ui().information(
            this, QStringLiteral("Datenpfad einrichten"),
            QStringLiteral("Der neue Datenpfad konnte nicht angelegt werden.\r\n") +
                nichtAusgefuehrt);
        return false;
    }
    return true;
}

// Checks the target, stores the new settings, starts the program again and ends this instance.
// Until the settings are changed a refusal only has to reset the field; after that a failed start
// must undo the registry values, TabPath and the main window's registration.
bool JAHRWAHL_WND::PFADWECHSEL(const QString& neuPfad, const QString& vorher, bool kopieAngebot)
{
    const QString neu = BACKSLASH2PFAD(neuPfad);
    context_.ui().tone(400, 110);
    // Upper and lower case are ignored, so another spelling of the current path is also caught.
    // This comes first, before any folder is filled or setting written.
    if (neu.compare(context_.settings().UserPath, Qt::CaseInsensitive) == 0) {
        context_.ui().information(
            this, QStringLiteral("Unsinn"),
            QStringLiteral("Es kann doch nicht auf den bestehenden Pfad gewechselt werden!"));
        ui_->TXT103->setText(context_.settings().UserPath);
        return false;
    }
    if (kopieAngebot) {
        if (!PFADINHALTCOPY(neu)) {
            // An empty `vorher` falls back to the path in use, so the field does not go blank
            // after a refusal.
            ui_->TXT103->setText(vorher.isEmpty() ? context_.settings().UserPath : vorher);
            return false;
        }
    } else if (fileNoCase(neu, QStringLiteral("PRUEFUNG.DBF")).isEmpty()) {
        context_.ui().information(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Im gewählten Pfad\r\n") + neu +
                QStringLiteral("\r\nfehlt die Prüflings-Datei!\r\nDer Pfadwechsel wird "
                               "abgebrochen. Wählen Sie einen anderen Pfad."));
        return false;
    }
    // What the new data path and the installation's hold alike now: the copy-back at the end
    // replaces nothing of the installation's that was written there since.
    shell::uebernahmestandNotieren(context_, neu, context_.settings().InstallPath.trimmed());
    // Reads the stored values themselves and not the run's settings, because a failed start has to
    // put back exactly what was stored. All three must be read before SAVEREGISTRY below replaces
    // them.
    const auto lies = [this](const char* name) {
        return GETREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                                 QLatin1String(name), false);
    };
    const QString alterUserPath = lies("UserPath");
    const QString alterTabPath = lies("TabPath");
    const QString alterAustausch = lies("ImExportPath");
    // The run's own TabPath is kept apart from the stored one, as the two may differ; each is
    // restored from its own copy.
    const QString laufTabPath = context_.settings().TabPath;
    // `neu` must end with a slash here, as the period is appended directly: "C:/D/DATEN2/" with
    // the period "2024WI" gives "C:/D/DATEN2/2024WI/Tabellen/".
    context_.settings().TabPath = neu + tables::currentPeriod() + QStringLiteral("/Tabellen/");
    // An exchange folder inside the old data path follows the switch into the new one.
    const QString altPfad = BACKSLASH2PFAD(context_.settings().UserPath);
    // Example: with the old path "C:/D/DATEN/" (11 characters), "C:/D/DATEN/Austausch/" becomes
    // "C:/D/DATEN2/Austausch/". A folder elsewhere is kept as it is. The test for an empty old
    // path is needed because every string starts with an empty one, and `neu` would then be put
    // before any path.
    QString austausch = context_.settings().ImExportPath;
    if (!altPfad.isEmpty() && austausch.startsWith(altPfad, Qt::CaseInsensitive))
        austausch = neu + austausch.mid(altPfad.size());
    SAVEREGISTRY(
        context_, this, QStringLiteral("HKCU"), QString(),
        {{QStringLiteral("UserPath"), neu},
         {QStringLiteral("TabPath"), context_.settings().TabPath},
         {QStringLiteral("ImExportPath"), austausch},
         {QStringLiteral("LastSession"), jetzt().toString(QStringLiteral("dd.MM.yyyy HH:mm"))}},
        false);
    context_.ui().information(
        this, QStringLiteral("Torvex-Programm Neustart"),
        QStringLiteral("Sie haben einen neuen Datenpfad gewählt.\r\n") + neu +
            QStringLiteral("\r\nDas Torvex-Programm wird jetzt beendet und zur "
                           "Initialisierung der anderen Datenbasis neu gestartet.\r\nSollte "
                           "wider Erwarten der automatische Neustart nicht erfolgen, so "
                           "starten Sie das Torvex-Programm manuell."));
    // The successor checks that no other instance is registered: this one steps back first.
    HAUPTFENSTERABMELDEN();
    const bool gestartet = context_.mainWindow().startProgram(
        QCoreApplication::applicationFilePath(), {}, context_.PROGRAMMPFAD);
    // The user goes on working in the old data path, so everything changed for the switch is
    // reversed, including the deregistration made just before the start. The dialog stays open for
    // another choice.
    if (!gestartet) {
        context_.ui().information(
            this, QStringLiteral("Torvex-Programm"),
            QStringLiteral("Das Torvex-Programm konnte nicht gestartet werden !"));
        SAVEREGISTRY(context_, this, QStringLiteral("HKCU"), QString(),
                     {{QStringLiteral("UserPath"), alterUserPath},
                      {QStringLiteral("TabPath"), alterTabPath},
                      {QStringLiteral("ImExportPath"), alterAustausch}},
                     false);
        context_.settings().TabPath = laufTabPath;
        PRUEFTASK(context_, this, context_.PROGRAMMTITEL + QStringLiteral(" * Version"));
        if (const QWidget* hauptfenster = context_.mainWindow().window())
            SETHAUPTFENSTERTITEL(hauptfenster->windowTitle());
        ui_->TXT103->setText(context_.settings().UserPath);
        return false;
    }
    // Reached only when the new instance was started; from here on this one must not go back to
    // normal work. The dialog is closed before the program is told to end.
    context_.mainWindow().endWithoutQuestions();
    QDialog::accept();
    context_.mainWindow().endProgram();
    return true;
}

// Nothing has to be undone here: PFADWECHSEL either completes or restores the settings before it
// returns, so no half-made switch is waiting.
void JAHRWAHL_WND::PSHCANCEL()
{
    QDialog::reject();
}

// The right is checked before the dialog is built, so without it no folder is listed and SETUP's
// notice does not appear. The dialog lives on the stack and is gone once exec returns.
void DATENPFADSCHNELL(RunContext& context, QWidget* owner, const QString& rights)
{
    if (!shell::requireRight(context, owner, rights, 28795))
        return;
    JAHRWAHL_WND dialog(context, owner);
    if (dialog.SETUP())
        context.ui().exec(dialog);
}

} // namespace edk::admin
