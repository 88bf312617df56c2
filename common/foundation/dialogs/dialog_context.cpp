#include "common/foundation/dialogs/dialog_context.h"

#include "common/foundation/Funktionen_REG.h"
#include "platform/system/desktop.h"
#include "platform/system/sysinfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace edk::dialogs
{

namespace
{

int freeMemoryPercent()
{
    const qint64 total = sys::totalMemoryBytes();
    const qint64 avail = sys::freeMemoryBytes();
    if (total <= 0 || avail < 0)
        return 100;
    return static_cast<int>(avail * 100 / total);
}

// Moves a window whose frame leaves the virtual screen back into it (size kept); only when the
// setting WndMove is off or the caller forces it.
void defaultFitIntoScreen(QWidget* w, bool force)
{
    QScreen* screen = w ? QGuiApplication::primaryScreen() : nullptr;
    if (!screen || (settings().WndMove && !force))
        return;
    const QRect virt = screen->virtualGeometry();
    QRect r = w->frameGeometry();
    bool moved = false;
    if (r.left() < 0) {
        r.moveLeft(0);
        moved = true;
    }
    if (r.top() < 0) {
        r.moveTop(0);
        moved = true;
    }
    if (r.left() + r.width() > virt.width()) {
        r.moveLeft(virt.width() - r.width());
        moved = true;
    }
    if (r.top() + r.height() - virt.height() > r.height() / 2) {
        r.moveTop(virt.height() - r.height() / 2);
        moved = true;
    }
    if (moved)
        w->move(r.topLeft());
}

Context makeDefault()
{
    Context c;
    c.fitIntoScreen = defaultFitIntoScreen;
    c.callMailClient = [](QWidget*, const QString& address) {
        sys::openWithDesktop(QStringLiteral("mailto:") + address);
    };
    c.callExplorer = [](QWidget*, const QString& file) { return sys::openWithDesktop(file); };
    c.freeResourcesPercent = freeMemoryPercent;
    return c;
}

} // namespace

Context& context()
{
    static Context c = makeDefault();
    return c;
}

void resetContext()
{
    context() = makeDefault();
}

} // namespace edk::dialogs
