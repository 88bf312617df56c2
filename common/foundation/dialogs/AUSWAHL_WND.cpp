#include "common/foundation/dialogs/AUSWAHL_WND.h"

#include "common/foundation/Globals.h"
#include "common/foundation/dialogs/dialog_farben.h"
#include "platform/ui/ui.h"
#include "ui_AUSWAHL_WND.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableWidget>

namespace edk
{

AUSWAHL_WND::AUSWAHL_WND(edk::RunContext& context, QWidget* oOwner)
    : QDialog(oOwner), context_(context), ui_(new Ui::AUSWAHL_WND)
{
    ui_->setupUi(this);
    setModal(true);
    QTableWidget* lv = ui_->ODCLISTVIEW1;
    lv->setSelectionMode(QAbstractItemView::SingleSelection);
    lv->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lv->setShowGrid(true);
    lv->verticalHeader()->setVisible(false);
    lv->viewport()->installEventFilter(this);
    lv->installEventFilter(this);
    ui_->ODCMLE1->setAlignment(Qt::AlignCenter);
    dialogs::hintergrund(ui_->ODCMLE1, context_.PINSEL_NURLESEN);
}

AUSWAHL_WND::~AUSWAHL_WND() = default;

bool AUSWAHL_WND::SETUP(const QList<AuswahlSpalte>& aColumns, const QList<QStringList>& aRows,
                        const QString& cHint)
{
    list_ = aRows;
    CREATELVCOLUMNS(aColumns);
    FILLLISTVIEW(aRows);
    QString hint = cHint;
    hint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui_->ODCMLE1->setPlainText(hint);
    ui_->ODCMLE1->setAlignment(Qt::AlignCenter);
    ui_->ODCLISTVIEW1->setFocus();
    picked_ = false;
    return true;
}

void AUSWAHL_WND::CREATELVCOLUMNS(const QList<AuswahlSpalte>& aColumns)
{
    QTableWidget* lv = ui_->ODCLISTVIEW1;
    edk::CREATELVCOLUMNS(lv, aColumns);
    // The record number: a column of width 0 without caption.
    const int last = static_cast<int>(aColumns.size());
    lv->setColumnCount(last + 1);
    lv->setHorizontalHeaderItem(last, new QTableWidgetItem());
    lv->setColumnHidden(last, true);
}

void AUSWAHL_WND::FILLLISTVIEW(const QList<QStringList>& aRows)
{
    edk::FILLLISTVIEW(ui_->ODCLISTVIEW1, aRows);
}

void AUSWAHL_WND::LISTVIEWMOUSEBUTTONDOUBLECLICK()
{
    QTableWidget* lv = ui_->ODCLISTVIEW1;
    if (lv->rowCount() == 0)
        return;
    const QList<QTableWidgetSelectionRange> sel = lv->selectedRanges();
    if (sel.isEmpty()) {
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
        return;
    }
    const int row = sel.first().topRow();
    const QTableWidgetItem* item = lv->item(row, lv->columnCount() - 1);
    hand(item ? item->text() : QString());
    picked_ = true;
    accept();
}

void AUSWAHL_WND::PSHCANCEL()
{
    reject();
}

bool AUSWAHL_WND::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->ODCLISTVIEW1->viewport() &&
        (event->type() == QEvent::MouseButtonPress ||
         event->type() == QEvent::MouseButtonDblClick)) {
        // A click beside the rows clears the selection, as in a list view, so that a double
        // click there asks why instead of handing over the row selected before.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (!ui_->ODCLISTVIEW1->indexAt(at).isValid())
            ui_->ODCLISTVIEW1->clearSelection();
    }
    if (watched == ui_->ODCLISTVIEW1 && event->type() == QEvent::KeyPress) {
        // Enter on the chosen row hands it over as a double-click does.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (!ui_->ODCLISTVIEW1->selectedRanges().isEmpty())
                LISTVIEWMOUSEBUTTONDOUBLECLICK();
            return true;
        }
    }
    if (watched == ui_->ODCLISTVIEW1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // Let the list select the row under the mouse first.
        ui_->ODCLISTVIEW1->viewport()->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        ui_->ODCLISTVIEW1->viewport()->installEventFilter(this);
        LISTVIEWMOUSEBUTTONDOUBLECLICK();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AUSWAHL_WND::done(int r)
{
    if (!closed_) {
        closed_ = true;
        // Closing without a pick chooses the last listed row.
        if (!picked_ && !list_.isEmpty() && !list_.last().isEmpty())
            hand(list_.last().last());
    }
    QDialog::done(r);
}

void AUSWAHL_WND::hand(const QString& recNo)
{
    // The pick is the list's result only: the owner that opened the list loads it once, when
    // the list has closed (writing it into the owner as well loaded a Teil-2 candidate twice).
    chosen_ = recNo;
}

} // namespace edk
