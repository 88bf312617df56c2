/*
 * Lets list windows tell a press on blank space from one on a row, and brings an end row into
 * view.
 */
#include "examdesk/candidates/Listen_Hilfen.h"

#include <QMouseEvent>
#include <QTreeWidget>

namespace edk::candidates
{

bool klickNebenZeilen(QTreeWidget* list, QObject* watched, QEvent* event)
{
    // The type is tested before the cast, which is valid only for mouse events.
    return watched == list->viewport() && event->type() == QEvent::MouseButtonPress &&
           list->topLevelItemCount() > 0 &&
           !list->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint());
}

void zeileZeigen(QTreeWidget* list, bool last)
{
    if (list->topLevelItemCount() > 0)
        list->scrollToItem(list->topLevelItem(last ? list->topLevelItemCount() - 1 : 0));
}

} // namespace edk::candidates
