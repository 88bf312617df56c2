/*
 * Runs the dialog that gathers the choices for an ODAV export, keeps the list of matching
 * candidates current and starts the export. SETUP fills the controls and has to come before the
 * window is shown. After that a change of year, season, part or group goes through HOLEDATEN,
 * which replaces ALIST_ and opens the export button only for a list with entries. PSHOK turns the
 * controls and ALIST_ into an OdavAuftrag for ODAVLAUF. That run lets events through, so laeuft_
 * tells HOLEDATEN to leave the list alone and PSHCANCEL to put off closing.
 */
#include "examdesk/escape_odav/Window_OUT_ODAV.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/escape_odav/ODAV_Export.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_OUT_ODAV_WND.h"

#include <QFileInfo>
#include <QRegularExpressionValidator>

namespace edk::escape
{

namespace
{
// Enabled state, read-only flag and colour change together, so that yellow marks a field open to
// input.
void schreibbar(QLineEdit* e, bool an)
{
    e->setEnabled(an);
    e->setReadOnly(!an);
    e->setStyleSheet(an ? QStringLiteral("background-color: yellow;")
                        : QStringLiteral("background-color: white;"));
}
} // namespace

OUT_ODAV_WND::OUT_ODAV_WND(RunContext& context, QWidget* owner)
    : RunWindow(context, owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::OUT_ODAV_WND>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("OUT_ODAV_WND"));
    setProperty("helpContext", QStringLiteral("ODAV_Out"));
    setModal(true);
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    // One digit or nothing is accepted; an emptied field reaches the run as 0 through toInt in
    // PSHOK.
    for (QLineEdit* e : {ui_->SLE1, ui_->SLE2})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]?"), e));
    ui_->SLE3->setStyleSheet(QStringLiteral("background-color: yellow;"));
    // setText emits textChanged but not textEdited, so the correction does not call this handler
    // again, while the connection below still reads the list for the corrected group.
    connect(ui_->SLE3, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t != t.toUpper())
            ui_->SLE3->setText(t.toUpper());
    });
    connect(ui_->SLE3, &QLineEdit::textChanged, this, [this] { HOLEDATEN(); });
    // clicked comes from the user's action and not from setChecked, so SETUP has to set the
    // caption itself.
    connect(ui_->CHK3, &QCheckBox::clicked, this, [this](bool an) {
        ui_->CHK3->setText(an ? QStringLiteral("WINTER [S]") : QStringLiteral("SOMMER [W]"));
        HOLEDATEN();
        pruefungstagSetzen();
    });
    connect(ui_->CHK4, &QCheckBox::clicked, this, [this](bool an) {
        ui_->CHK4->setText(an ? QStringLiteral("Gesellenprüfung Teil 2  [1]")
                              : QStringLiteral("Gesellenprüfung Teil 1  [2]"));
        HOLEDATEN();
    });
    connect(ui_->CHK2, &QCheckBox::clicked, this, &OUT_ODAV_WND::chk2Geklickt);
    connect(ui_->CHK5, &QCheckBox::clicked, this, &OUT_ODAV_WND::chk5Geklickt);
    // dateChanged also fires for a date set by code; without the setzt_ check SETUP would read the
    // list before the season is set.
    connect(ui_->DTP1, &QDateEdit::dateChanged, this, [this] {
        if (setzt_)
            return;
        HOLEDATEN();
        pruefungstagSetzen();
    });
    connect(ui_->PSHOK, &QPushButton::clicked, this, &OUT_ODAV_WND::PSHOK);
    connect(ui_->PSHPROT, &QPushButton::clicked, this, &OUT_ODAV_WND::PSHPROT);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &OUT_ODAV_WND::PSHCANCEL);
}

OUT_ODAV_WND::~OUT_ODAV_WND() = default;

// Only the year of DTP1 counts: any day of 2024 with CHK3 checked gives "2024WI".
QString OUT_ODAV_WND::zeitraum() const
{
    return QString::number(ui_->DTP1->date().year()) +
           (ui_->CHK3->isChecked() ? QStringLiteral("WI") : QStringLiteral("SO"));
}

bool OUT_ODAV_WND::SETUP()
{
    schreibbar(ui_->SLE1, false);
    schreibbar(ui_->SLE2, false);
    const QString z = ZEITRAUM().left(6);
    // The flag covers the new maximum as well as the date, because a lowered maximum can move the
    // date and emit dateChanged too.
    setzt_ = true;
    // The period reaches as far ahead as the other windows' period fields; its proposed
    // examination day widens the examination day's range, so the period must not go further.
    ui_->DTP1->setMaximumDate(jetzt().date().addDays(3650));
    ui_->DTP1->setDate(QDate(z.left(4).toInt(), 1, 1));
    setzt_ = false;
    ui_->CHK3->setChecked(z.endsWith(QLatin1String("WI")));
    ui_->CHK3->setText(ui_->CHK3->isChecked() ? QStringLiteral("WINTER [S]")
                                              : QStringLiteral("SOMMER [W]"));
    // The window opens with today as examination day; the proposed day replaces it only when the
    // user changes year or season.
    plausibelBegrenzen(*ui_->DTP2, context_.settings());
    ui_->DTP2->setDate(heute());
    ui_->SLE1->setText(QStringLiteral("4"));
    ui_->SLE2->setText(QStringLiteral("2"));
    ui_->CHK5->setEnabled(false);
    abbruch_.reset();
    HOLEDATEN();
    return true;
}

void OUT_ODAV_WND::HOLEDATEN()
{
    if (laeuft_)
        return; // the run walks the list; it must not change under it
    // The button stays closed until a list with entries is in place, so a failed read cannot leave
    // it open.
    ui_->PSHOK->setEnabled(false);
    std::vector<int> l;
    // A period whose list could not be made leaves no list of another period behind.
    const bool gelesen =
        odavListe(context_, zeitraum(), ui_->CHK4->isChecked(), ui_->SLE3->text(), l);
    ALIST_ = std::move(l);
    // "0" means a period read without candidates, an empty field a list that could not be made.
    ui_->TXT102->setText(gelesen ? QString::number(ALIST_.size()) : QString());
    ui_->PSHOK->setEnabled(!ALIST_.empty());
}

// The range is set before the date, because a date edit holds its date within the range in force
// and would not take a proposal outside the old one.
void OUT_ODAV_WND::pruefungstagSetzen()
{
    const QDate vorschlag = pruefungstag(ui_->DTP1->date().year(), ui_->CHK3->isChecked());
    zeitraumBegrenzen(*ui_->DTP2, ui_->DTP1->date().year(), ui_->CHK3->isChecked(), vorschlag);
    ui_->DTP2->setDate(vorschlag);
}

// CHK5 refines CHK2 and cannot stay checked without it. setChecked emits no clicked, so
// chk5Geklickt does not run and the two digit fields are closed here.
void OUT_ODAV_WND::chk2Geklickt()
{
    if (ui_->CHK2->isChecked()) {
        ui_->CHK5->setEnabled(true);
        return;
    }
    ui_->CHK5->setChecked(false);
    ui_->CHK5->setEnabled(false);
    schreibbar(ui_->SLE1, false);
    schreibbar(ui_->SLE2, false);
}

void OUT_ODAV_WND::chk5Geklickt()
{
    schreibbar(ui_->SLE1, ui_->CHK5->isChecked());
    schreibbar(ui_->SLE2, ui_->CHK5->isChecked());
}

void OUT_ODAV_WND::PSHOK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    if (!shell::requireRight(context_, this, 28782))
        return;
    // Every control is closed for the run; Esc still reaches PSHCANCEL.
    QList<QWidget*> gesperrt;
    // Only widgets found enabled are noted, so what was closed before the run is not opened by it.
    // A child of a container closed earlier in the loop already reports disabled; it is not noted
    // and comes back with its container.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->isEnabled() && w != ui_->SLE1 && w != ui_->SLE2) {
            w->setEnabled(false);
            gesperrt << w;
        }
    schreibbar(ui_->SLE1, false);
    schreibbar(ui_->SLE2, false);
    OdavAuftrag a;
    a.zeitraum = zeitraum();
    a.teil2 = ui_->CHK4->isChecked();
    a.gruppe = ui_->SLE3->text().trimmed();
    a.pruefdatum = ui_->DTP2->date();
    a.avnr = ui_->CHK2->isChecked();
    a.zerlegen = a.avnr && ui_->CHK5->isChecked();
    a.l1 = ui_->SLE1->text().toInt();
    a.l2 = ui_->SLE2->text().toInt();
    a.liste = ALIST_;
    // Set before the call, since the callback processes events and the handlers can be entered
    // from inside ODAVLAUF.
    laeuft_ = true;
    const OdavErgebnis e = ODAVLAUF(
        context_, this, a, [this] { context_.ui().processEvents(); }, &abbruch_);
    laeuft_ = false;
    CPDATEI_ = e.protokoll;
    // The window comes back as it was before the run, also after a run whose file could not be
    // written: the user who mended the folder starts the export again here.
    for (QWidget* w : gesperrt)
        if (w != ui_->PSHPROT)
            w->setEnabled(true);
    ui_->CHK5->setEnabled(ui_->CHK2->isChecked());
    // PSHPROT follows the result of this run and not its former state, which is why the loop above
    // leaves it out.
    ui_->PSHPROT->setEnabled(e.protokollGeschrieben);
    if (closeAfterRun_)
        done(QDialog::Rejected);
}

void OUT_ODAV_WND::PSHPROT()
{
    if (CPDATEI_.isEmpty() || !QFileInfo::exists(CPDATEI_))
        return;
    context_.mainWindow().openThroughMainWindow(this, CPDATEI_);
}

void OUT_ODAV_WND::PSHCANCEL()
{
    abbruch_.request();
    if (laeuft_) {
        closeAfterRun_ = true; // the window closes once the run has returned
        return;
    }
    done(QDialog::Rejected);
}

// The right is checked before the window is built and again in PSHOK before each run.
void ODAVOUT(RunContext& context, QWidget* owner)
{
    if (!shell::requireRight(context, owner, 28782))
        return;
    OUT_ODAV_WND w(context, owner);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::escape
