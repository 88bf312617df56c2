/*
 * Runs the dialog for the examination report. HOLEDATEN fetches the candidates for the chosen
 * year, season and part into liste_, shows their number in TXT1 and enables printing. PSHDRUCK
 * passes that same list to BERICHTSBOGEN, so the report works on the last successful selection.
 * STATISTIK checks the right and shows the window modally after SETUP.
 */
#include "examdesk/printing/Window_STATISTIK.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_Stat_wnd.h"

namespace edk::printing
{

namespace
{
constexpr int kBefehl = 28789;
}

STAT_WND::STAT_WND(edk::RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(std::make_unique<Ui::Stat_wnd>())
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Statistik"));
    ui_->PSHDRUCK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    QPalette p = ui_->TXT1->palette();
    p.setColor(QPalette::Window, QColor(200, 225, 255));
    ui_->TXT1->setPalette(p);
    connect(ui_->PSHDRUCK, &QPushButton::clicked, this, &STAT_WND::PSHDRUCK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &STAT_WND::PSHCANCEL);
    // The clicked signal comes from the user only; SETUP's setChecked does not trigger it, so
    // SETUP sets the caption and calls HOLEDATEN itself.
    connect(ui_->CHK3, &QCheckBox::clicked, this, [this](bool on) {
        ui_->CHK3->setText(saisonText(on));
        HOLEDATEN();
    });
    connect(ui_->CHK4, &QCheckBox::clicked, this, [this](bool on) {
        ui_->CHK4->setText(teilText(on));
        HOLEDATEN();
    });
    connect(ui_->DTP1, &QDateEdit::dateChanged, this, [this] { HOLEDATEN(); });
}

STAT_WND::~STAT_WND() = default;

QString STAT_WND::zeitraum() const
{
    return zeitraumVon(ui_->DTP1->date().year(), ui_->CHK3->isChecked());
}

bool STAT_WND::SETUP()
{
    ui_->PSHDRUCK->setEnabled(false);
    const QString current = ZEITRAUM();
    {
        // Keeps dateChanged from querying candidates while CHK3 still holds the old season; the
        // single HOLEDATEN at the end sees the finished form.
        const QSignalBlocker b(ui_->DTP1);
        ui_->DTP1->setMinimumDate(QDate(context_.settings().ZeitGP1.left(4).toInt(), 1, 1));
        ui_->DTP1->setMaximumDate(jetzt().date().addDays(3650));
        ui_->DTP1->setDate(QDate(current.left(4).toInt(), 1, 1));
    }
    ui_->CHK3->setChecked(current.mid(4, 2) == QLatin1String("WI"));
    plausibelBegrenzen(*ui_->DTP2, context_.settings());
    ui_->DTP2->setDate(jetzt().date());
    ui_->CHK3->setText(saisonText(ui_->CHK3->isChecked()));
    HOLEDATEN();
    return true;
}

void STAT_WND::HOLEDATEN()
{
    const auto found = berichtKandidaten(context_, this, zeitraum(), ui_->CHK4->isChecked());
    // Without a result the previous list, number and button state stay as they were.
    if (!found)
        return;
    liste_ = found->liste;
    ui_->TXT1->setText(QString::number(found->anzahl));
    ui_->PSHDRUCK->setEnabled(!liste_.isEmpty());
}

void STAT_WND::PSHDRUCK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    // The right is checked again at printing, this time against the context's RECHTESTRING and not
    // the `rights` the window was opened with.
    if (!shell::requireRight(context_, this, context_.RECHTESTRING, kBefehl))
        return;
    ui_->PSHDRUCK->setEnabled(false);
    BerichtAuftrag a;
    a.zeitraum = zeitraum();
    a.teil2 = ui_->CHK4->isChecked();
    a.uebersicht = ui_->CHK5->isChecked();
    a.druckdatum = ui_->DTP2->date();
    // Reads back the number HOLEDATEN wrote into TXT1, which is kept nowhere else in the window.
    a.anzahl = ui_->TXT1->text().toInt();
    a.liste = liste_;
    last_ = BERICHTSBOGEN(context_, this, a);
    // The window closes only when the result has `geprueft` set; otherwise it stays open, and the
    // next successful HOLEDATEN decides about the print button.
    if (last_.geprueft)
        done(QDialog::Accepted);
}

void STAT_WND::PSHCANCEL()
{
    liste_.clear();
    done(2);
}

// Esc and the close box reach QDialog through reject(), so they also empty the list and end with
// code 2.
void STAT_WND::reject()
{
    PSHCANCEL();
}

void STATISTIK(edk::RunContext& context, QWidget* owner, const QString& rights)
{
    if (!shell::requireRight(context, owner, rights, kBefehl))
        return;
    STAT_WND w(context, owner);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::printing
