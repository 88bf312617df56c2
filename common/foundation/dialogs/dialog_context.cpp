#include "common/foundation/dialogs/dialog_context.h"

#include "common/foundation/MainWindowHooks.h"
#include "common/foundation/RunContext.h"

namespace edk::dialogs
{

Context& context()
{
    return run().mainWindowHooks().dialogs;
}

void resetContext()
{
    run().mainWindowHooks().resetDialogs();
}

} // namespace edk::dialogs
