/*
 * Runs the login dialog, at program start or before a protected command. SETUP prepares the fields
 * and counters and belongs before each showing. Return runs the check, and only a successful one
 * goes on to PSHOK, which records the user and closes with 0; cancelling closes with 2. The check
 * leaves the rights in the run context and sets loggedIn_, which PSHOK requires. Wrong tries add
 * up in NVERSUCHE_ until the fields are locked.
 */
#include "examdesk/shell/Window_PASSW.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/shell/Icons.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"
#include "ui_PASSW_WND.h"

#include <QKeyEvent>

namespace edk::shell
{

namespace
{
const QString kUserHive = QStringLiteral("HKCU");
const QString kSettingUser = QStringLiteral("Benutzer");
const QString kCaption = QStringLiteral("Zugang");
} // namespace

// setupUi has to come first, as the lines after it use the widgets it creates.
// `openAdministration` may be empty; it is tested before it is called.
PASSW_WND::PASSW_WND(edk::RunContext& context, QWidget* owner, Use use,
                     std::function<void(QWidget*)> openAdministration)
    : QDialog(owner), context_(context), ui_(std::make_unique<Ui::PASSW_WND>()), use_(use),
      openAdministration_(std::move(openAdministration))
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("PASSW_WND"));
    setProperty("helpContext", QStringLiteral("Passwort"));
    setModal(true);
    setFixedSize(size());
    ui_->PSHCANCEL->setIcon(icons::RAUS());
    ui_->SLE1->setMaxLength(30);
    ui_->SLE2->setMaxLength(zugang::kPasswordMaxLength);
    ui_->SLE2->setEchoMode(QLineEdit::Password);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &PASSW_WND::PSHCANCEL);
}

// Defined here because deleting the Ui object needs its full type from ui_PASSW_WND.h.
PASSW_WND::~PASSW_WND() = default;

// Starts a new round of tries and fills in the user name stored by the last successful login. The
// focus goes to the first field still to be filled. setBefehl has to be called before this, since
// the command's hint text is set only here.
bool PASSW_WND::SETUP()
{
    setWindowTitle(QStringLiteral("Zugangsdaten Torvex ") + QString::fromUtf8(kProgramTitle) +
                   QStringLiteral(" Version ") + QString::fromUtf8(kVersionDate));
    NVERSUCHE_ = 0;
    loggedIn_ = false;
    const QString last =
        GETREG_EINZELWERT(context_, nullptr, kUserHive, QString(), kSettingUser, false).trimmed();
    ui_->SLE1->setText(last);
    ui_->SLE2->clear();
    if (use_ == Use::Command && !befehl_.isEmpty())
        ui_->TXT3->setText(befehl_ + QStringLiteral(" öffnen mit Eingabe(Return)-Taste"));
    if (last.isEmpty())
        ui_->SLE1->setFocus();
    else
        ui_->SLE2->setFocus();
    return true;
}

// True only when name and password were accepted. A missing table, an unreadable one and one
// without users all return false without counting as a try; only a wrong name or password raises
// NVERSUCHE_.
bool PASSW_WND::PWPRUEF()
{
    // Locked after three failures: the window says so and only "Abbrechen" leaves.
    if (gesperrt())
        return false;
    context_.ui().tone(400, 200);
    if (!zugang::tableExists(context_)) {
        context_.ui().error(this, QString(), QStringLiteral("Zugangsdatenbank nicht vohanden !"));
        return false;
    }
    // An older table is brought up to date first; whatever that leaves, the check below decides.
    zugang::ensureCurrent(context_, this);
    QString rights;
    // A copy, because the password field is emptied before the text is compared with the user name
    // further down.
    const QString getippt = ui_->SLE2->text();
    const zugang::LoginResult r = zugang::checkLogin(context_, ui_->SLE1->text(), getippt, rights);
    if (r == zugang::LoginResult::Ok) {
        context_.RECHTESTRING = rights;
        loggedIn_ = true;
        return true;
    }
    if (r == zugang::LoginResult::Unreadable) {
        // Not a wrong try: the table cannot be checked at the moment.
        zugang::tellTableInUse(context_, this);
        ui_->SLE2->clear();
        return false;
    }
    if (r == zugang::LoginResult::NoUsers) {
        context_.ui().error(this, QString(),
                            QStringLiteral("keine Sätze in der Zugangsdatenbank !"));
        // Nobody can log in yet: the first administrator is created, then the login goes on.
        if (openAdministration_)
            openAdministration_(parentWidget() ? parentWidget() : this);
        ui_->SLE2->clear();
        ui_->SLE1->setFocus();
        return false;
    }
    // The counter goes up before the lock is tested, so the third wrong try itself locks the
    // dialog (2 becomes 3) instead of the one after it.
    ui_->SLE2->clear();
    ++NVERSUCHE_;
    if (gesperrt()) {
        const bool start = use_ == Use::Start;
        context_.ui().information(
            this, kCaption,
            QStringLiteral("3 mal wurde ein falscher Benutzer oder ein falsches Passwort "
                           "eingegeben.\r\nDie Anmeldung ist deshalb gesperrt, Benutzer und "
                           "Passwort können nicht mehr eingegeben werden.\r\n\r\n") +
                (start ? QStringLiteral("Beenden Sie mit 'Abbrechen' und starten Sie das "
                                        "Programm neu.")
                       : QStringLiteral("Schließen Sie das Fenster mit 'Abbrechen' und rufen "
                                        "Sie den Befehl erneut auf.")) +
                QStringLiteral("\r\nWer sein Passwort nicht mehr weiß, lässt es von einem "
                               "Administrator neu setzen (Optionen > Zugang Nutzer)."));
        ui_->SLE1->setEnabled(false);
        ui_->SLE2->setEnabled(false);
        // The window itself keeps saying why the fields are grey and what now.
        ui_->TXT3->setText(start ? QStringLiteral("Gesperrt nach 3 Fehlversuchen: 'Abbrechen', "
                                                  "dann neu starten")
                                 : QStringLiteral("Gesperrt nach 3 Fehlversuchen: 'Abbrechen', "
                                                  "dann neu anmelden"));
        ui_->TXT3->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
        // Both input fields are disabled by now, so the focus moves to the one control left to
        // use.
        ui_->PSHCANCEL->setFocus();
    } else {
        // The name typed again into the password field, where the focus waits when a name is
        // filled in: the box says where the name already stands.
        const bool nameAlsPasswort =
            !ui_->SLE1->text().trimmed().isEmpty() &&
            getippt.trimmed().compare(ui_->SLE1->text().trimmed(), Qt::CaseInsensitive) == 0;
        // Case and outer blanks are ignored, so "meier " typed for the user "MEIER" draws the
        // extra hint. An empty name is left out, or two empty fields would match as well.
        context_.ui().information(
            this, kCaption,
            QStringLiteral("Falscher Benutzer oder falsches Passwort !") +
                (nameAlsPasswort
                     ? QStringLiteral("\r\nIm Feld Passwort stand der Benutzername. Der Benutzer "
                                      "ist schon eingetragen: bitte dort nur das Passwort "
                                      "eingeben.")
                     : QString()));
        // With the name typed as password, only the password needs entering again; otherwise the
        // name itself may be wrong, so the focus starts there.
        if (nameAlsPasswort)
            ui_->SLE2->setFocus();
        else
            ui_->SLE1->setFocus();
    }
    return false;
}

void PASSW_WND::setBefehl(const QString& name)
{
    befehl_ = name;
}

// Does nothing without a successful PWPRUEF. The name is kept trimmed and in upper case, " meier"
// as "MEIER", both in the run context and in the setting that SETUP reads next time.
void PASSW_WND::PSHOK()
{
    if (!loggedIn_)
        return;
    context_.BENUTZERNAME = ui_->SLE1->text().trimmed().toUpper();
    SAVEREG_EINZELWERT(context_, nullptr, kUserHive, QString(), kSettingUser, context_.BENUTZERNAME,
                       false);
    ui_->SLE2->clear();
    // 0 stands for logged in and 2 for cancelled. As 0 equals QDialog::Rejected, callers have to
    // compare with these numbers and not with QDialog::Accepted.
    done(0);
}

// Asks back only when both fields hold text. After a wrong try, and so also when locked, the
// password field is empty and the dialog closes at once.
void PASSW_WND::PSHCANCEL()
{
    if (!ui_->SLE1->text().isEmpty() && !ui_->SLE2->text().isEmpty() &&
        !context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral("Sie haben 'Abbrechen' oder die ESC-Taste betätigt !\r\n"
                           "Wollen Sie den EinLog-Vorgang wirklich beenden ?"),
            ui::Reply::No)) {
        ui_->SLE2->setFocus();
        return;
    }
    // Only the start-up login ends the program; a command's login just ends the command, and
    // the program's own end later still asks its closing questions.
    if (use_ == Use::Start)
        context_.mainWindow().endWithoutQuestions();
    // The end flag is set before done(), so it already holds when the caller gets control back.
    ui_->SLE2->clear();
    done(2);
}

// QDialog sends Esc and the closing of the window here, so both take the same path as the button.
// PSHCANCEL ends with done() and must not call reject(), which would lead back into it.
void PASSW_WND::reject()
{
    PSHCANCEL();
}

// Return and Enter stop here and do not reach QDialog, which would click its default button. After
// a failed check the dialog stays open for the next try.
void PASSW_WND::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (PWPRUEF())
            PSHOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace edk::shell
