// Measurements of a shown form: controls whose text needs more width than the control has, and
// visible sibling controls that overlap. Each finding is one readable line naming the control.
#pragma once

#include <QRect>
#include <QStringList>

class QWidget;

namespace formcheck
{

// Labels, push and tool buttons, check boxes, radio buttons, group titles, list column headings
// and list cells of `form` (the visible ones, at their current size) whose text does not fit.
QStringList cutTexts(const QWidget& form);

// Pairs of visible named sibling controls of `form` whose rectangles overlap. A control lying
// wholly inside a group box or plain frame beside it is that box's content, unless it covers the
// group box's title.
QStringList overlaps(const QWidget& form);

// Both findings over every page of every tab widget of `form` (each page shown in turn, the
// current pages restored at the end), without repeats.
QStringList findingsOnEveryPage(QWidget& form);

} // namespace formcheck
