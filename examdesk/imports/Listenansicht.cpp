#include "examdesk/imports/Listenansicht.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

namespace edk::imports
{

std::vector<bool> gewaehlteZeilen(const QTreeWidget* lv, size_t n)
{
    // By the selection's ranges: a list selects whole rows, so a range of all columns marks its
    // rows at once (asking row by row costs a search of the ranges per row).
    std::vector<bool> sel(n, false);
    const QItemSelectionModel* auswahl = lv->selectionModel();
    const int letzte = lv->columnCount() - 1;
    for (const QItemSelectionRange& r : auswahl->selection()) {
        if (!r.isValid() || r.parent().isValid())
            continue;
        const bool ganz = r.left() == 0 && r.right() == letzte;
        for (int z = r.top(); z <= r.bottom() && size_t(z) < n; ++z)
            if (ganz || auswahl->isRowSelected(z, QModelIndex()))
                sel[size_t(z)] = true;
    }
    return sel;
}

void waehleZeilen(QTreeWidget* lv, const std::vector<bool>& flags)
{
    // One range per run of selected rows: a range per row would make the list keep two
    // persistent indexes for each of them, and refilling the list updates every one.
    const QSignalBlocker block(lv->selectionModel());
    QItemSelection sel;
    const int n = std::min(int(flags.size()), lv->topLevelItemCount());
    for (int i = 0; i < n;) {
        if (!flags[size_t(i)]) {
            ++i;
            continue;
        }
        const int von = i;
        while (i < n && flags[size_t(i)])
            ++i;
        sel.select(lv->model()->index(von, 0), lv->model()->index(i - 1, lv->columnCount() - 1));
    }
    lv->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    lv->viewport()->update();
}

void weissHinterlegen(std::initializer_list<QWidget*> felder)
{
    for (QWidget* w : felder)
        w->setStyleSheet(QStringLiteral("background-color: white;"));
}

void setzeTexte(std::initializer_list<QLabel*> labels, std::initializer_list<QString> texte)
{
    auto t = texte.begin();
    for (QLabel* l : labels) {
        if (t == texte.end())
            break;
        l->setText(*t++);
    }
}

} // namespace edk::imports
