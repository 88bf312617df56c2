#include "platform/ui/ui.h"

#include "platform/ui/qt_ui.h"

namespace ui
{

namespace
{
Ui* installed = nullptr;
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
