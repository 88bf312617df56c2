#include "examdesk/imports/Listenansicht.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace edk::imports
{

std::vector<bool> gewaehlteZeilen(const QTreeWidget* lv, size_t n)
{
    std::vector<bool> sel(n, false);
    for (const QModelIndex& i : lv->selectionModel()->selectedRows())
        if (size_t(i.row()) < n)
            sel[size_t(i.row())] = true;
    return sel;
}

void waehleZeilen(QTreeWidget* lv, const std::vector<bool>& flags)
{
    const QSignalBlocker block(lv->selectionModel());
    QItemSelection sel;
    for (size_t i = 0; i < flags.size() && int(i) < lv->topLevelItemCount(); ++i)
        if (flags[i])
            sel.select(lv->model()->index(int(i), 0),
                       lv->model()->index(int(i), lv->columnCount() - 1));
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
