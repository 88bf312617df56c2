/*
 * Shows the examiner sets, one row for each, and lets the user pick or delete one. The parent
 * window decides what a click does: a HasUpdateSet parent receives the set and the dialog closes,
 * otherwise the click enables deletion, which PSHDEL carries out only under a PRUEFER_WND. Row
 * numbers of the list widget index aList_ directly, so both must keep the same order; SETUP
 * rebuilds them together, also after a deletion.
 */
#include "examdesk/candidates/Window_PSET.h"

#include "common/foundation/help/HelpKey.h"
#include "common/tables/Prueferset.h"
#include "examdesk/candidates/Listen_Hilfen.h"
#include "examdesk/candidates/Pruefer_Modell.h"
#include "examdesk/candidates/Window_PRUEFER.h"
#include "platform/ui/ui.h"
#include "ui_Set_wnd.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

namespace edk::candidates
{

std::vector<SetZeile> setListe(RunContext& context)
{
    std::vector<SetZeile> rows;
    for (const QString& key : tables::HOLEPRSET(context)) {
        // Columns 0 to 2 take the members, column 3 the key; places without a member stay empty.
        SetZeile row{{{}, {}, {}, key}};
        for (const auto& member : tables::PRUEFERSET(context, key)) {
            // The member's number, counted from 1, selects the column: 2 goes to row[1]. A text
            // that is no number becomes 0 and is skipped like any value outside 1 to 3; of two
            // members with the same number the later one stays.
            const int g = member[1].toInt();
            if (g >= 1 && g <= 3)
                row[size_t(g - 1)] = member[0];
        }
        rows.push_back(row);
    }
    // Keys are compared as text, so "10" comes before "2".
    std::stable_sort(rows.begin(), rows.end(),
                     [](const SetZeile& a, const SetZeile& b) { return a[3] < b[3]; });
    return rows;
}

SET_WND::SET_WND(RunContext& context, QWidget* owner)
    : QDialog(owner), context_(context), ui_(std::make_unique<Ui::Set_wnd>())
{
    ui_->setupUi(this);
    edk::setHelpTopic(this, QStringLiteral("Set"));
    setWindowTitle(QStringLiteral("Prüfer-Set's"));
    setModal(true);
    QTreeWidget* lv = ui_->LISTVIEW1;
    // Column widths are given in characters: at an average width of 7 pixels, 14 characters make
    // 14 * 8 = 112 pixels.
    const int cw = fontMetrics().averageCharWidth() + 1;
    const int widths[] = {14, 14, 14, 5};
    for (int c = 0; c < 4; ++c)
        lv->setColumnWidth(c, widths[c] * cw);
    ui_->VSPIN1->setRange(1, 3);
    connect(lv, &QTreeWidget::itemClicked, this,
            [this, lv](QTreeWidgetItem* it) { listClick(lv->indexOfTopLevelItem(it)); });
    // Mouse events of an item view arrive at its viewport, so the filter has to sit there and not
    // on the list itself.
    lv->viewport()->installEventFilter(this);
    connect(ui_->VSPIN1, &QSpinBox::valueChanged, this,
            [this](int v) { ui_->TXT1->setText(QString::number(v)); });
    connect(ui_->CHK1, &QCheckBox::clicked, this, [lv](bool on) { zeileZeigen(lv, on); });
    connect(ui_->PSHDEL, &QPushButton::clicked, this, &SET_WND::PSHDEL);
    connect(ui_->PSHCANCEL, &QPushButton::clicked, this, &SET_WND::PSHCANCEL);
    ui_->PSHDEL->setEnabled(false);
    ui_->CHK2->setEnabled(false);
}

SET_WND::~SET_WND() = default;

void SET_WND::fill()
{
    QTreeWidget* lv = ui_->LISTVIEW1;
    lv->clear();
    // Added in the order of aList_, because listClick and PSHDEL use the row number as its index.
    // Sorting the widget alone would make them act on a different set.
    for (const SetZeile& r : aList_) {
        auto* it = new QTreeWidgetItem(QStringList{r[0], r[1], r[2], r[3]});
        it->setTextAlignment(3, Qt::AlignCenter);
        lv->addTopLevelItem(it);
    }
}

bool SET_WND::SETUP()
{
    aList_ = setListe(context_);
    ui_->PSHDEL->setEnabled(false);
    ui_->CHK2->setEnabled(false);
    if (aList_.empty()) {
        ui_->LISTVIEW1->clear();
        context_.ui().information(this, QStringLiteral("Teufel !"),
                                  QStringLiteral("es sind keine Prüfer-Set's angelegt !"));
        return false;
    }
    fill();
    // Set directly because setValue(1) emits nothing when the spin box already stands on 1.
    ui_->TXT1->setText(QStringLiteral("1"));
    ui_->VSPIN1->setValue(1);
    return true;
}

void SET_WND::listClick(int row)
{
    if (ui_->LISTVIEW1->topLevelItemCount() == 0)
        return;
    // eventFilter passes -1 for a click beside the rows; an empty list was already handled
    // silently above.
    if (row < 0 || row >= int(aList_.size())) {
        context_.ui().information(this, QStringLiteral("Hinweis"),
                                  QStringLiteral("Warum klicken Sie in ein leeres Feld ?"));
        return;
    }
    ui_->LISTVIEW1->setCurrentItem(ui_->LISTVIEW1->topLevelItem(row));
    if (auto* owner = dynamic_cast<HasUpdateSet*>(parent())) {
        owner->UPDATESET(tables::PRUEFERSET(context_, aList_[size_t(row)][3]));
        done(QDialog::Accepted);
        return;
    }
    ui_->PSHDEL->setEnabled(true);
    ui_->CHK2->setEnabled(true);
}

void SET_WND::PSHDEL()
{
    // Stays off after a refusal too, until a click on a row enables it again.
    ui_->PSHDEL->setEnabled(false);
    // Only the examiner database deletes sets.
    QTreeWidgetItem* it = ui_->LISTVIEW1->currentItem();
    if (!it || !dynamic_cast<PRUEFER_WND*>(parent()))
        return;
    const int row = ui_->LISTVIEW1->indexOfTopLevelItem(it);
    // Refers into aList_, which SETUP replaces further down, so r must not be used after that
    // call.
    const SetZeile& r = aList_.at(size_t(row));
    const bool nurPruefer = ui_->CHK2->isChecked();
    const QString key = r[3].trimmed();
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral("Möchten Sie den ") +
                (nurPruefer ? QStringLiteral("Prüfer ") + ui_->TXT1->text() + QStringLiteral(" in ")
                            : QString()) +
                QStringLiteral("Set-Satz ") + key + QStringLiteral(" wirklich löschen ?"),
            ui::Reply::No))
        return;
    // The number is read from TXT1 and clamped: "7" becomes 3 and reads column 2, an empty text
    // becomes 1 and reads column 0. An empty member means the whole set to the call below, hence
    // the check in front of it.
    const QString member =
        nurPruefer ? r[size_t(std::clamp(ui_->TXT1->text().toInt(), 1, 3) - 1)].trimmed()
                   : QString();
    // A member asked for whose column is empty changes nobody.
    if (!nurPruefer || !member.isEmpty())
        loescheSet(context_, this, key, member);
    if (!SETUP())
        ui_->LISTVIEW1->clear();
}

void SET_WND::PSHCANCEL()
{
    done(QDialog::Rejected);
}

// Routes Escape and the close button through PSHCANCEL, which uses done() and so does not come
// back here.
void SET_WND::reject()
{
    PSHCANCEL();
}

bool SET_WND::eventFilter(QObject* watched, QEvent* event)
{
    if (klickNebenZeilen(ui_->LISTVIEW1, watched, event)) {
        // Reports the click as a row that does not exist; returning true keeps the list from
        // handling it as well.
        listClick(-1);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Typing "?" calls PSHSET(true) on the enclosing window if that implements HasPshSet. The key then
// goes on to the line edit like any other.
void SLEFRAGEZEICHEN::keyPressEvent(QKeyEvent* event)
{
    if (event->text() == QLatin1String("?"))
        if (auto* owner = dynamic_cast<HasPshSet*>(window()))
            owner->PSHSET(true);
    QLineEdit::keyPressEvent(event);
}

} // namespace edk::candidates
