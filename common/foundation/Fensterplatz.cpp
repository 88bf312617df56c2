#include "common/foundation/Fensterplatz.h"

#include "common/foundation/Fenstergroesse.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace edk
{

namespace
{

// Marks a window that has been placed once; later shows keep the user's place.
constexpr const char* kPlacedProperty = "edkWindowPlaced";
// The size a window had at its first show, before it was fitted into the screen.
constexpr const char* kBuiltSizeProperty = "edkWindowBuiltSize";
// The border and title bar a window manager usually draws around a window.
constexpr QSize kUsualFrame(8, 32);

// `start` moved so that a stretch of `length` lies in [low, high] where it fits, else starts at
// `low`.
int keepWithin(int start, int length, int low, int high)
{
    start = std::min(start, high - length + 1);
    return std::max(start, low);
}

bool isPlacedWindow(const QWidget& window, const QWidget& main)
{
    if (&window == &main || !window.isWindow())
        return false;
    const Qt::WindowType type = window.windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    // Windows of another main window (a second program window) are not ours to place.
    for (const QWidget* w = window.parentWidget(); w; w = w->parentWidget())
        if (w->isWindow() && w != &main && !w->parentWidget())
            return false;
    return true;
}

} // namespace

QPoint windowPlace(const QRect& frame, const QRect& client, const QRect& screen, bool centre,
                   bool belowMenu)
{
    QRect r = frame;
    if (centre)
        r.moveCenter(client.center());
    const int top = belowMenu ? std::max(client.top(), screen.top()) : screen.top();
    return {keepWithin(r.left(), r.width(), screen.left(), screen.right()),
            keepWithin(r.top(), r.height(), top, screen.bottom())};
}

QRect clientAreaOf(const QWidget& mainWindow)
{
    const QWidget* area = &mainWindow;
    QRect local = mainWindow.contentsRect();
    if (const auto* main = qobject_cast<const QMainWindow*>(&mainWindow);
        main && main->centralWidget()) {
        area = main->centralWidget();
        local = area->rect();
    }
    return {area->mapToGlobal(local.topLeft()), local.size()};
}

bool hasMainMenu(const QWidget& mainWindow)
{
    const auto* main = qobject_cast<const QMainWindow*>(&mainWindow);
    return main && main->menuWidget() && main->menuWidget()->isVisible();
}

WindowPlacer::WindowPlacer(QWidget& mainWindow) : QObject(&mainWindow), main_(mainWindow)
{
    qApp->installEventFilter(this);
}

WindowPlacer::~WindowPlacer()
{
    qApp->removeEventFilter(this);
}

void WindowPlacer::place(QWidget& window) const
{
    const QScreen* screen = main_.screen() ? main_.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const bool first = !window.property(kPlacedProperty).toBool();
    // A window that set its own place before its first show keeps it (inside the limits).
    const bool centre = first && !window.testAttribute(Qt::WA_Moved);
    const QRect screenRoom = screen->availableGeometry();
    if (first) {
        // A window larger than the screen is made as large as the screen, its controls
        // scrolling inside it.
        // A frame of the window manager not known yet counts as a usual border and title bar.
        const QSize frameExtra =
            (window.frameGeometry().size() - window.size()).expandedTo(kUsualFrame);
        window.setProperty(kBuiltSizeProperty, window.size());
        fitIntoRoom(window, screenRoom.size() - frameExtra);
    }
    const QRect frame = window.frameGeometry();
    const QPoint to =
        windowPlace(frame, clientAreaOf(main_), screenRoom, centre, hasMainMenu(main_));
    if (to != frame.topLeft())
        window.move(to);
    window.setProperty(kPlacedProperty, true);
}

bool WindowPlacer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType() && main_.isVisible() &&
        !main_.isMinimized()) {
        auto& window = static_cast<QWidget&>(*watched);
        if (isPlacedWindow(window, main_))
            place(window);
    } else if (event->type() == QEvent::Resize && watched->isWidgetType() &&
               static_cast<QWidget*>(watched)->isWindow() &&
               watched->property(kPlacedProperty).toBool()) {
        // A placed window made smaller than its controls need scrolls to them. Looked at once
        // the window has handled the new size itself: one that lays its controls out anew
        // keeps them all inside.
        auto* window = static_cast<QWidget*>(watched);
        QTimer::singleShot(0, window, [window] {
            scrollWhereCut(*window, window->property(kBuiltSizeProperty).toSize());
        });
    }
    return QObject::eventFilter(watched, event);
}

} // namespace edk
