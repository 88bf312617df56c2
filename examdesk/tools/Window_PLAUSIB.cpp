/*
 * Runs the options window of a plausibility check: the controls become a PlausOptionen,
 * plausibilitaet works with it, and the protocol it wrote is opened afterwards. SETUP has to come
 * before the window is shown, because it gives the controls their starting state. The whole run
 * takes place inside PSHOK, so a PSHCANCEL arriving meanwhile sees laeuft_, sets abbruch_ and
 * closeAfterRun_, and leaves the closing to PSHOK. cProtokoll_ carries the protocol's path from
 * PSHOK to PSHPROT.
 */
#include "examdesk/tools/Window_PLAUSIB.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_Plaus_wnd.h"

#include <QButtonGroup>
#include <QFileInfo>

namespace edk::tools
{

PLAUS_WND::PLAUS_WND(RunContext& context, QWidget* owner)
    : RunWindow(context, owner), ui_(new Ui::Plaus_wnd)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Plausibilitaet"));
    setModal(true);
    ui_->PSHOK->setIcon(shell::icons::OK());
    ui_->PSHCANCEL->setIcon(shell::icons::RAUS());
    QPalette p = ui_->TXT3->palette();
    p.setColor(QPalette::Window, QColor(255, 255, 225));
    ui_->TXT3->setPalette(p);
    // Radio buttons under one parent exclude each other as a single set; the two groups let range
    // and list order be chosen independently.
    range_ = new QButtonGroup(this);
    range_->addButton(ui_->RDB1);
    range_->addButton(ui_->RDB2);
    order_ = new QButtonGroup(this);
    for (QRadioButton* b : {ui_->RDB3, ui_->RDB4, ui_->RDB5, ui_->RDB6})
        order_->addButton(b);
    // Qt emits clicked for the user's action but not for setChecked, so SETUP must set the
    // dependent states and the text of CHK3 itself.
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(ui_->RDB1), static_cast<QAbstractButton*>(ui_->RDB2),
          static_cast<QAbstractButton*>(ui_->CHK3)})
        connect(b, &QAbstractButton::clicked, this, [this, b] { clicked(b); });
    connect(ui_->PSHOK, &QPushButton::clicked, this, [this] { PSHOK(); });
    connect(ui_->PSHPROT, &QPushButton::clicked, this, [this] { PSHPROT(); });
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, [this] { PSHCANCEL(); });
}

// Defined here, where Ui::Plaus_wnd is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
PLAUS_WND::~PLAUS_WND() = default;

bool PLAUS_WND::SETUP()
{
    ui_->RDB1->setChecked(true);
    ui_->RDB3->setChecked(true);
    ui_->RDB5->setEnabled(false);
    ui_->CHK1->setChecked(true);
    ui_->CHK2->setChecked(true);
    // A period of "2023WI" gives the year 2023 for DTP1 and a checked CHK3; any other ending
    // leaves CHK3 unchecked.
    const QString period = ZEITRAUM().left(6);
    ui_->DTP1->setDate(QDate(period.left(4).toInt(), 1, 1));
    ui_->CHK3->setChecked(period.mid(4, 2) == QLatin1String("WI"));
    ui_->CHK3->setText(ui_->CHK3->isChecked() ? QStringLiteral("WINTER [S]")
                                              : QStringLiteral("SOMMER [W]"));
    cProtokoll_.clear();
    return true;
}

// Keeps RDB5, the order by Zeitraum, to runs over all data: going back to RDB1 disables it and
// returns the order to RDB3. With RDB2 the year and CHK3 have no say and are disabled.
void PLAUS_WND::clicked(QWidget* w)
{
    if (!ui_->RDB1->isChecked())
        ui_->RDB5->setEnabled(true);
    if (w == ui_->RDB1) {
        if (ui_->RDB5->isChecked())
            ui_->RDB3->setChecked(true);
        ui_->RDB5->setEnabled(false);
        ui_->RDB3->setChecked(true);
        ui_->DTP1->setEnabled(true);
        ui_->CHK3->setEnabled(true);
    } else if (w == ui_->RDB2) {
        ui_->DTP1->setEnabled(false);
        ui_->CHK3->setEnabled(false);
    } else if (w == ui_->CHK3) {
        ui_->CHK3->setText(ui_->CHK3->isChecked() ? QStringLiteral("WINTER [S]")
                                                  : QStringLiteral("SOMMER [W]"));
    }
}

// Locks the options while a run is on and frees them after it. PSHCANCEL is left out, since it
// must stay usable to stop the run.
void PLAUS_WND::RESETBUTTON(bool enable)
{
    for (QWidget* w : {static_cast<QWidget*>(ui_->RDB1), static_cast<QWidget*>(ui_->RDB2),
                       static_cast<QWidget*>(ui_->RDB3), static_cast<QWidget*>(ui_->RDB4)})
        w->setEnabled(enable);
    ui_->RDB5->setEnabled(enable && !ui_->RDB1->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(ui_->RDB6), static_cast<QWidget*>(ui_->CHK1),
                       static_cast<QWidget*>(ui_->CHK2), static_cast<QWidget*>(ui_->CHK3),
                       static_cast<QWidget*>(ui_->DTP1), static_cast<QWidget*>(ui_->PSHOK),
                       static_cast<QWidget*>(ui_->PSHPROT)})
        w->setEnabled(enable);
    // The loop above has just enabled the year and CHK3 as well; a run over all data has to lose
    // them again.
    if (enable && ui_->RDB2->isChecked()) {
        ui_->DTP1->setEnabled(false);
        ui_->CHK3->setEnabled(false);
    }
}

PlausOptionen PLAUS_WND::optionen() const
{
    PlausOptionen o;
    o.alle = ui_->RDB2->isChecked();
    o.jahr = ui_->DTP1->date().year();
    o.winter = ui_->CHK3->isChecked();
    o.teil1 = ui_->CHK1->isChecked();
    o.teil2 = ui_->CHK2->isChecked();
    // RDB3 is not asked for: AvNummer is what remains when none of the other three is checked.
    o.folge = ui_->RDB4->isChecked()   ? Listfolge::Name
              : ui_->RDB5->isChecked() ? Listfolge::Zeitraum
              : ui_->RDB6->isChecked() ? Listfolge::Satzfolge
                                       : Listfolge::AvNummer;
    o.doppelteAvnr = ui_->CHK4->isChecked();
    o.wiederholer = ui_->CHK5->isChecked();
    return o;
}

void PLAUS_WND::PSHOK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    ui_->TXT3->clear();
    RESETBUTTON(false);
    // Must be set before the run starts, as PSHCANCEL decides by it whether to close at once or
    // only to request the stop.
    laeuft_ = true;
    const PlausLauf l = plausibilitaet(context_, this, optionen(), abbruch_, [this](long long n) {
        ui_->TXT3->setText(QString::number(n));
    });
    laeuft_ = false;
    cProtokoll_ = l.protokoll;
    if (!l.kopfFehler && !l.abgebrochen) {
        context_.ui().information(this, QStringLiteral("Fertig"),
                                  QStringLiteral("Es wurden ") + QString::number(l.geprueft) +
                                      QStringLiteral(" von ") + QString::number(l.anzahl) +
                                      QStringLiteral(" Datensätzen geprüft.") + kCrLf +
                                      QStringLiteral("Werten Sie das Protokoll aus ! "));
        // When the user has already asked to leave, the protocol is not opened.
        if (!closeAfterRun_)
            PSHPROT();
    }
    RESETBUTTON(true);
    // Completes the closing that PSHCANCEL put off; the request is withdrawn first so that
    // abbruch_ does not stay set.
    if (closeAfterRun_) {
        abbruch_.reset();
        done(2);
    }
}

void PLAUS_WND::PSHPROT()
{
    // Without a protocol from this window, or if its file is gone, the user picks an earlier one
    // from the temp folder.
    if (cProtokoll_.isEmpty() || !QFileInfo::exists(cProtokoll_)) {
        const QString chosen =
            context_.ui().openFileName(this, QStringLiteral("Protokoll auswählen"),
                                       context_.tempFolder(), QStringLiteral("Prot_Plaus_*.TXT"));
        if (chosen.isEmpty())
            return;
        cProtokoll_ = chosen;
    }
    context_.mainWindow().callExplorer(this, cProtokoll_);
    // The path serves once: the next press asks for a file unless another run has set it again.
    cProtokoll_.clear();
}

void PLAUS_WND::PSHCANCEL()
{
    if (laeuft_) {
        // The run notices the request before its next record; the window closes after it.
        abbruch_.request();
        closeAfterRun_ = true;
        return;
    }
    abbruch_.reset();
    done(2);
}

void PLAUSIBILITAET(RunContext& context, QWidget* owner)
{
    PLAUS_WND w(context, owner);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::tools
