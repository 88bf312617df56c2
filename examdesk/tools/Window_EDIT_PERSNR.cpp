/*
 * Lists the records of one person and writes a common personal number with its time index, or the
 * time index alone, back through the model. SETUP loads the model and fills the list; mouse clicks
 * then run through eventFilter, which lets the table select a row before the click handlers read
 * it. The clicked row is kept in gewaehlt_ and becomes a suggested number in SLE1, which the user
 * may still edit. PSHOK passes that text to the model for checking and writing, then shows the
 * model's rows again.
 */
#include "examdesk/tools/Window_EDIT_PERSNR.h"

#include "common/foundation/Icons.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/Listenansicht.h"
#include "common/foundation/help/HelpKey.h"
#include "platform/ui/ui.h"
#include "ui_EDIT_PERSNR_WND.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>

namespace edk::tools
{

EDIT_PERSNR_WND::EDIT_PERSNR_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(new Ui::EDIT_PERSNR_WND)
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("EDIT_PERSNR"));
    setModal(true);
    ui_->PSHOK->setIcon(icons::OK());
    ui_->PSHCANCEL->setIcon(icons::RAUS());
    QTableWidget* lv = ui_->LISTVIEW1;
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setShowGrid(true);
    // Without sorting the rows keep the order in which the model delivers them.
    lv->setSortingEnabled(false);
    lv->horizontalHeader()->setSectionsClickable(false);
    lv->verticalHeader()->setVisible(false);
    // The selection stays visible while the list has no focus.
    QPalette pal = lv->palette();
    pal.setBrush(QPalette::Inactive, QPalette::Highlight,
                 pal.brush(QPalette::Active, QPalette::Highlight));
    pal.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                 pal.brush(QPalette::Active, QPalette::HighlightedText));
    lv->setPalette(pal);
    // Mouse events on the cells arrive at the viewport, not at the table itself, so the filter has
    // to sit there.
    lv->viewport()->installEventFilter(this);
    // Input stays locked until SETUP has read the person; OK also waits for a chosen row.
    ui_->SLE1->setEnabled(false);
    ui_->CHK1->setEnabled(false);
    ui_->CHK2->setEnabled(false);
    ui_->PSHOK->setEnabled(false);
    connect(ui_->PSHOK, &QPushButton::clicked, this, &EDIT_PERSNR_WND::PSHOK);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &EDIT_PERSNR_WND::PSHCANCEL);
    connect(ui_->CHK1, &QCheckBox::clicked, this, &EDIT_PERSNR_WND::NUMMERWECHSEL);
    // textEdited fires only for typing, so the setText calls in SETUP and NUMMERWECHSEL do not
    // reach EDITCHANGE.
    connect(ui_->SLE1, &QLineEdit::textEdited, this, &EDIT_PERSNR_WND::EDITCHANGE);
}

EDIT_PERSNR_WND::~EDIT_PERSNR_WND() = default;

// Returns true in both outcomes. With the state KeinEintrag the window still opens, showing the
// model's rows in a locked list, and the controls locked by the constructor stay locked.
bool EDIT_PERSNR_WND::SETUP(uint32_t recordNumber)
{
    CREATELISTVIEW();
    model_.setup(context_, this, recordNumber);
    using Stand = PersnrModell::Stand;
    if (model_.stand() == Stand::KeinEintrag) {
        FILLLISTVIEW(model_.zeilen());
        ui_->LISTVIEW1->setEnabled(false);
        ui_->SLE1->setEnabled(false);
        return true;
    }
    if (!model_.titel().isEmpty())
        setWindowTitle(model_.titel());
    ui_->SLE1->setText(model_.vorbelegung());
    ui_->CHK2->setEnabled(model_.zeitindexAbweichend());
    FILLLISTVIEW(model_.zeilen());
    ui_->LISTVIEW1->setEnabled(true);
    ui_->SLE1->setEnabled(true);
    if (!model_.zeilen().isEmpty()) {
        ui_->CHK1->setEnabled(true);
        ui_->TXT101->setText(QStringLiteral("wählen Sie die Zeile deren Personalnummer und "
                                            "TimeIndex Sie in alle Daten übernehmen möchten."));
    } else {
        ui_->TXT101->clear();
    }
    return true;
}

void EDIT_PERSNR_WND::CREATELISTVIEW()
{
    // The click handlers read the cells by the PS_ column indexes, so the order here has to agree
    // with them: "SatzNr.", for example, is the seventh column, index 6.
    edk::CREATELVCOLUMNS(ui_->LISTVIEW1,
                         {{QStringLiteral("Name"), QStringLiteral("NAME"), 16, 0},
                          {QStringLiteral("AVNr."), QStringLiteral("AVNR"), 15, 0},
                          {QStringLiteral("Pers.Nr."), QStringLiteral("PERSNR"), 15, 0},
                          {QStringLiteral("JahrT1"), QStringLiteral("JAHR"), 6, 0},
                          {QStringLiteral("JahrT2"), QStringLiteral("JAHR_G"), 6, 0},
                          {QStringLiteral("WH"), QStringLiteral("WH"), 4, 2},
                          {QStringLiteral("SatzNr."), QStringLiteral("RECNO"), 6, 2},
                          {QStringLiteral("VSatzNr."), QStringLiteral("VRECNO"), 6, 2},
                          {QStringLiteral("TimeIndex"), QStringLiteral("TINDEX"), 20, 0}});
}

void EDIT_PERSNR_WND::FILLLISTVIEW(const QList<QStringList>& rows)
{
    edk::FILLLISTVIEW(ui_->LISTVIEW1, rows);
}

// Recomputes the suggestion from the last clicked row, both after a row click and when CHK1 is
// switched. Text typed into SLE1 is overwritten; without a clicked row nothing happens.
void EDIT_PERSNR_WND::NUMMERWECHSEL()
{
    if (!gewaehlt_)
        return;
    const QStringList& z = *gewaehlt_;
    ui_->SLE1->setText(kernVorschlag(z[PS_PERSNR], z[PS_AVNR], ui_->CHK1->isChecked(), true));
    ui_->PSHOK->setEnabled(true);
}

void EDIT_PERSNR_WND::EDITCHANGE()
{
    // This only ever enables OK. Emptying the field does not disable it again; the text is checked
    // in PSHOK.
    if (!ui_->SLE1->text().isEmpty() && !ui_->LISTVIEW1->selectedItems().isEmpty())
        ui_->PSHOK->setEnabled(true);
}

void EDIT_PERSNR_WND::LISTVIEWMOUSEBUTTONDOWN()
{
    QTableWidget* lv = ui_->LISTVIEW1;
    if (lv->rowCount() == 0)
        return;
    const QList<QTableWidgetSelectionRange> sel = lv->selectedRanges();
    // eventFilter has cleared the selection when the click hit no row. The remembered row goes
    // too, so that CHK1 cannot bring back a suggestion from it.
    if (sel.isEmpty()) {
        ui_->PSHOK->setEnabled(false);
        gewaehlt_.reset();
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
        return;
    }
    QStringList row;
    // A cell without an item becomes an empty string, so the positions in the copy still match the
    // column indexes.
    for (int c = 0; c < lv->columnCount(); ++c)
        row << (lv->item(sel.first().topRow(), c) ? lv->item(sel.first().topRow(), c)->text()
                                                  : QString());
    gewaehlt_ = row;
    NUMMERWECHSEL();
}

void EDIT_PERSNR_WND::LISTVIEWMOUSEBUTTONDOUBLECLICK()
{
    QTableWidget* lv = ui_->LISTVIEW1;
    // The hand-back works only if the parent implements HasFolgesatz; for another parent, or none,
    // the double click ends here and the dialog stays open.
    auto* owner = dynamic_cast<HasFolgesatz*>(parent());
    const QList<QTableWidgetSelectionRange> sel = lv->selectedRanges();
    if (!owner || lv->rowCount() == 0 || sel.isEmpty())
        return;
    const QTableWidgetItem* item = lv->item(sel.first().topRow(), PS_RECNO);
    // toUInt yields 0 for text that is not a number, the same value as for a missing cell.
    owner->FOLGESATZ(item ? item->text().toUInt() : 0);
    done(1);
}

void EDIT_PERSNR_WND::PSHOK()
{
    const bool nurZeitindex = ui_->CHK2->isChecked();
    const QString kern = ui_->SLE1->text();
    // pruefen returns the reason for a refusal; an empty string means the writing may go ahead.
    if (const QString why = model_.pruefen(kern, nurZeitindex); !why.isEmpty()) {
        context_.ui().error(this, QStringLiteral("Fehler"), why);
        return;
    }
    if (!context_.ui().askYesNo(this, QStringLiteral("Bestätigung"),
                                bestaetigungsText(kern, nurZeitindex), ui::Reply::No))
        return;
    // Switched off before writing, so the same change is not started twice by a second click. It
    // also stays off when the tables could not be opened.
    ui_->PSHOK->setEnabled(false);
    if (!model_.schreiben(context_, this, kern, nurZeitindex).geoeffnet)
        return;
    // With the selection gone, typing in SLE1 alone does not enable OK again.
    FILLLISTVIEW(model_.zeilen());
    ui_->LISTVIEW1->clearSelection();
}

void EDIT_PERSNR_WND::PSHCANCEL()
{
    // The result 2 marks closing by button, Esc or close box; a handed-back double click ends with
    // 1.
    done(2);
}

void EDIT_PERSNR_WND::reject()
{
    // QDialog would end with 0 here; the detour gives Esc and the close box the same result as the
    // button.
    PSHCANCEL();
}

bool EDIT_PERSNR_WND::eventFilter(QObject* watched, QEvent* event)
{
    QTableWidget* lv = ui_->LISTVIEW1;
    if (watched == lv->viewport() && (event->type() == QEvent::MouseButtonPress ||
                                      event->type() == QEvent::MouseButtonDblClick)) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The table may keep its old selection on a click below the last row; clearing it lets the
        // handlers recognise the empty area.
        if (!lv->indexAt(at).isValid())
            lv->clearSelection();
        // Let the list select the row under the mouse first.
        lv->viewport()->removeEventFilter(this);
        // sendEvent delivers at once. The filter is off meanwhile, as it would otherwise catch the
        // same event again and recurse without end.
        QCoreApplication::sendEvent(watched, event);
        lv->viewport()->installEventFilter(this);
        if (event->type() == QEvent::MouseButtonPress)
            LISTVIEWMOUSEBUTTONDOWN();
        else
            LISTVIEWMOUSEBUTTONDOUBLECLICK();
        // The table has already had the event, so it must not be delivered a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace edk::tools
