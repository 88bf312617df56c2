/*
 * Runs the modal dialog for a user's internet and update settings, and starts the fetch of a
 * weighting package for a chosen period. SETUP fills the controls from the stored values and must
 * run before the dialog is shown. After that, changes take two paths: the edits SLE1 to SLE6 and
 * SLE9 are collected in eingabe_ until PSHSAVE writes them together, while SLE7, SLE8, CHK1 and
 * CHK2 are stored at once. DTP1 and CHK3 are not stored; they only form the period handed to the
 * package fetch. Every close request goes through PSHCANCEL, which deals with unsaved edits first.
 */
#include "examdesk/admin/Window_INTUP.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/admin/Systemeinstellungen.h"
#include "examdesk/admin/Wichtungspaket.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_INTUP_WND.h"

namespace edk::admin
{

INTUP_WND::INTUP_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(new Ui::INTUP_WND)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Internet"));
    setModal(true);
    ui_->PSHSAVE->setIcon(shell::icons::SAFE());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    // textEdited fires only for typing, not for setText, so filling the fields in SETUP neither
    // marks eingabe_ nor enables PSHSAVE.
    for (QLineEdit* e :
         {ui_->SLE1, ui_->SLE2, ui_->SLE3, ui_->SLE4, ui_->SLE5, ui_->SLE6, ui_->SLE9})
        connect(e, &QLineEdit::textEdited, this, [this] {
            eingabe_.mark();
            ui_->PSHSAVE->setEnabled(true);
        });
    // textChanged also fires on setText, hence the lTurn_ guard: without it SETUP would write back
    // the values it has just read. Each keystroke stores the trimmed text, so typing 15 stores "1"
    // and then "15".
    connect(ui_->SLE7, &QLineEdit::textChanged, this, [this] {
        if (!lTurn_)
            einzelwertSpeichern(context_, this, QStringLiteral("Intervall"),
                                ui_->SLE7->text().trimmed());
    });
    connect(ui_->SLE8, &QLineEdit::textChanged, this, [this] {
        if (!lTurn_)
            einzelwertSpeichern(context_, this, QStringLiteral("TimeOut"),
                                ui_->SLE8->text().trimmed());
    });
    // clicked is not emitted by setChecked, so SETUP can set the three boxes without running
    // schalter.
    connect(ui_->CHK1, &QCheckBox::clicked, this, [this] { schalter(1); });
    connect(ui_->CHK2, &QCheckBox::clicked, this, [this] { schalter(2); });
    connect(ui_->CHK3, &QCheckBox::clicked, this, [this] { schalter(3); });
    connect(ui_->DTP1, &QDateEdit::dateChanged, this,
            [this] { ui_->PSHGRUPPEN->setEnabled(true); });
    connect(ui_->PSHSAVE, &QPushButton::clicked, this, [this] { PSHSAVE(); });
    connect(ui_->PSHHISTORIE, &QPushButton::clicked, this, [this] { PSHHISTORIE(); });
    connect(ui_->PSHEXPLORER, &QPushButton::clicked, this, [this] { PSHEXPLORER(); });
    connect(ui_->PSHGRUPPEN, &QPushButton::clicked, this, [this] { PSHGRUPPEN(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
}

INTUP_WND::~INTUP_WND() = default;

// Loads the stored values into the controls with lTurn_ raised, then resets the buttons and
// eingabe_ so that the dialog starts as unchanged.
bool INTUP_WND::SETUP()
{
    lTurn_ = true;
    const QString zeitraum = ZEITRAUM().left(6);
    const int y = zeitraum.left(4).toInt();
    // The range must stand before the date is set below. With the period "2024WI", y is 2024, the
    // choice runs from 2022 to 2024, and the date starts at 2024 with CHK3 ticked.
    ui_->DTP1->setDateRange(QDate(y - 2, 1, 1), QDate(y, 1, 1));
    REGDATENAUSLESEN(context_, this, QStringLiteral("Update"));
    const auto lies = [this](const char* name) {
        return GETREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                                 QLatin1String(name), false)
            .trimmed();
    };
    ui_->SLE1->setText(lies("URLKarno"));
    ui_->SLE2->setText(lies("Proxy"));
    ui_->SLE3->setText(lies("ProxyName"));
    // The proxy password is never shown. Opening changes nothing stored: only "Speichern"
    // writes, and it never stores a password in clear.
    ui_->SLE4->clear();
    ui_->SLE5->setText(lies("DateiVersion"));
    ui_->SLE6->setText(lies("DateiEXE"));
    ui_->SLE9->setText(lies("UpdateEXE"));
    const QString intervall = lies("Intervall");
    const QString timeout = lies("TimeOut");
    // The defaults for empty values are only displayed; as lTurn_ is still set, "0" and "20" are
    // not stored.
    ui_->SLE7->setText(intervall.isEmpty() ? QStringLiteral("0") : intervall);
    ui_->SLE8->setText(timeout.isEmpty() ? QStringLiteral("20") : timeout);
    const QString proxyOk = lies("ProxyOK").toUpper();
    // A value that was never stored counts as switched on, here and for CHK2.
    ui_->CHK1->setChecked(proxyOk.isEmpty() || proxyOk == QLatin1String("TRUE") ||
                          proxyOk == QLatin1String("1"));
    const QString info = lies("UpdateInfo").toUpper();
    ui_->CHK2->setChecked(info.isEmpty() || info == QLatin1String("TRUE"));
    ui_->DTP1->setDate(QDate(y, 1, 1));
    ui_->CHK3->setChecked(zeitraum.mid(4, 2) == QLatin1String("WI"));
    ui_->CHK3->setText(ui_->CHK3->isChecked() ? QStringLiteral("WINTER [S]")
                                              : QStringLiteral("SOMMER [W]"));
    ui_->PSHGRUPPEN->setEnabled(true);
    ui_->PSHSAVE->setEnabled(false);
    eingabe_.clear();
    lTurn_ = false;
    return true;
}

// Joins the year of DTP1 and the half-year of CHK3; day and month are ignored. The year 2024 with
// CHK3 unticked gives "2024SO".
QString INTUP_WND::periode() const
{
    return QString::number(ui_->DTP1->date().year()) +
           (ui_->CHK3->isChecked() ? QStringLiteral("WI") : QStringLiteral("SO"));
}

void INTUP_WND::schalter(int nummer)
{
    QCheckBox* box = nummer == 1 ? ui_->CHK1 : nummer == 2 ? ui_->CHK2 : ui_->CHK3;
    // The box takes no further clicks until its change has been handled. By now isChecked already
    // returns the new state.
    box->setEnabled(false);
    if (nummer == 1) {
        einzelwertSpeichern(context_, this, QStringLiteral("ProxyOK"), wahrText(box->isChecked()));
    } else if (nummer == 2) {
        // UpdateDatum is emptied in the same call whenever UpdateInfo is switched, in either
        // direction.
        SAVEREGISTRY(context_, this, QStringLiteral("HKCU"), QString(),
                     {{QStringLiteral("UpdateInfo"), wahrText(box->isChecked())},
                      {QStringLiteral("UpdateDatum"), QString()}},
                     false);
    } else {
        // A different half-year means a different package, so the fetch is offered again, as after
        // a change of DTP1.
        ui_->PSHGRUPPEN->setEnabled(true);
        box->setText(box->isChecked() ? QStringLiteral("WINTER [S]")
                                      : QStringLiteral("SOMMER [W]"));
    }
    box->setEnabled(true);
}

void INTUP_WND::PSHSAVE()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    ui_->PSHSAVE->setEnabled(false);
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Sie haben Einträge geändert.\r\nEin möglicher fehlerhafter Eintrag "
                           "verhindert den Serverzugriff.\r\nWollen Sie die Änderung wirklich "
                           "speichern ?"),
            ui::Reply::Yes)) {
        // The typed values stay, and so does the way to save them.
        ui_->PSHSAVE->setEnabled(true);
        return;
    }
    const auto t = [](QLineEdit* e) { return e->text().trimmed(); };
    // ProxyPW is written as empty text whatever SLE4 holds. If the write fails, eingabe_ stays
    // marked and PSHSAVE is enabled again, so the user can retry and closing still finds unsaved
    // edits.
    if (SAVEREGISTRY(context_, this, QStringLiteral("HKCU"), QString(),
                     {{QStringLiteral("URLKarno"), t(ui_->SLE1)},
                      {QStringLiteral("Proxy"), t(ui_->SLE2)},
                      {QStringLiteral("ProxyName"), t(ui_->SLE3)},
                      {QStringLiteral("ProxyPW"), QString()},
                      {QStringLiteral("DateiVersion"), t(ui_->SLE5)},
                      {QStringLiteral("DateiEXE"), t(ui_->SLE6)},
                      {QStringLiteral("UpdateEXE"), t(ui_->SLE9)}},
                     false))
        eingabe_.clear();
    else
        ui_->PSHSAVE->setEnabled(true);
}

// Appends the file name directly to the address in SLE1 as it stands in the field, saved or not.
// The address must therefore end with its own separator, or the two run together.
void INTUP_WND::link(const QString& datei)
{
    context_.mainWindow().openThroughMainWindow(this, ui_->SLE1->text() + datei);
}

void INTUP_WND::PSHHISTORIE()
{
    link(QStringLiteral("historie.PDF"));
}

void INTUP_WND::PSHEXPLORER()
{
    link(QStringLiteral("index.htm"));
}

void INTUP_WND::PSHGRUPPEN()
{
    // Stays disabled after a fetch until DTP1 changes or CHK3 is clicked, so the same period is
    // not requested twice by repeated clicks.
    ui_->PSHGRUPPEN->setEnabled(false);
    // The address comes from the field, but DateiVersion from the stored settings: an edit in SLE5
    // counts here only once it has been saved.
    WICHTUNGSPAKET(context_, this, ui_->SLE1->text(),
                   GETREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                                     QStringLiteral("DateiVersion"), false),
                   periode(),
                   // Without an installation's data path the package goes into the user's own.
                   context_.settings().InstallPath.trimmed().isEmpty()
                       ? context_.settings().UserPath
                       : context_.settings().InstallPath);
}

void INTUP_WND::PSHCANCEL()
{
    if (!eingabe_.dropAsked(context_, this))
        return;
    // Must name the base class: a plain reject() would call the override below, which calls
    // PSHCANCEL again without end.
    QDialog::reject();
}

// Escape arrives here rather than at the PSHCANCEL button, so it is routed through the same
// handling of unsaved edits.
void INTUP_WND::reject()
{
    PSHCANCEL();
}

// Checks the right before the dialog is built, so without it no setting is read.
void INTERNETSETUP(RunContext& context, QWidget* owner, const QString& rights)
{
    if (!shell::requireRight(context, owner, rights, 28801))
        return;
    INTUP_WND dialog(context, owner);
    if (dialog.SETUP())
        context.ui().exec(dialog);
}

} // namespace edk::admin
