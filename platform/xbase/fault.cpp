#include "platform/xbase/fault.h"

#include <atomic>

namespace xbase
{

namespace
{
FaultHook& hook()
{
    static FaultHook h;
    return h;
}
std::atomic<bool> g_installed{false};
} // namespace

void setFaultHook(FaultHook h)
{
    g_installed = static_cast<bool>(h);
    hook() = std::move(h);
}

bool failAt(std::string_view step)
{
    if (!g_installed.load(std::memory_order_relaxed))
        return false;
    return hook()(step);
}

} // namespace xbase
