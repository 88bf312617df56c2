/*
 * Wraps the main window's file opening in a callback that windows can keep.
 */
#include "examdesk/candidates/Pruefling_Schnittstellen.h"

#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"

namespace edk::candidates
{

OpenFile mainWindowExplorer(RunContext& context)
{
    // The context is held by reference, so it must outlive the callback.
    return [&context](QWidget* owner, const QString& file) {
        context.mainWindow().openThroughMainWindow(owner, file);
    };
}

} // namespace edk::candidates
