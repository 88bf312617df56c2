// The report-view list of the dialogs: columns made from a list of entries (caption, key, width
// in characters, alignment) and rows filled value by value under their column. Shared by the
// list selection, the quick switch of the data path and the personal-number dialog.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QHeaderView;
class QTableWidget;

namespace edk
{

// One visible column: caption, name (the column key), width in characters, alignment (0 left,
// 1 right, 2 centre).
struct AuswahlSpalte {
    QString caption;
    QString name;
    int width = 10;
    int alignment = 0;
};

// The width of column `section` of a list that shows `characters` characters of the list's font
// (each as wide as a capital letter, with the cell's margins) and at least its whole heading.
int spaltenBreite(const QAbstractItemView& view, const QHeaderView& header, int section,
                  int characters);

// Sets one column per entry; each header keeps the key and the alignment of its column.
void CREATELVCOLUMNS(QTableWidget* lv, const QList<AuswahlSpalte>& aColumns);
// An empty row list leaves the list unchanged; otherwise the list holds one row per entry, the
// n-th value under the n-th column, aligned as its column says.
void FILLLISTVIEW(QTableWidget* lv, const QList<QStringList>& aRows);

} // namespace edk
