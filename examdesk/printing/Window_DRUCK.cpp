/*
 * Sets up and starts the print of the result list, for one candidate or for the candidates of a
 * period. DRUCKEN checks the right, has SETUP fill the controls and then shows the dialog; from
 * there a change of year, season or part reloads the record list through HOLEDATEN. PSHDRUCK locks
 * the controls, turns them into an order with auftrag() and hands it to Ergebnisliste. The running
 * flag and the cancel token link the two buttons: during a run PSHCANCEL only raises the token,
 * otherwise it closes the dialog. SETUP has to come first, because sperren relies on the record
 * number it stores.
 */
#include "examdesk/printing/Window_DRUCK.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/help/HelpKey.h"
#include "common/grading/Tabellenadapter.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_Druck_wnd.h"

#include <QCloseEvent>
#include <QPalette>
#include <QRegularExpressionValidator>

namespace edk::printing
{

namespace
{
constexpr int kBefehl = 28785;

// Sets two colour roles because Qt fills line edits with Base but labels with Window, so one
// helper serves both kinds of field.
void faerben(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}
} // namespace

DRUCK_WND::DRUCK_WND(edk::RunContext& context, QWidget* owner)
    : RunWindow(context, owner), ui_(std::make_unique<Ui::Druck_wnd>())
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Druck"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui_->PSHDRUCK->setIcon(shell::icons::DRUCKEN());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    // Takes at most two digits; the empty text matches too, so the group can be left out.
    ui_->SLE1->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,2}")), ui_->SLE1));
    for (QWidget* w : {static_cast<QWidget*>(ui_->SLE1), static_cast<QWidget*>(ui_->SLE2)})
        faerben(w, QColor(255, 255, 225));
    for (QWidget* w : {static_cast<QWidget*>(ui_->TXT1), static_cast<QWidget*>(ui_->TXT102)})
        faerben(w, QColor(200, 225, 255));
    connect(ui_->PSHDRUCK, &QPushButton::clicked, this, &DRUCK_WND::PSHDRUCK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &DRUCK_WND::PSHCANCEL);
    // clicked comes only from the user, not from setChecked, so SETUP can set the boxes without
    // starting a reload for each.
    connect(ui_->CHK3, &QCheckBox::clicked, this, [this] {
        beschriften();
        HOLEDATEN();
    });
    connect(ui_->CHK4, &QCheckBox::clicked, this, [this] {
        beschriften();
        HOLEDATEN();
    });
    // dateChanged also fires when the program sets the date. The test keeps the list from being
    // replaced while a run is active.
    connect(ui_->DTP1, &QDateEdit::dateChanged, this, [this] {
        if (!laeuft_)
            HOLEDATEN();
    });
}

DRUCK_WND::~DRUCK_WND() = default;

QString DRUCK_WND::zeitraum() const
{
    // Only the year of DTP1 counts; the season comes from CHK3, which is why SETUP can set 1
    // January throughout.
    return zeitraumVon(ui_->DTP1->date().year(), ui_->CHK3->isChecked());
}

void DRUCK_WND::beschriften()
{
    ui_->CHK3->setText(saisonText(ui_->CHK3->isChecked()));
    ui_->CHK4->setText(teilText(ui_->CHK4->isChecked()));
}

bool DRUCK_WND::SETUP(int recno, const QString& period, bool teil2)
{
    recno_ = recno;
    // Without the blocker, setDate would load a list before season and part are set. The one
    // wanted load is the explicit HOLEDATEN below.
    const QSignalBlocker b(ui_->DTP1);
    if (period.isEmpty()) {
        const QString current = ZEITRAUM();
        ui_->DTP1->setMinimumDate(QDate(context_.settings().ZeitGP1.left(4).toInt(), 1, 1));
        ui_->DTP1->setMaximumDate(jetzt().date().addDays(3650));
        ui_->DTP1->setDate(QDate(current.left(4).toInt(), 1, 1));
        // The season follows the four digits of the year: 2024WI gives 1 January 2024 and a ticked
        // box, any other two characters clear it.
        ui_->CHK3->setChecked(current.mid(4, 2) == QLatin1String("WI"));
    } else {
        ui_->DTP1->setDate(QDate(period.left(4).toInt(), 1, 1));
        ui_->CHK3->setChecked(period.right(2) == QLatin1String("WI"));
    }
    ui_->CHK4->setChecked(teil2);
    beschriften();
    HOLEDATEN();
    ui_->CHK1->setChecked(true);
    plausibelBegrenzen(*ui_->DTP2, context_.settings());
    ui_->DTP2->setDate(jetzt().date());
    if (recno != 0) {
        ui_->RDB1->setChecked(true);
        ui_->TXT1->setText(QString::number(recno));
        // Replaces the count that HOLEDATEN has just shown: liste_ still holds the period's
        // records, but the order is for one candidate.
        ui_->TXT102->setText(QStringLiteral("1"));
        ui_->DTP1->setEnabled(false);
        ui_->CHK3->setEnabled(false);
        ui_->CHK4->setEnabled(false);
    } else {
        ui_->RDB1->setEnabled(false);
        ui_->RDB2->setChecked(true);
    }
    ui_->SLE2->setText(context_.settings().PruefOrt);
    return true;
}

void DRUCK_WND::HOLEDATEN()
{
    const std::optional<QList<int>> found = kandidatenDesZeitraums(
        context_, zeitraum(), ui_->CHK4->isChecked(), context_.settings().Beruf);
    // A period whose list could not be made leaves no list of another period behind to print.
    liste_ = found.value_or(QList<int>());
    // Blank means the list could not be made, while 0 means it was made and is empty.
    ui_->TXT102->setText(found ? QString::number(liste_.size()) : QString());
}

Listenauftrag DRUCK_WND::auftrag() const
{
    Listenauftrag a;
    a.zeitraum = zeitraum();
    a.teil2 = ui_->CHK4->isChecked();
    a.einzeln = ui_->RDB1->isChecked();
    a.recno = recno_;
    a.liste = liste_;
    a.gruppe = ui_->SLE1->text();
    a.kopfJedeSeite = ui_->CHK1->isChecked();
    a.nurZusammenfassung = ui_->CHK2->isChecked();
    a.schreiben = ui_->CHK5->isChecked();
    a.druckdatum = ui_->DTP2->date();
    return a;
}

// Called in pairs around the run. After it, record number 0 frees the period controls and keeps
// RDB1 disabled; with record number 17 it is the other way round, as SETUP left them.
void DRUCK_WND::sperren(bool running)
{
    laeuft_ = running;
    ui_->PSHDRUCK->setEnabled(!running);
    // The entry state decides what stays disabled after the run.
    const bool periodFree = recno_ == 0;
    for (QWidget* w : {static_cast<QWidget*>(ui_->DTP1), static_cast<QWidget*>(ui_->CHK3),
                       static_cast<QWidget*>(ui_->CHK4)})
        w->setEnabled(!running && periodFree);
    ui_->RDB1->setEnabled(!running && recno_ != 0);
    ui_->RDB2->setEnabled(!running);
    ui_->SLE1->setEnabled(!running);
}

void DRUCK_WND::PSHDRUCK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    if (laeuft_ || !shell::requireRight(context_, this, context_.RECHTESTRING, kBefehl))
        return;
    sperren(true);
    context_.settings().PruefOrt = ui_->SLE2->text();
    // The running settings keep the place as typed; only the value saved here is trimmed.
    SAVEREG_EINZELWERT(context_, this, QStringLiteral("HKCU"), QString(),
                       QStringLiteral("Pruefort"), ui_->SLE2->text().trimmed(), false);
    Tabellenadapter db(context_, this);
    // The run gets the window's own token, so PSHCANCEL can reach it while DRUCKLISTE has not yet
    // returned.
    Ergebnisliste run(context_, this, db, &abbruch_);
    run.nachEreignissen = nachEreignissen;
    last_ = run.DRUCKLISTE(auftrag());
    sperren(false);
    // The run ends the dialog when it printed a candidate, unless the output then failed (the
    // printer or the file): the dialog stays open with the user's choices for another try.
    const bool ausgabeFehlgeschlagen =
        last_.gedruckt > 0 && !last_.fehler && !last_.abgebrochen && !last_.ausgegeben;
    // With 5 printed and no other flag set, the output failed and the dialog stays. With 5 printed
    // and a cancel it closes, and with 0 printed it stays in any case.
    if (last_.gedruckt > 0 && !ausgabeFehlgeschlagen)
        done(QDialog::Accepted);
}

void DRUCK_WND::PSHCANCEL()
{
    if (laeuft_) {
        abbruch_.request();
        return;
    }
    // Code 2 differs from both QDialog::Accepted (1) and QDialog::Rejected (0).
    done(2);
}

void DRUCKEN(edk::RunContext& context, QWidget* owner, int recno, const QString& period, bool teil2)
{
    if (!shell::requireRight(context, owner, context.RECHTESTRING, kBefehl))
        return;
    DRUCK_WND w(context, owner);
    if (w.SETUP(recno, period, teil2))
        context.ui().exec(w);
}

} // namespace edk::printing
