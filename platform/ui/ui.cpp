/*
 * Holds the process-wide interface pointer and Owner's window access.
 */
#include "platform/ui/ui.h"

#include "platform/ui/qt_ui.h"

#include <QWidget>

namespace ui
{

namespace
{
Ui* installed = nullptr;
}

Owner::Owner(QWidget* window) : window_(window) {}

QWidget* Owner::get() const
{
    // The cast holds because the constructor accepts only a QWidget.
    return static_cast<QWidget*>(window_.data());
}

Ui& current()
{
    static QtUi qtUi;
    return installed ? *installed : qtUi;
}

void install(Ui* u)
{
    installed = u;
}

} // namespace ui
