#include "common/foundation/print/PrintShell.h"

namespace edk
{

namespace
{
PrintShell* g_shell = nullptr;
} // namespace

void installPrintShell(PrintShell* shell)
{
    g_shell = shell;
}

PrintShell* printShell()
{
    return g_shell;
}

} // namespace edk
