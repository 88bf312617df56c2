#include "common/foundation/print/PrintShell.h"

#include "common/foundation/MainWindowHooks.h"
#include "common/foundation/RunContext.h"

namespace edk
{

void installPrintShell(PrintShell* shell)
{
    run().mainWindowHooks().printShell = shell;
}

PrintShell* printShell()
{
    return run().mainWindowHooks().printShell;
}

} // namespace edk
