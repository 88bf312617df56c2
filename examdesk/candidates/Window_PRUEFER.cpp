/*
 * Runs the modal window in which examiners are kept. SETUP reads the rows into aList_, fill()
 * mirrors them in the tree in the same order, and a click on a row takes it through UPDATE into
 * the fields. PSHNEU opens an empty form instead, with nRecno_ 0 and lNeuRec_ set. Saving,
 * deleting and the set window end in SETUP again, which leaves a locked form over freshly read
 * rows. eingabe_ records whether typed input is pending; a row click, a new record and PSHCANCEL
 * ask before they drop it.
 */
#include "examdesk/candidates/Window_PRUEFER.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/dialogs/Listenansicht.h"
#include "common/foundation/help/HelpKey.h"
#include "examdesk/candidates/Listen_Hilfen.h"
#include "examdesk/candidates/Pruefer_Druck.h"
#include "examdesk/candidates/Pruefling_Druck.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"
#include "examdesk/candidates/Window_PSET.h"
#include "platform/ui/ui.h"
#include "ui_Pruefer_wnd.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace edk::candidates
{

PRUEFER_WND::PRUEFER_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(std::make_unique<Ui::Pruefer_wnd>())
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Pruefer"));
    setWindowTitle(QStringLiteral("Prüfer-Datenbank"));
    setModal(true);
    QTreeWidget* lv = ui_->LISTVIEW1;
    // Width 0 hides a column. The fifth one holds the record number as text, and markShown() reads
    // it from there, so it has to stay in place although nobody sees it.
    const int widths[] = {18, 4, 4, 10, 0};
    for (int c = 0; c < 5; ++c) {
        lv->setColumnWidth(c, spaltenBreite(*lv, *lv->header(), c, widths[c]));
        lv->setColumnHidden(c, widths[c] == 0);
    }
    connect(lv->header(), &QHeaderView::sectionClicked, this, [this](int c) { sortColumn(c + 1); });
    connect(lv, &QTreeWidget::itemClicked, this,
            [this, lv](QTreeWidgetItem* it) { listClick(lv->indexOfTopLevelItem(it)); });
    lv->viewport()->installEventFilter(this);
    ui_->SLE2->installEventFilter(this);
    ui_->SLE3->installEventFilter(this);
    // textEdited reports typing only, not setText, so filling the fields in code marks nothing.
    // lChange_ is set at the end of UPDATE and PSHNEU and cleared by SETUP when no row is shown.
    for (QLineEdit* e : {ui_->SLE1, ui_->SLE2, ui_->SLE3})
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (lChange_) {
                eingabe_.mark();
                ui_->PSHSAVE->setEnabled(true);
            }
            // This test comes last on purpose: a blank name turns saving off again, whichever of
            // the three fields was just edited.
            if (ui_->SLE1->text().trimmed().isEmpty())
                ui_->PSHSAVE->setEnabled(false);
        });
    connect(ui_->CHK1, &QCheckBox::clicked, this, &PRUEFER_WND::scroll);
    const std::pair<QPushButton*, void (PRUEFER_WND::*)()> buttons[] = {
        {ui_->PSHNEU, &PRUEFER_WND::PSHNEU},     {ui_->PSHSAVE, &PRUEFER_WND::PSHSAVE},
        {ui_->PSHDEL, &PRUEFER_WND::PSHDEL},     {ui_->PSHSET, &PRUEFER_WND::PSHSET},
        {ui_->PSHDRUCK, &PRUEFER_WND::PSHDRUCK}, {ui_->PSHCANCEL, &PRUEFER_WND::PSHCANCEL},
    };
    for (const auto& [b, m] : buttons)
        connect(b, &QPushButton::clicked, this, m);
    // Paired with unregisterChild() in leave(), through which the closing paths run.
    context_.mainWindow().registerChild(this);
}

PRUEFER_WND::~PRUEFER_WND() = default;

// Puts the window back to its resting state over a new read of the examiners. It runs before the
// window is first shown and again after a save, a deletion or the set window.
bool PRUEFER_WND::SETUP()
{
    lNeuRec_ = lChange_ = false;
    eingabe_.clear();
    nRecno_ = 0;
    aList_ = prueferListe(context_, this);
    fill();
    scroll();
    // nItem_ counts from 1 and 0 means no row: a click on the third row stores 3 and shows row 2
    // of aList_. If only two rows are left after the read, 3 is out of range and falls back to 0.
    if (nItem_ > 0 && nItem_ <= int(aList_.size())) {
        UPDATE(nItem_ - 1);
    } else {
        nItem_ = 0; // a remembered row that no longer exists counts as none
        ui_->SLE1->clear();
        ui_->SLE2->clear();
        ui_->TXT103->clear();
    }
    ui_->TXT101->setText(QString::number(aList_.size()));
    ui_->TXT102->clear();
    ui_->PSHNEU->setEnabled(true);
    ui_->PSHSET->setEnabled(true);
    ui_->PSHDRUCK->setEnabled(true);
    ui_->SLE3->clear();
    // Has to follow UPDATE, which enables these fields and PSHDEL. The remembered examiner is thus
    // on show but locked until a row is clicked.
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->SLE1, ui_->SLE2, ui_->SLE3, ui_->PSHSAVE,
                                                      ui_->PSHDEL})
        w->setEnabled(false);
    ui_->LISTVIEW1->setEnabled(true);
    return true;
}

// Adds one tree row per entry of aList_ in the same order; listClick() and UPDATE use the tree row
// as the index into aList_. Clearing the tree also drops the current row.
void PRUEFER_WND::fill()
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    lv->clear();
    for (const PrueferZeile& r : aList_) {
        auto* it = new QTreeWidgetItem(
            QStringList{r.name, r.gruppe, r.art, r.set, QString::number(r.recno)});
        it->setTextAlignment(1, Qt::AlignCenter);
        it->setTextAlignment(2, Qt::AlignCenter);
        lv->addTopLevelItem(it);
    }
}

void PRUEFER_WND::scroll()
{
    zeileZeigen(ui_->LISTVIEW1, ui_->CHK1->isChecked());
}

// Sorts aList_ itself and then refills the tree, so that row numbers keep matching. Columns other
// than 1 and 2 leave the order as it is.
void PRUEFER_WND::sortColumn(int column)
{
    if (aList_.size() < 2)
        return;
    if (column == 1)
        std::stable_sort(
            aList_.begin(), aList_.end(),
            [](const PrueferZeile& a, const PrueferZeile& b) { return a.name < b.name; });
    else if (column == 2)
        std::stable_sort(aList_.begin(), aList_.end(),
                         [](const PrueferZeile& a, const PrueferZeile& b) {
                             // Groups compare by their leading number, not as text. The sort is
                             // stable, so sorting by name first and by group afterwards leaves the
                             // names in order within each group.
                             return leadingNumber(a.gruppe) < leadingNumber(b.gruppe);
                         });
    fill();
    scroll();
}

// Takes a tree row counted from 0, or -1 from eventFilter() for a click beside the rows. An empty
// list ignores the click without a message.
void PRUEFER_WND::listClick(int row)
{
    if (ui_->LISTVIEW1->topLevelItemCount() == 0)
        return;
    if (row < 0) {
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
        return;
    }
    // Edits of the examiner shown stay until they are saved or dropped: every click asks.
    if (!eingabe_.dropAsked(context_, this, QStringLiteral("den gewählten Prüfer anzeigen"))) {
        // The tree has already moved its highlight to the clicked row, so a refusal has to set it
        // back to the examiner still in the fields.
        markShown();
        return;
    }
    nItem_ = row + 1;
    UPDATE(row);
}

// Finds the row by record number rather than by position, because sorting moves rows. With nRecno_
// 0 no row is marked.
void PRUEFER_WND::markShown()
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    lv->setCurrentItem(nullptr);
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        if (lv->topLevelItem(i)->text(4).toUInt() == nRecno_ && nRecno_ != 0)
            lv->setCurrentItem(lv->topLevelItem(i));
}

// Copies one row into the fields and opens them for editing. The row must exist in aList_: at()
// throws on an index outside it. Pending input is cleared without a question, so callers ask
// beforehand.
void PRUEFER_WND::UPDATE(int row)
{
    const PrueferZeile& r = aList_.at(size_t(row));
    ui_->LISTVIEW1->setCurrentItem(ui_->LISTVIEW1->topLevelItem(row));
    lChange_ = false;
    eingabe_.clear();
    ui_->TXT102->setText(QString::number(r.recno));
    nRecno_ = r.recno;
    // Keeps the name as it was loaded; saving and deleting pass it on beside the record number,
    // even when SLE1 has been edited since.
    shownName_ = r.name;
    ui_->PSHDEL->setEnabled(true);
    ui_->SLE1->setText(r.name);
    ui_->SLE1->setEnabled(true);
    ui_->SLE2->setText(r.gruppe);
    ui_->SLE2->setEnabled(true);
    ui_->TXT104->setText(gruppenName(r.gruppe));
    ui_->TXT103->setText(r.set);
    ui_->SLE3->setEnabled(true);
    lChange_ = true;
    // Without a group no set key can be entered, the same order PSHSAVE insists on.
    if (ui_->SLE2->text().isEmpty())
        ui_->SLE3->setEnabled(false);
}

void PRUEFER_WND::PSHNEU()
{
    if (!eingabe_.dropAsked(context_, this, QStringLiteral("einen neuen Prüfer beginnen")))
        return;
    // The list stays locked while a new examiner is entered, so no click can replace the form.
    // SETUP or PSHCANCEL opens it again.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui_->PSHNEU, ui_->PSHSAVE, ui_->PSHDEL, ui_->LISTVIEW1})
        w->setEnabled(false);
    lChange_ = false;
    eingabe_.clear();
    for (QLineEdit* e : {ui_->SLE1, ui_->SLE2, ui_->SLE3}) {
        e->clear();
        e->setEnabled(true);
    }
    nRecno_ = 0;
    nItem_ = 0;
    shownName_.clear();
    ui_->TXT102->clear();
    ui_->TXT103->clear();
    lNeuRec_ = true;
    ui_->SLE1->setFocus();
    lChange_ = true;
}

void PRUEFER_WND::PSHSAVE()
{
    const QString gruppe = ui_->SLE2->text();
    const QString key = ui_->SLE3->text().trimmed();
    if (gruppe.isEmpty()) {
        context_.ui().error(
            this, QStringLiteral("Fehler"),
            QStringLiteral("Dem Prüfer wurde keine Gruppe zugeordnet!\r\nBitte unbedingt "
                           "eingeben."));
        return;
    }
    bool leeren = false;
    // setPruefung returns an empty text when the key may be added; otherwise the text is shown and
    // nothing is stored. leeren tells whether the key field is to be emptied for another entry.
    // For a new examiner nRecno_ is 0 here.
    const QString problem =
        setPruefung(aList_, nRecno_, gruppe, ui_->TXT103->text().trimmed(), key, &leeren);
    if (!problem.isEmpty()) {
        context_.ui().error(this, QStringLiteral("Fehler"), problem);
        if (leeren) {
            ui_->SLE3->clear();
            ui_->SLE3->setFocus();
        }
        return;
    }
    ui_->PSHSAVE->setEnabled(false);
    // A save that stored nothing (the user has been told why) keeps the input for another try.
    if (!speicherePruefer(context_, this, lNeuRec_, nRecno_,
                          {ui_->SLE1->text(), gruppe, key, shownName_})) {
        ui_->PSHSAVE->setEnabled(true);
        return;
    }
    // Must be read before SETUP, which resets lNeuRec_. With nItem_ 0 the window comes back with
    // no examiner on show.
    if (lNeuRec_)
        nItem_ = 0;
    SETUP();
}

void PRUEFER_WND::PSHDEL()
{
    ui_->PSHDEL->setEnabled(false);
    // The number on show wins; a blank TXT102 converts to 0, and then nRecno_ is used.
    loeschePruefer(context_, this,
                   ui_->TXT102->text().toUInt() ? ui_->TXT102->text().toUInt() : nRecno_,
                   shownName_);
    SETUP();
}

void PRUEFER_WND::PSHSET()
{
    // The window reads the examiners again when the set list closes.
    if (!eingabe_.dropAsked(context_, this, QStringLiteral("die Prüfer-Sets öffnen")))
        return;
    SET_WND w(context_, this);
    if (w.SETUP())
        context_.ui().exec(w);
    // Runs even if the set window did not open, and drops the remembered input state together with
    // the old rows.
    SETUP();
}

void PRUEFER_WND::PSHDRUCK()
{
    if (ungespeichertVorDruck(context_, this, eingabe_.pending()))
        return;
    prueferListeDrucken(context_, this);
}

// Three cases in this order: pending input is asked about and closes the window if dropped; a new
// record without input only ends the entry and keeps the window open; otherwise the window closes.
void PRUEFER_WND::PSHCANCEL()
{
    // Typed input stays until it is saved or dropped: every close asks; dropping closes.
    if (eingabe_.pending()) {
        if (eingabe_.dropAsked(context_, this)) {
            aList_.clear();
            leave();
        }
        return;
    }
    if (lNeuRec_) {
        context_.ui().information(
            this, QStringLiteral("Neuer Datensatz"),
            QStringLiteral("Der Erfassungs-Vorgang eines neuen Satzes wurde abgebrochen !"));
        ui_->PSHNEU->setEnabled(true);
        ui_->PSHSAVE->setEnabled(false);
        lNeuRec_ = false;
        for (QLineEdit* e : {ui_->SLE1, ui_->SLE2, ui_->SLE3}) {
            e->clear();
            e->setEnabled(false);
        }
        ui_->LISTVIEW1->setEnabled(true);
        return;
    }
    aList_.clear();
    leave();
}

void PRUEFER_WND::leave()
{
    context_.mainWindow().unregisterChild(this);
    // done() is used because reject() is overridden to call PSHCANCEL, which would lead back here
    // without end.
    done(QDialog::Rejected);
}

void PRUEFER_WND::ICONIZECHILD()
{
    leave();
}

// Qt calls this for Escape and for the window's close button, so both take the same path as
// PSHCANCEL.
void PRUEFER_WND::reject()
{
    PSHCANCEL();
}

// Catches clicks beside the rows and checks the group and the key when their fields lose the
// focus. The click is consumed; the focus events are passed on so that the fields still handle
// them.
bool PRUEFER_WND::eventFilter(QObject* watched, QEvent* event)
{
    if (klickNebenZeilen(ui_->LISTVIEW1, watched, event)) {
        listClick(-1);
        return true;
    }
    if (event->type() == QEvent::FocusOut && watched == ui_->SLE2) {
        const QString t = ui_->SLE2->text();
        // Only the first character is checked: "2a" passes and shows the name of group 2, while
        // "4" or an empty field brings the message.
        if (!t.isEmpty() && QStringLiteral("123").contains(t.left(1))) {
            ui_->TXT104->setText(gruppenName(t.left(1)));
        } else if (ui_->SLE2->isEnabled()) {
            context_.ui().information(
                this, QString(), QStringLiteral("es sind nur Prüfergruppen 1 bis 3 zugelassen !"));
            ui_->TXT104->clear();
            ui_->SLE2->clear();
            ui_->SLE2->setFocus();
        }
    }
    // Takes each "|" out of the key, so "A|B" becomes "AB" before PSHSAVE reads it.
    if (event->type() == QEvent::FocusOut && watched == ui_->SLE3)
        ui_->SLE3->setText(ui_->SLE3->text().remove(QLatin1Char('|')));
    return QDialog::eventFilter(watched, event);
}

// The window lives on the stack; exec() returns when it closes, and its rows and input state end
// with it.
void PRUEFERDB(RunContext& context, QWidget* shell)
{
    PRUEFER_WND w(context, shell);
    if (w.SETUP())
        context.ui().exec(w);
}

} // namespace edk::candidates
