// SUCH_WND: the list's clicks and keys, the hand-over of a pick to the window that asked for it,
// and leaving the window.
#include "examdesk/candidates/Window_PRUEFLING.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/help/HelpKey.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/CandidateListSettings.h"
#include "examdesk/candidates/Listen_Hilfen.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Pruefling_Loeschen.h"
#include "examdesk/candidates/Pruefling_Tabelle.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"
#include "ui_Such_wnd.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace edk::candidates
{

// Shows the record of the clicked row. The event filter passes -1 for a click beside the rows,
// which empties the form instead; both ways ask about unsaved edits first.
void SUCH_WND::listClick(int row)
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    if (lv->topLevelItemCount() == 0)
        return;
    if (row < 0 || row >= lv->topLevelItemCount()) {
        if (!eingabeVerwerfen(QStringLiteral("fortfahren")))
            return;
        CLEARSLE(false, true);
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
        return;
    }
    // Unsaved edits are not dropped by a click: every click asks until they are saved or
    // dropped; kept edits keep the row of their record marked.
    if (!eingabeVerwerfen(QStringLiteral("den gewählten Datensatz anzeigen")))
        return;
    lv->setCurrentItem(lv->topLevelItem(row));
    // The row is only a position that changes with sorting, so the record is loaded by the number
    // in its own column. kRecno counts from 1 and text() from 0.
    UPDATE(lv->topLevelItem(row)->text(kRecno - 1));
    SETUPNEU();
}

// Moving through the list by key empties the form and does not load the new row; that takes a
// click. The question is skipped when there is no current row.
void SUCH_WND::listKey()
{
    if (ui_->LISTVIEW1->topLevelItemCount() > 0 && ui_->LISTVIEW1->currentItem() &&
        eingabeVerwerfen(QStringLiteral("fortfahren")))
        CLEARSLE(false, true);
}

// Hands the picked row to the owner, in pick mode only. The order is: refuse or collect hints,
// close the list, call the owner's interfaces, then show the hints.
void SUCH_WND::listDoubleClick(int row)
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    if (lModus_ || lv->topLevelItemCount() == 0)
        return;
    if (row < 0 || row >= lv->topLevelItemCount()) {
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
        return;
    }
    const QTreeWidgetItem* it = lv->topLevelItem(row);
    const QString jahr = it->text(kJahr - 1), prnr = it->text(kPrnr - 1),
                  recno = it->text(kRecno - 1);
    // A leading asterisk in the AV number marks a locked record. This is only a notice; the pick
    // goes on.
    if (it->text(kAvnr - 1).startsWith(QLatin1Char('*')))
        context_.ui().information(
            this, QStringLiteral("Hinweis"),
            QStringLiteral("Dieser Prüflings-Datensatz ist gesperrt.\r\nSie können ihn "
                           "aufrufen aber nicht mehr bearbeiten."));
    // The owner is known only by the interfaces it implements. Without HasFenster the kind stays
    // empty, and then neither hand-over branch below applies.
    QObject* owner = parent();
    const auto* kennung = dynamic_cast<HasFenster*>(owner);
    const QString kind = kennung ? kennung->FENSTER() : QString();
    const QString refusal = pickVerweigerung(kind, GPTEIL(), jahr, context_.settings().ZeitGP1,
                                             context_.settings().ZeitGP2);
    // A refusal leaves the list open, so another row can be picked.
    if (!refusal.isEmpty()) {
        context_.ui().information(this, QStringLiteral("Problem"), refusal);
        return;
    }
    // The owner takes the candidate over once the list has closed: the boxes of its load (the
    // Teil-1 value of a Teil-2 candidate, ...) come over the owner, not over the list. The hints
    // of the pick follow the hand-over (they belong to the picked record only).
    QList<QPair<QString, QString>> hinweise;
    if (prnr.trimmed().isEmpty())
        hinweise.append({QStringLiteral("Prüfnummer"),
                         QStringLiteral("Der Prüfling hat für diese Prüfung noch keine Prüfnummer "
                                        "!\r\nVergeben Sie über das Datenbank-Tool oder manuell "
                                        "die Prüfnummer.")});
    // The waiting hints belong to the record loaded in the form, so they are taken along only if
    // that is the picked one. They are cleared either way, so they cannot turn up with a later
    // pick.
    if (recno == ui_->TXT102->text())
        hinweise += offeneHinweise_;
    offeneHinweise_.clear();
    const QString name = it->text(kName - 1), avnr = it->text(kAvnr - 1);
    // done() hides the dialog but does not return from this method, so the hand-over below still
    // runs. The row's texts were copied beforehand and no longer depend on the list.
    leave();
    // Each interface is looked up on its own, so an owner may lack one and still get the rest:
    // first the period, then the exam number, then the record number.
    if (kind == QLatin1String("GP1") || kind == QLatin1String("GP2")) {
        if (auto* o = dynamic_cast<HasUpdateZeit*>(owner))
            o->UPDATEZEIT(jahr);
        if (auto* o = dynamic_cast<HasUpdateSle2*>(owner))
            o->UPDATESLE2(prnr);
        if (auto* o = dynamic_cast<HasSuchRecno*>(owner))
            o->SUCHRECNO(recno);
    }
    if (kind == QLatin1String("AVNRWechsel"))
        if (auto* o = dynamic_cast<HasUpdate1*>(owner))
            o->UPDATE1({name, avnr, recno});
    auto* hinweisBesitzer = qobject_cast<QWidget*>(owner);
    for (const auto& [caption, text] : hinweise)
        context_.ui().information(hinweisBesitzer, caption, text);
}

// Common exit of the hand-over and of ICONIZECHILD. The main window drops its entry before the
// dialog ends, and no question about unsaved edits is asked here.
void SUCH_WND::leave()
{
    context_.mainWindow().unregisterChild(this);
    done(QDialog::Accepted);
}

void SUCH_WND::ICONIZECHILD()
{
    leave();
}

// Qt calls this for Escape and for the title bar's close button, so both take the same path as the
// cancel button instead of closing directly.
void SUCH_WND::reject()
{
    PSHCANCEL();
}

bool SUCH_WND::eventFilter(QObject* watched, QEvent* event)
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    // Watching the enabled state itself catches every change to the save button, wherever it is
    // made. The event is not consumed and travels on.
    if (watched == ui_->PSHSAVE && event->type() == QEvent::EnabledChange)
        speichernHinweis();
    if (klickNebenZeilen(lv, watched, event)) {
        lv->clearSelection();
        listClick(-1);
        return true;
    }
    if (watched == lv && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End) {
            // The list handles the key first, so listKey meets the new current row. Calling
            // event() directly does not pass through event filters again; the cast is needed
            // because the widget class declares event() protected. Returning true keeps the key
            // from being handled twice.
            static_cast<QObject*>(lv)->event(event);
            listKey();
            return true;
        }
        // In pick mode Enter on the chosen row hands it over as a double-click does.
        if (!lModus_ && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // clearSelection leaves the current item in place, so after a click beside the rows
            // there is still one; the isSelected test keeps Enter from handing over a row that is
            // no longer marked.
            if (lv->currentItem() && lv->currentItem()->isSelected())
                listDoubleClick(lv->indexOfTopLevelItem(lv->currentItem()));
            // Enter is consumed even without a chosen row, so it cannot trigger a default button
            // of the dialog.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace edk::candidates
