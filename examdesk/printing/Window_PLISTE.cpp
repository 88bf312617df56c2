/*
 * Runs the dialog for the candidate list. SETUP fills the form, and changes to the period, part or
 * repeater choice go through HOLEDATEN, whose count decides whether printing is possible. PSHDRUCK
 * turns the form into a PListeAuftrag and hands it to a Prueflingsliste. The flag laeuft_ and the
 * token abbruch_ link that run with PSHCANCEL, which either asks it to stop or closes the window.
 * PLISTE checks the right before it builds the window.
 */
#include "examdesk/printing/Window_PLISTE.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_PListe_wnd.h"

#include <QCloseEvent>

namespace edk::printing
{

namespace
{
constexpr int kBefehl = 28791;
}

PLISTE_WND::PLISTE_WND(edk::RunContext& context, QWidget* owner)
    : RunWindow(context, owner), ui_(std::make_unique<Ui::PListe_wnd>())
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("PListe"));
    ui_->PSHDRUCK->setIcon(shell::icons::DRUCKEN());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    QPalette p = ui_->TXT101->palette();
    p.setColor(QPalette::Window, QColor(200, 225, 255));
    ui_->TXT101->setPalette(p);
    connect(ui_->PSHDRUCK, &QPushButton::clicked, this, &PLISTE_WND::PSHDRUCK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &PLISTE_WND::PSHCANCEL);
    connect(ui_->PSHMARK, &QPushButton::clicked, this, &PLISTE_WND::PSHMARK);
    // The disabled fields keep their values, so going back to RDB2 counts with the same period and
    // ticks as before.
    connect(ui_->RDB1, &QRadioButton::clicked, this, [this] {
        ui_->TXT101->clear();
        for (QWidget* w : {static_cast<QWidget*>(ui_->DTP1), static_cast<QWidget*>(ui_->CHK1),
                           static_cast<QWidget*>(ui_->CHK2), static_cast<QWidget*>(ui_->CHK3)})
            w->setEnabled(false);
        HOLEDATEN(QString());
    });
    connect(ui_->RDB2, &QRadioButton::clicked, this, [this] {
        for (QWidget* w : {static_cast<QWidget*>(ui_->DTP1), static_cast<QWidget*>(ui_->CHK1),
                           static_cast<QWidget*>(ui_->CHK2), static_cast<QWidget*>(ui_->CHK3)})
            w->setEnabled(true);
        HOLEDATEN(zeitraum());
    });
    for (QRadioButton* r : {ui_->RDB3, ui_->RDB4, ui_->RDB5, ui_->RDB6})
        connect(r, &QRadioButton::clicked, this, [this, r] {
            // The ranking has no room for these blocks; their ticks stay for the next order.
            for (QCheckBox* c : {ui_->CHK11, ui_->CHK13, ui_->CHK14, ui_->CHK15})
                c->setEnabled(r != ui_->RDB6);
        });
    // These handlers hang on clicked, which setChecked does not emit. SETUP can therefore set the
    // boxes without starting a count, but has to set the season caption itself.
    for (QCheckBox* c : {ui_->CHK1, ui_->CHK2, ui_->CHK3})
        connect(c, &QCheckBox::clicked, this, [this] {
            ui_->CHK1->setText(saisonText(ui_->CHK1->isChecked()));
            ui_->CHK2->setText(teilText(ui_->CHK2->isChecked()));
            HOLEDATEN(zeitraum());
        });
    // The date matters only while RDB2 is chosen; under RDB1 the count runs without a period.
    connect(ui_->DTP1, &QDateEdit::dateChanged, this, [this] {
        if (ui_->RDB2->isChecked())
            HOLEDATEN(zeitraum());
    });
}

PLISTE_WND::~PLISTE_WND() = default;

// Only the year of DTP1 counts, its day and month are ignored; CHK1 supplies the season.
QString PLISTE_WND::zeitraum() const
{
    return zeitraumVon(ui_->DTP1->date().year(), ui_->CHK1->isChecked());
}

bool PLISTE_WND::SETUP()
{
    // The period starts with a four-digit year followed by the season: "2024WI" gives 1 January
    // 2024 in DTP1 and a ticked CHK1.
    const QString current = ZEITRAUM();
    {
        // Without the blocker, setting the limits and the date could fire dateChanged before the
        // radio buttons and CHK1 are set. The limits come first because a QDateEdit keeps its date
        // within them.
        const QSignalBlocker b(ui_->DTP1);
        ui_->DTP1->setMinimumDate(QDate(context_.settings().ZeitGP1.left(4).toInt(), 1, 1));
        ui_->DTP1->setMaximumDate(jetzt().date().addDays(3650));
        ui_->DTP1->setDate(QDate(current.left(4).toInt(), 1, 1));
    }
    ui_->CHK1->setChecked(current.mid(4, 2) == QLatin1String("WI"));
    ui_->CHK1->setText(saisonText(ui_->CHK1->isChecked()));
    ui_->RDB1->setChecked(true);
    ui_->RDB3->setChecked(true);
    ui_->TXT101->clear();
    for (QWidget* w : {static_cast<QWidget*>(ui_->DTP1), static_cast<QWidget*>(ui_->CHK1),
                       static_cast<QWidget*>(ui_->CHK2), static_cast<QWidget*>(ui_->CHK3),
                       static_cast<QWidget*>(ui_->PSHDRUCK)})
        w->setEnabled(false);
    HOLEDATEN(QString());
    for (QCheckBox* c : {ui_->CHK11, ui_->CHK12, ui_->CHK13})
        c->setChecked(true);
    plausibelBegrenzen(*ui_->DTP2, context_.settings());
    ui_->DTP2->setDate(jetzt().date());
    return true;
}

// An empty `period` is what RDB1 passes; RDB2 passes zeitraum(). A count of 0 switches the print
// button off.
void PLISTE_WND::HOLEDATEN(const QString& period)
{
    const int n = prueflingeZaehlen(context_, period, ui_->CHK2->isChecked(),
                                    ui_->CHK3->isChecked(), context_.settings().Beruf);
    ui_->TXT101->setText(QString::number(n));
    ui_->PSHDRUCK->setEnabled(n > 0);
}

void PLISTE_WND::PSHMARK()
{
    // The caption is the only record of what the next click does, so the text in the form must
    // match "alle ein" exactly. Disabled boxes are switched too.
    const bool ein = ui_->PSHMARK->text() == QLatin1String("alle ein");
    ui_->PSHMARK->setText(ein ? QStringLiteral("alle aus") : QStringLiteral("alle ein"));
    for (QCheckBox* c :
         {ui_->CHK10, ui_->CHK11, ui_->CHK12, ui_->CHK13, ui_->CHK14, ui_->CHK15, ui_->CHK16})
        c->setChecked(ein);
}

PListeAuftrag PLISTE_WND::auftrag() const
{
    PListeAuftrag a;
    // With `alle` set the period is still filled in from the form; the two are independent fields
    // of the order.
    a.alle = ui_->RDB1->isChecked();
    a.zeitraum = zeitraum();
    a.teil2 = ui_->CHK2->isChecked();
    a.nurWiederholer = ui_->CHK3->isChecked();
    a.gesperrte = ui_->CHK20->isChecked();
    a.kopfJedeSeite = ui_->CHK10->isChecked();
    a.person = ui_->CHK11->isChecked();
    a.firma = ui_->CHK12->isChecked();
    a.pruefung = ui_->CHK13->isChecked();
    a.notiz = ui_->CHK14->isChecked();
    a.escape = ui_->CHK15->isChecked();
    a.folge = ui_->CHK16->isChecked();
    // The chain falls through to Name, which covers RDB3, the order SETUP preselects.
    a.sortierung = ui_->RDB4->isChecked()   ? PListeAuftrag::Sortierung::Ausbildungsvertrag
                   : ui_->RDB5->isChecked() ? PListeAuftrag::Sortierung::Pruefnummer
                   : ui_->RDB6->isChecked() ? PListeAuftrag::Sortierung::Rangfolge
                                            : PListeAuftrag::Sortierung::Name;
    a.druckdatum = ui_->DTP2->date();
    return a;
}

void PLISTE_WND::PSHDRUCK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    if (laeuft_)
        return;
    // The flag must be set before the run starts and cleared only after it returns: in between,
    // PSHCANCEL must not close the window, because `run` holds pointers to it and to abbruch_.
    ui_->PSHDRUCK->setEnabled(false);
    laeuft_ = true;
    Prueflingsliste run(context_, this, &abbruch_);
    run.nachEreignissen = nachEreignissen;
    // The result is stored before done(), so letzterLauf() can be read once the dialog has ended.
    last_ = run.PSHDRUCK(auftrag());
    laeuft_ = false;
    done(2);
}

void PLISTE_WND::PSHCANCEL()
{
    // A running print sees the request and returns; the window closes then.
    if (laeuft_)
        abbruch_.request();
    else
        done(2);
}

void PLISTE(edk::RunContext& context, QWidget* owner, const QString& rights)
{
    if (!shell::requireRight(context, owner, rights, kBefehl))
        return;
    PLISTE_WND w(context, owner);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::printing
