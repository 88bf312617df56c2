#include "common/foundation/Fenstergroesse.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace edk
{

namespace
{
// The names of the scroll area and its page, by which a window that scrolls is known.
constexpr const char* kArea = "edkFensterRollbereich";
constexpr const char* kPage = "edkFensterSeite";
} // namespace

QWidget* scrollingPage(const QWidget& window)
{
    const auto* area =
        window.findChild<QScrollArea*>(QLatin1String(kArea), Qt::FindDirectChildrenOnly);
    return area ? area->widget() : nullptr;
}

namespace
{

// Moves every control `window` places itself, at its place, onto a page that scrolls inside the
// window. The page is as large as `built` or as the controls reach where one lies beyond that.
void scrollOnAPage(QWidget& window, const QSize& built)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(kPage));
    QRect used(QPoint(0, 0), built);
    const QList<QWidget*> controls = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* c : controls) {
        if (c->isWindow())
            continue; // a window of its own that the window owns
        // A control hidden on purpose stays hidden; every other one shows with its window.
        const bool hidden = c->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                            c->testAttribute(Qt::WA_WState_Hidden);
        const QRect place = c->geometry();
        c->setParent(page);
        c->setGeometry(place);
        c->setVisible(!hidden);
        used |= place;
    }
    page->setFixedSize(used.right() + 1, used.bottom() + 1);

    auto* area = new QScrollArea(&window);
    area->setObjectName(QLatin1String(kArea));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(page);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    area->show();
}

} // namespace

bool fitIntoRoom(QWidget& window, const QSize& room)
{
    const QSize own = window.size();
    if (scrollingPage(window)) {
        window.resize(own.boundedTo(room));
        return true;
    }
    if ((own.width() <= room.width() && own.height() <= room.height()) || window.layout() ||
        room.isEmpty())
        return false;

    scrollOnAPage(window, own);
    // A window of a fixed size may now be as small as the room; it grows no larger than it was.
    window.setMinimumSize(std::min(window.minimumWidth(), room.width()),
                          std::min(window.minimumHeight(), room.height()));
    window.setMaximumSize(window.maximumSize().expandedTo(own));
    window.resize(own.boundedTo(room));
    return true;
}

bool scrollWhereCut(QWidget& window, const QSize& built)
{
    if (scrollingPage(window) || window.layout())
        return false;
    const QRect inside(QPoint(0, 0), window.size());
    const QList<QWidget*> controls = window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const bool cut = std::any_of(controls.begin(), controls.end(), [&](const QWidget* c) {
        return !c->isWindow() && !c->isHidden() && !inside.contains(c->geometry());
    });
    if (!cut)
        return false;
    scrollOnAPage(window, built);
    return true;
}

} // namespace edk
