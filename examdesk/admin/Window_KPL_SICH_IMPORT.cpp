/*
 * Plays a complete data backup back into the data path through a modal dialog. SETUP shows the
 * stored paths with the start button locked. PSHPFAD takes a folder, and DIRINFO unlocks the
 * button once the folder has period folders and passes the completeness check. PSHOK compares
 * source and target, asks the user and leaves the copying to WIEDERHERSTELLUNG, while laeuft_ and
 * abbruch_ bracket that call. After a successful run, nachDemTausch brings the tables, the period
 * folders and the two earliest-period settings into line with the new contents.
 */
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "common/tables/Zeitraumordner.h"
#include "examdesk/admin/Sicherung.h"
#include "examdesk/admin/Sicherung_Datei.h"
#include "examdesk/admin/Wiederherstellung.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_SichImPORT_wnd.h"

#include <QAbstractButton>
#include <QFileInfo>

namespace edk::admin
{

namespace
{
// A button's caption as the user reads it: without the marks of its shortcut letter.
QString buttonName(const QAbstractButton& button)
{
    QString text = button.text();
    // In a Qt caption "&&" stands for a visible ampersand and a single "&" marks the shortcut
    // letter. The control character parks the visible one while the marks are removed: "A && &B"
    // becomes "A \x01 &B", then "A \x01 B", then "A & B".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}
} // namespace

SICHIMPORT_WND::SICHIMPORT_WND(RunContext& context, QWidget* owner)
    : RunWindow(context, owner), ui_(new Ui::SichImPORT_wnd)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("KPLIMPORT"));
    setModal(true);
    ui_->PSHPFAD->setIcon(shell::icons::DATEI());
    connect(ui_->PSHPFAD, &QPushButton::clicked, this, [this] { PSHPFAD(); });
    connect(ui_->PSHOK, &QPushButton::clicked, this, [this] { PSHOK(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this] { zeigeAusnahme(); });
}

SICHIMPORT_WND::~SICHIMPORT_WND() = default;

// The stored backup folder is shown but not examined here, so the start button stays locked until
// PSHPFAD has run DIRINFO on a folder. The result is true in every case.
bool SICHIMPORT_WND::SETUP(bool ausnahme)
{
    abbruch_.reset();
    ui_->CHK1->setChecked(ausnahme);
    // setChecked does not emit clicked, so the text beside the box has to be brought up to date by
    // hand, after the box has its state.
    zeigeAusnahme();
    ui_->TXT100->setText(context_.settings().UserPath);
    ui_->MLE1->setPlainText(context_.settings().SichPath);
    ui_->PSHOK->setEnabled(false);
    return true;
}

// Display only: PSHOK derives the excepted period again from the check box and does not read this
// text.
void SICHIMPORT_WND::zeigeAusnahme()
{
    ui_->TXT104->setText(ui_->CHK1->isChecked() ? tables::currentPeriod()
                                                : QStringLiteral("Keine"));
}

void SICHIMPORT_WND::PSHPFAD()
{
    // When the user cancels the choice, FOLDER hands back the old text and DIRINFO examines that.
    // Cancelling is therefore also a way to have the preset folder checked.
    ui_->MLE1->setPlainText(FOLDER(ui_->MLE1->toPlainText().trimmed()));
    DIRINFO(true);
}

QString SICHIMPORT_WND::FOLDER(const QString& start)
{
    // Without a folder the dialog opens in the user's home (ui::dialogStartFolder).
    const QString wahl =
        context_.ui()
            .folder(this, QStringLiteral("Ursprungs-Pfad der Datensicherung auswählen"), start)
            .trimmed();
    return wahl.isEmpty() ? start : BACKSLASH2PFAD(wahl);
}

// Fills the fields and sets the start button from the folder text. With `meldung` false it does
// the same work without a message box.
void SICHIMPORT_WND::DIRINFO(bool meldung)
{
    const QString ordner = ui_->MLE1->toPlainText().trimmed();
    adirx_ = zeitraumOrdner(ordner);
    if (!adirx_.isEmpty()) {
        ui_->TXT101->setText(adirx_.first());
        ui_->TXT102->setText(adirx_.last());
        ui_->TXT103->setText(QString::number(adirx_.size()));
        zeigeAusnahme();
        // A folder that the restore would refuse is refused when it is chosen, with the reason,
        // not only after the user has confirmed the restore.
        const QString unvollstaendig = SICHERUNGVOLLSTAENDIG(ordner);
        // Set before the quiet return, so that a call without messages locks the button for an
        // incomplete backup too. An empty text means that no defect was found.
        ui_->PSHOK->setEnabled(unvollstaendig.isEmpty());
        if (!meldung)
            return;
        if (!unvollstaendig.isEmpty())
            context_.ui().information(
                this, QStringLiteral("Keine vollständige Datensicherung"),
                QStringLiteral("Aus dem Ordner\r\n") + ordner +
                    QStringLiteral("\r\nkann keine Datensicherung eingespielt werden:\r\n") +
                    unvollstaendig +
                    QStringLiteral("\r\nWählen Sie einen anderen Pfad mit gültiger "
                                   "Datensicherung."));
        else
            context_.ui().information(this, QStringLiteral("Hinweis"),
                                      QStringLiteral("Sie können den Vorgang jetzt mit der "
                                                     "Schaltfläche \"") +
                                          buttonName(*ui_->PSHOK) +
                                          QStringLiteral("\" ausführen."));
        return;
    }
    ui_->PSHOK->setEnabled(false);
    if (!meldung)
        return;
    // A backup another user keeps to himself is not "without periods": the box names the folder,
    // its owner and the right that is missing.
    const QString recht = ordner.isEmpty() ? QString() : sicherungNichtLesbar(ordner);
    context_.ui().information(
        this, QStringLiteral("Kein gültiges Datenverzeichnis"),
        (recht.isEmpty()
             ? QStringLiteral("Es konnten keine Zeitraumordner gefunden werden.\r\n")
             : QStringLiteral("Der Ordner der Datensicherung kann nicht gelesen werden:\r\n") +
                   recht + QStringLiteral("\r\n")) +
            QStringLiteral("Wählen Sie einen anderen Pfad mit gültiger Datensicherung."));
}

void SICHIMPORT_WND::PSHOK()
{
    const QString dp = ui_->TXT100->text().trimmed();
    const QString quelle = BACKSLASH2PFAD(ui_->MLE1->toPlainText());
    // The target's contents get replaced, so its path must end in the data folder. Case does not
    // matter, but the closing slash does: "/srv/Daten/" passes, while "/srv/Daten" and "/srv/" are
    // refused.
    if (!dp.toUpper().endsWith(QLatin1String("/DATEN/"))) {
        context_.ui().information(
            this, QStringLiteral("Problem"),
            QStringLiteral("Im Ziel-Daten-Pfad\r\n\r\n") + dp +
                QStringLiteral("\r\n\r\nist der Ordner >...\\Daten\\< nicht enthalten."
                               "Eine Wiederherstellung der Daten kann nicht erfolgen."));
        return;
    }
    // Both directions are tested because the restore reads from one tree and replaces the other.
    // If either lay inside the other, the source would be part of what is being exchanged.
    if (imPfad(dp, quelle) || imPfad(quelle, dp)) {
        context_.ui().information(
            this, QStringLiteral("Problem"),
            QStringLiteral("Die Datensicherung\r\n") + quelle +
                QStringLiteral("\r\ndarf nicht im Datenpfad liegen und der Datenpfad "
                               "nicht in der Datensicherung."));
        return;
    }
    // Read once, so that the wording of the question and the restore that follows use the same
    // choice.
    const bool behalten = ui_->CHK2->isChecked();
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral("Alle Dateien des ursprünglichen Datenpfades\r\n\r\n") + quelle +
                QStringLiteral("\r\n\r\nmitsamt den Unterverzeichnissen und deren Inhalt "
                               "werden in den Pfad\r\n\r\n") +
                dp + QStringLiteral("\r\n\r\nkopiert.\r\n!!Der Stammpfad wird vor dem Import ") +
                (behalten ? QStringLiteral("nicht") : QStringLiteral("komplett")) +
                QStringLiteral(" gelöscht!!\r\nDie Daten werden zuerst neben dem Datenpfad "
                               "zusammengestellt und geprüft; der freie Speicherplatz wird "
                               "vorher geprüft.\r\nAus einer Datensicherung mit Prüfsummen-"
                               "Datei werden nur die dort verzeichneten Dateien übernommen; "
                               "Verknüpfungen werden nicht verfolgt.") +
                (QFileInfo::exists(quelle + kManifest)
                     ? QString()
                     : QStringLiteral("\r\nDiese Datensicherung hat keine Prüfsummen-Datei; "
                                      "ob ihr Inhalt seit dem Sichern verändert wurde, kann "
                                      "nicht geprüft werden.")) +
                QStringLiteral("\r\n\r\nMöchten Sie diesen Vorgang jetzt ausführen ?"),
            ui::Reply::No))
        return;
    // Nothing below unlocks the button again. After a failed run as well as after a good one, the
    // user has to choose a folder, and so pass DIRINFO, before another start.
    ui_->PSHOK->setEnabled(false);
    const QString ausnahme = ui_->CHK1->isChecked() ? tables::currentPeriod() : QString();
    ui_->FORTSCHRITT->setValue(0);
    ui_->FORTSCHRITT->setVisible(true);
    // Clears a cancel request left from before, which would otherwise reach the new run through
    // the last argument.
    abbruch_.reset();
    laeuft_ = true;
    const WiederherstellungsErgebnis r = WIEDERHERSTELLUNG(
        context_, this, dp, quelle, ausnahme, behalten,
        [this](int done, int total) {
            // The maximum goes first: with 150 of 200 files done, the value would lie outside a
            // range that still ended at 100.
            ui_->FORTSCHRITT->setMaximum(total);
            ui_->FORTSCHRITT->setValue(done);
        },
        DiskFiles{}, abbruch_);
    laeuft_ = false;
    abbruch_.reset();
    ui_->FORTSCHRITT->setVisible(false);
    // A failed restore ends here. The checks in nachDemTausch belong to exchanged contents, and in
    // this case the data path still holds the old ones.
    if (!r.ok) {
        context_.ui().information(
            this, QStringLiteral("Problem"),
            QStringLiteral("Die Datensicherung wurde nicht eingespielt; der Datenpfad ist "
                           "unverändert.\r\n\r\n") +
                r.problem + QStringLiteral("\r\n") + r.grund);
        return;
    }
    // Entries left out do not make the restore a failure: they are listed, and the work goes on.
    if (!r.ausgelassen.isEmpty())
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Diese Einträge der Datensicherung sind Verknüpfungen, keine "
                           "gewöhnlichen Dateien oder leere Zeitraum-Ordner, die ihre "
                           "Prüfsummen-Datei nicht kennt; sie wurden nicht übernommen:\r\n\r\n") +
                namenZeilen(r.ausgelassen));
    nachDemTausch(ausnahme);
}

void SICHIMPORT_WND::nachDemTausch(const QString& ausnahme)
{
    // The excepted period came from the data path; when the data path had none, it is made.
    if (!ausnahme.isEmpty() && !tables::periodPresent(context_, ausnahme))
        tables::createPeriodFolder(context_, this, ausnahme);
    // When the table check fails, the method stops before the period settings are touched, so they
    // are not derived from data that did not pass.
    if (!tables::DAT_PRUEF(context_, this)) {
        context_.ui().information(
            this, QStringLiteral("Problem"),
            QStringLiteral("Es gibt ein Problem mit der Datei-Integrität.\r\nStarten Sie das "
                           "Torvex-Programm neu."));
        return;
    }
    // Read before PRUEFZEITSTRUC works on the period structure, so the value describes the
    // restored folders. Six characters make up a period name: four for the year and two for the
    // season, as in "2018WI".
    const QString frueheste = ZEITSTART(context_.settings().UserPath).left(6);
    tables::PRUEFZEITSTRUC(context_, this);
    for (QString* wert : {&context_.settings().ZeitGP1, &context_.settings().ZeitGP2}) {
        // Plain text comparison is enough because the year comes first: "2015WI" is less than
        // "2018WI", so a limit of "2018WI" drops to "2015WI". A limit that is already earlier
        // stays; raising one is left to PFAD_WND::SETUP.
        if (frueheste < *wert) {
            *wert = frueheste;
            // The name under which the value is stored follows from the address in `wert`, not
            // from its text, so two equal limits are still told apart.
            SAVEREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                               wert == &context_.settings().ZeitGP1 ? QStringLiteral("ZeitGP1")
                                                                    : QStringLiteral("ZeitGP2"),
                               frueheste, false);
        }
    }
    context_.ui().information(
        this, QStringLiteral("Hinweis"),
        QStringLiteral("Die Verzeichnisse und Dateien aus der Sicherung wurden übernommen."
                       "\r\n\r\n") +
            context_.settings().ZeitGP1 + QStringLiteral(" wurde für Tel1 und ") +
            context_.settings().ZeitGP2 +
            QStringLiteral(" wurde für Teil 2 als frühester Zeitraum-Ordner für Prüfungen "
                           "erkannt und in den Torvex-Systemeinstellungen eingetragen.\r\n"
                           "Sie können diese Einstellung der Begrenzung ggf. manuell "
                           "ändern."));
    context_.ui().information(
        this, QStringLiteral("Zusätzlicher Hinweis"),
        QStringLiteral("Durch Einspielen einer früher gesicherten Zeitraumstruktur können "
                       "notwendige Zeiträume und deren Wichtungen fehlen.\r\nFehlende Zeiträume "
                       "wurden vermutlich durch das Programm erzeugt. Sonst Neustart des "
                       "Programms ausführen.\r\nDie aktuellen Wichtungen können ggf. über "
                       ">Optionen-Internet-Setup-Einstellungen< herunter geladen und "
                       "importiert werden."));
}

void wiederherstellungOeffnen(RunContext& context, QWidget* owner, bool ausnahme)
{
    SICHIMPORT_WND dialog(context, owner);
    if (dialog.SETUP(ausnahme))
        context.ui().exec(dialog);
}

} // namespace edk::admin
