/*
 * Copies the data path, whole or only its databases, into a new subfolder of the backup path.
 * SETUP fills in source and target and fixes the name stem; each change of mode or suffix rebuilds
 * the folder name in TXT103, which PSHOK reads back as the real target. PSHOK checks the input,
 * asks, hands the copying to SICHERUNG and reports its result. The cancel token abbruch_ and the
 * flag laeuft_ frame that one call. After a full backup the note file can be opened once through
 * PSHHINWEIS.
 */
#include "examdesk/admin/Window_SICHERN.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Datenpfad.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_Sich_wnd.h"

#include <QDir>
#include <QFileInfo>

namespace edk::admin
{

// files may be null, in which case PSHOK works with DiskFiles. The dialog keeps only the pointer,
// so the object behind it must outlive the dialog.
SICH_WND::SICH_WND(RunContext& context, groups::Services& groups, QWidget* owner,
                   const FileOperations* files)
    : RunWindow(context, owner), groups_(groups), files_(files), ui_(new Ui::Sich_wnd)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Sichern"));
    setModal(true);
    ui_->PSHZIEL->setIcon(shell::icons::DATEI());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    connect(ui_->PSHOK, &QPushButton::clicked, this, [this] { PSHOK(); });
    connect(ui_->PSHZIEL, &QPushButton::clicked, this, [this] { PSHZIEL(); });
    connect(ui_->PSHEXPLORER, &QPushButton::clicked, this, [this] { PSHEXPLORER(); });
    connect(ui_->PSHHINWEIS, &QPushButton::clicked, this, [this] { PSHHINWEIS(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
    // clicked comes from the user's click and not from setChecked, which is why SETUP calls
    // zeigeName itself after presetting RB1.
    for (QRadioButton* rb : {ui_->RB1, ui_->RB2, ui_->RB3})
        connect(rb, &QRadioButton::clicked, this, [this] { zeigeName(); });
    connect(ui_->SLE1, &QLineEdit::textChanged, this, [this] { zeigeName(); });
}

SICH_WND::~SICH_WND() = default;

bool SICH_WND::SETUP()
{
    abbruch_.reset();
    ui_->TXT101->setText(context_.settings().UserPath);
    // A stored target that is not a folder at this moment, such as one on a drive now unplugged,
    // is not taken over; the user is asked at once. Cancelling that choice does not stop SETUP, so
    // PSHOK has to check the path again.
    if (!context_.settings().SichPath.isEmpty() && QFileInfo(context_.settings().SichPath).isDir())
        ui_->TXT102->setText(context_.settings().SichPath);
    else
        PSHZIEL();
    // The time is taken once, when the dialog is set up, and not at "OK". The name on display
    // therefore stays the name that is used, however long the dialog is open.
    cDatei_ = SICHERUNGSSTAMM(jetzt(), context_.settings().UserPath);
    ui_->RB1->setChecked(true);
    zeigeName();
    return true;
}

SicherungsModus SICH_WND::modus() const
{
    if (ui_->RB2->isChecked())
        return SicherungsModus::DbfTab;
    if (ui_->RB3->isChecked())
        return SicherungsModus::DbfSolo;
    // Also the answer when no button is checked, so the fullest backup is the fallback.
    return SicherungsModus::Komplett;
}

QString SICH_WND::ordnerName() const
{
    // The label is the single source of the folder name: what the user sees is what PSHOK creates.
    // Any change to TXT103 moves the target.
    return ui_->TXT103->text();
}

void SICH_WND::zeigeName()
{
    // The suffix goes in unchecked while the user types; PSHOK refuses a bad one before anything
    // is copied.
    ui_->TXT103->setText(SICHERUNGSNAME(cDatei_, modus(), ui_->SLE1->text()));
}

QString SICH_WND::sicherungspfad() const
{
    return BACKSLASH2PFAD(ui_->TXT102->text());
}

void SICH_WND::PSHZIEL()
{
    // Kept for the comparison below, because SichPath is overwritten before it.
    const QString vorher = context_.settings().SichPath;
    const QString wahl =
        context_.ui()
            .folder(this, QStringLiteral("Zielpfad für die Datensicherung auswählen"), vorher)
            .trimmed();
    // A cancelled selection keeps the old target, both on display and in the settings.
    if (wahl.isEmpty())
        return;
    const QString pfad = BACKSLASH2PFAD(wahl);
    ui_->TXT102->setText(pfad);
    context_.settings().SichPath = pfad;
    // The registry is written only for a real change. The converted form is compared, so the same
    // folder stored in another notation counts as changed and is written anew.
    if (pfad != vorher)
        SAVEREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                           QStringLiteral("SichPath"), pfad, false);
}

void SICH_WND::PSHOK()
{
    // Source, target, mode and folder are read once, before the first box, so questions, copying
    // and messages all speak of the same values.
    const QString dp = context_.settings().UserPath;
    const QString pfad = sicherungspfad();
    const SicherungsModus m = modus();
    // The name is appended directly, so pfad must already end with a separator: "D:/Sich/" and the
    // name "X" give "D:/Sich/X/".
    const QString ordner = pfad + ordnerName() + QLatin1Char('/');
    // The suffix becomes part of a folder name. A slash in it, as in "a/b", would point to a
    // deeper folder instead of naming one.
    if (!zusatzZulaessig(ui_->SLE1->text())) {
        context_.ui().information(
            this, QStringLiteral("Problem"),
            QStringLiteral("Der Zusatz im Sicherungspfad darf nur Buchstaben, Ziffern, "
                           "\"_\" und \"-\" enthalten."));
        return;
    }
    // A target inside the data path would make the backup part of its own source.
    if (pfad.isEmpty() || imPfad(dp, pfad)) {
        context_.ui().information(
            this, QStringLiteral("Problem"),
            QStringLiteral("Der Sicherungspfad\r\n") + pfad +
                QStringLiteral("\r\ndarf nicht leer sein und nicht im Datenpfad liegen."));
        return;
    }
    if (m == SicherungsModus::Komplett) {
        // Returns without a box of its own; only the full backup depends on this check of the data
        // path's name.
        if (!tables::PRUEFDATENPFADNAME(context_, this, dp.toUpper()))
            return;
        if (!context_.ui().askYesNo(
                this, QStringLiteral("Anfrage"),
                QStringLiteral("Alle Dateien des Quellpfades\r\n\r\n") + dp +
                    QStringLiteral("\r\n\r\nmitsamt der Zeitraum-Unterverzeichnisse und "
                                   "deren Dateien werden in den Pfad\r\n\r\n") +
                    ordner +
                    QStringLiteral("\r\n\r\nkopiert.\r\nDieser zusätzliche Unter-Ordner "
                                   "enthält das ANSI-Datum und die Uhrzeit(HHMMss).\r\n"
                                   "Nur hiermit ist eine komplette Wiederherstellung der "
                                   "Torvex-Programm-Daten möglich.\r\nJede Kopie wird "
                                   "gegen ihr Original geprüft.\r\n\r\nSind diese Angaben "
                                   "richtig (Befehl ausführen) ?"),
                ui::Reply::Yes))
            return;
    } else {
        // Creates the chosen target at most, before the question is asked; the subfolder named in
        // ordner is not made here.
        if (!QFileInfo(pfad).isDir() && !ausgabeOrdnerAnlegen(context_, pfad)) {
            context_.ui().error(this, QStringLiteral("Fehler"),
                                QStringLiteral("Pfad ") + pfad +
                                    QStringLiteral(" konnte nicht generiert werden !"));
            return;
        }
        if (!context_.ui().askYesNo(
                this, QStringLiteral("Anfrage"),
                QStringLiteral("Alle Datenbanken") +
                    (m == SicherungsModus::DbfTab
                         ? QStringLiteral(" und die zugehörigen Tabellen der Prüflinge")
                         : QStringLiteral(" (ohne Tabellen)")) +
                    QStringLiteral(" des Pfades\r\n\r\n") + dp +
                    QStringLiteral("\r\n\r\nwerden in einen zusätzlichen Unter-Ordner in "
                                   "den voreingestellten Sicherungspfad kopiert.\r\n\r\n") +
                    ordner +
                    QStringLiteral("\r\n\r\nDer zusätzliche Unter-Ordner enthält das "
                                   "ANSI-Datum und die Uhrzeit(HHMMss).\r\nSie sollten "
                                   "vorrangig oder zusätzlich die Komplettdaten über den "
                                   "Vorgabe - XCopy-Modus - sichern.\r\n\r\nSoll dieser "
                                   "Vorgang jetzt ausgeführt werden ?"),
                ui::Reply::Yes))
            return;
    }

    // The checks and the question are behind us. Both buttons stay off during the copying so that
    // neither a second run nor a change of target can start. They come back at the end of the
    // method, so an early return added below would leave them off.
    ui_->PSHOK->setEnabled(false);
    ui_->PSHZIEL->setEnabled(false);
    ui_->FORTSCHRITT->setValue(0);
    ui_->FORTSCHRITT->setVisible(true);
    // A cancel request left over from before would otherwise count against this run. The token is
    // reset again afterwards for the same reason.
    abbruch_.reset();
    laeuft_ = true;
    const DiskFiles disk;
    const SicherungsErgebnis r = SICHERUNG(
        context_, groups_, this, dp, ordner, m,
        [this](int done, int total) {
            // The maximum goes first because Qt does not take a value above the current one: with
            // 100 still set, step 150 of 400 would not show.
            ui_->FORTSCHRITT->setMaximum(total);
            ui_->FORTSCHRITT->setValue(done);
        },
        files_ ? *files_ : static_cast<const FileOperations&>(disk), abbruch_);
    laeuft_ = false;
    abbruch_.reset();
    ui_->FORTSCHRITT->setVisible(false);

    // The last sentence of the box rests on SICHERUNG, which must remove its own partial copy on
    // failure; nothing is deleted here.
    if (!r.ok) {
        context_.ui().information(
            this, QStringLiteral("Problem"),
            QStringLiteral("Die Daten konnten nicht in den Sicherungs-Ordner\r\n\r\n") + pfad +
                QStringLiteral("\r\n\r\nübertragen werden.\r\nDatei: ") + r.problem +
                QStringLiteral("\r\n") + r.grund +
                QStringLiteral("\r\nVon diesem Lauf ist nichts zurückgeblieben."));
    } else if (m == SicherungsModus::Komplett) {
        // The backup is noted (on the disk) before the box says it is done. A note file another
        // user made and keeps to himself: the box names its owner and the right that is missing.
        if (!SICHERUNGSHINWEIS(context_, pfad, ordner)) {
            // A note that cannot be written does not undo the backup: this box is followed by the
            // normal success message. An empty recht just leaves its line out.
            const QString recht = fehlendesRecht({}, pfad + kHinweisDatei);
            context_.ui().error(this, QStringLiteral("Fehler"),
                                pfad + kHinweisDatei +
                                    QStringLiteral("\r\nDatei konnte nicht geöffnet werden !") +
                                    (recht.isEmpty() ? QString() : QStringLiteral("\r\n") + recht));
        }
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Der gesamte Stammpfad der Prüflingsdaten wurde in den "
                           "Sicherungs-Ordner\r\n\r\n") +
                pfad +
                QStringLiteral("\r\n\r\nübertragen.\r\nSie können jetzt einen Hinweis "
                               "zur Datensicherung editieren."));
        // The links come after the success message, as a limit of a backup that did succeed.
        if (!r.verweise.isEmpty())
            context_.ui().information(
                this, QStringLiteral("Hinweis"),
                QStringLiteral("Diese Verknüpfungen des Datenpfades wurden nicht "
                               "verfolgt; sie und ihr Inhalt sind nicht in der "
                               "Datensicherung:\r\n\r\n") +
                    namenZeilen(r.verweise) +
                    QStringLiteral("\r\n\r\nSichern Sie ihr Ziel bei Bedarf "
                                   "gesondert."));
        // Enabled even if the note could not be written; PSHHINWEIS looks for the file before
        // opening it.
        ui_->PSHHINWEIS->setEnabled(true);
        context_.mainWindow().forgetDataSaved();
    } else {
        // The folder is appended after the arg calls, so a "%1" inside a path stays as it is. The
        // first two counts may differ, as in "3 von 5", although the run as a whole is ok.
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Es wurden %1 von %2 Datenbank-Kopie/n\r\nund %3 "
                           "Prüflings-Tabelle/n in den Sicherungs-Pfad\r\n\r\n")
                    .arg(r.kopiert)
                    .arg(r.vorhanden)
                    .arg(r.tabellen) +
                ordner + QStringLiteral("\r\n\r\ngesichert."));
        context_.mainWindow().forgetDataSaved();
    }
    ui_->PSHOK->setEnabled(true);
    ui_->PSHZIEL->setEnabled(true);
}

void SICH_WND::PSHEXPLORER()
{
    QString ziel = ui_->TXT102->text();
    if (ziel.isEmpty())
        ziel = context_.PROGRAMMPFAD;
    context_.mainWindow().openThroughMainWindow(this, ziel);
}

void SICH_WND::PSHHINWEIS()
{
    // One use per full backup: the button stays off until PSHOK enables it again. The file is
    // looked for in the target shown now, which may have been changed since the backup.
    ui_->PSHHINWEIS->setEnabled(false);
    const QString datei = sicherungspfad() + kHinweisDatei;
    if (QFileInfo::exists(datei))
        context_.mainWindow().openThroughMainWindow(this, datei);
}

void SICHERN(RunContext& context, groups::Services& groups, QWidget* owner, const QString& rights)
{
    if (!shell::requireRight(context, owner, rights, 28767))
        return;
    // The dialog lives on the stack and borrows context and groups, so exec has to return before
    // either of them goes away.
    SICH_WND dialog(context, groups, owner);
    if (dialog.SETUP())
        context.ui().exec(dialog);
}

} // namespace edk::admin
