/*
 * Prints routing slips for a chosen period, part and trade area. SETUP notes the current trade
 * area before the box can change it, and PSHDRUCK and PSHCANCEL put it back when they close the
 * window. The trade area travels to the print through the context, not as an argument, so it has
 * to stay switched until the print is done. CHK6 decides whether a successful print closes the
 * window, and its state lives in the shared merkwerte.
 */
#include "examdesk/printing/Window_DRUCK_LZ.h"

#include "common/foundation/Datumsfeld.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/printing/Ergebnisliste.h"
#include "examdesk/printing/Laufzettel.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Icons.h"
#include "platform/ui/ui.h"
#include "ui_DruckLZ_wnd.h"

namespace edk::printing
{

namespace
{
constexpr int kBefehl = 28787;
}

DRUCKLZ_WND::DRUCKLZ_WND(edk::RunContext& context, shell::Merkwerte& merkwerte, QWidget* owner)
    : QDialog(owner), context_(context), merkwerte_(merkwerte),
      ui_(std::make_unique<Ui::DruckLZ_wnd>())
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Laufzettel"));
    ui_->OCCPSHDRUCK->setIcon(shell::icons::DRUCKEN());
    ui_->OCCPSHCANCEL->setIcon(shell::icons::RAUS());
    connect(ui_->OCCPSHDRUCK, &QPushButton::clicked, this, &DRUCKLZ_WND::PSHDRUCK);
    connect(ui_->OCCPSHCANCEL, &QPushButton::clicked, this, &DRUCKLZ_WND::PSHCANCEL);
    connect(ui_->ODCCHK3, &QCheckBox::clicked, this, &DRUCKLZ_WND::beschriften);
    connect(ui_->ODCCHK4, &QCheckBox::clicked, this, &DRUCKLZ_WND::beschriften);
    connect(ui_->ODCCHK6, &QCheckBox::clicked, this,
            [this](bool on) { merkwerte_.CHK6_MERKER = on; });
    // activated reports only the user's choice, so filling the box in SETUP changes nothing. Trade
    // areas count from 1 and rows from 0: row 2 sets area 3.
    connect(ui_->ODCCB1, &QComboBox::activated, this,
            [this](int index) { tables::setBeruf(context_, QString::number(index + 1)); });
}

DRUCKLZ_WND::~DRUCKLZ_WND() = default;

void DRUCKLZ_WND::beschriften()
{
    ui_->ODCCHK3->setText(saisonText(ui_->ODCCHK3->isChecked()));
    ui_->ODCCHK4->setText(teilText(ui_->ODCCHK4->isChecked()));
}

bool DRUCKLZ_WND::SETUP()
{
    cberuf_ = context_.settings().Beruf;
    for (const QString& b : context_.runTables().BERUFSLISTE)
        ui_->ODCCB1->addItem(b.trimmed());
    // The reverse of the step in the combo box handler: area 3 selects row 2. An empty or
    // non-numeric value converts to 0 and gives -1, which leaves no row selected.
    ui_->ODCCB1->setCurrentIndex(cberuf_.toInt() - 1);
    const QString current = ZEITRAUM();
    ui_->ODCDTP1->setMinimumDate(QDate(context_.settings().ZeitGP1.left(4).toInt(), 1, 1));
    ui_->ODCDTP1->setMaximumDate(jetzt().date().addDays(3650));
    ui_->ODCDTP1->setDate(QDate(current.left(4).toInt(), 1, 1));
    ui_->ODCCHK3->setChecked(current.mid(4, 2) == QLatin1String("WI"));
    plausibelBegrenzen(*ui_->ODCDTP2, context_.settings());
    ui_->ODCDTP2->setDate(jetzt().date());
    beschriften();
    // setChecked does not emit clicked, so the remembered value is read here without being written
    // back.
    ui_->ODCCHK6->setChecked(merkwerte_.CHK6_MERKER);
    return true;
}

void DRUCKLZ_WND::PSHDRUCK()
{
    if (!datumsfelderGenommen(*this, context_.ui()))
        return;
    if (!shell::requireRight(context_, this, context_.RECHTESTRING, kBefehl))
        return;
    // Disabled for the length of the call, so a second click cannot start another print inside the
    // first.
    ui_->OCCPSHDRUCK->setEnabled(false);
    const LaufzettelErgebnis lauf = LAUFZETTEL(
        context_, this, zeitraumVon(ui_->ODCDTP1->date().year(), ui_->ODCCHK3->isChecked()),
        ui_->ODCCHK4->isChecked());
    ui_->OCCPSHDRUCK->setEnabled(true);
    // Only a print that went out closes the window: a cancelled print dialog leaves it as it was.
    if (merkwerte_.CHK6_MERKER && lauf.ausgegeben) {
        // With CHK6 clear this is skipped: the window stays open and keeps the chosen trade area
        // for the next print.
        tables::setBeruf(context_, cberuf_);
        done(2);
    }
}

void DRUCKLZ_WND::PSHCANCEL()
{
    tables::setBeruf(context_, cberuf_);
    // Leaving this way ticks CHK6 for the next window, even if the user had cleared it.
    merkwerte_.CHK6_MERKER = true;
    done(2);
}

void DRUCKLZ_WND::reject()
{
    // QDialog sends Esc and the close box here; without the detour the changed trade area would
    // stay current. PSHCANCEL ends with done, which does not call reject, so there is no loop.
    PSHCANCEL();
}

void LAUFZETTEL_WND(edk::RunContext& context, shell::Merkwerte& merkwerte, QWidget* owner,
                    const QString& rights)
{
    if (!shell::requireRight(context, owner, rights, kBefehl))
        return;
    DRUCKLZ_WND w(context, merkwerte, owner);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::printing
