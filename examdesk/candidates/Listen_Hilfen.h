// Small helpers the list windows of this folder share.
#pragma once

class QEvent;
class QObject;
class QTreeWidget;

namespace edk::candidates
{

// True for a mouse press on the viewport of a list that has rows, beside every row.
bool klickNebenZeilen(QTreeWidget* list, QObject* watched, QEvent* event);
// Scrolls to the last row (or the first).
void zeileZeigen(QTreeWidget* list, bool last);

} // namespace edk::candidates
