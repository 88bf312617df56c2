#include "common/foundation/dialogs/Listenansicht.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <algorithm>

namespace edk
{

int spaltenBreite(const QAbstractItemView& view, const QHeaderView& header, int section,
                  int characters)
{
    const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    const int cells =
        characters * QFontMetrics(view.font()).horizontalAdvance(QLatin1Char('X')) + margins;
    return std::max(cells, header.sectionSizeHint(section));
}

void CREATELVCOLUMNS(QTableWidget* lv, const QList<AuswahlSpalte>& aColumns)
{
    lv->setColumnCount(static_cast<int>(aColumns.size()));
    for (int i = 0; i < aColumns.size(); ++i) {
        const AuswahlSpalte& c = aColumns[i];
        auto* header = new QTableWidgetItem(c.caption);
        header->setData(Qt::UserRole, c.name);
        header->setData(Qt::UserRole + 1, c.alignment);
        lv->setHorizontalHeaderItem(i, header);
        lv->setColumnWidth(i, spaltenBreite(*lv, *lv->horizontalHeader(), i, c.width));
    }
}

void FILLLISTVIEW(QTableWidget* lv, const QList<QStringList>& aRows)
{
    if (aRows.isEmpty())
        return;
    const int columns = lv->columnCount();
    lv->setRowCount(0);
    for (const QStringList& row : aRows) {
        const int r = lv->rowCount();
        lv->insertRow(r);
        for (int j = 0; j < columns && j < row.size(); ++j) {
            auto* item = new QTableWidgetItem(row[j]);
            const QTableWidgetItem* header = lv->horizontalHeaderItem(j);
            const int align = header ? header->data(Qt::UserRole + 1).toInt() : 0;
            item->setTextAlignment(Qt::AlignVCenter | (align == 1   ? Qt::AlignRight
                                                       : align == 2 ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft));
            lv->setItem(r, j, item);
        }
    }
}

} // namespace edk
