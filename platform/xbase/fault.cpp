/*
 * Keeps one process-wide fault hook behind an atomic flag, which both failAt forms test before
 * they touch the hook, and a cached switch for disk syncs.
 */
#include "platform/xbase/fault.h"

#include <atomic>
#include <cstdlib>
#include <string>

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
// -1 until the environment was asked (at the first sync, after the process set it up).
std::atomic<int> g_syncs{-1};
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

bool failAt(std::string_view step, std::string_view path)
{
    if (!g_installed.load(std::memory_order_relaxed))
        return false;
    std::string named;
    // The 1 is for the colon: "index.sync" and "a.cdx" give 10 + 1 + 5 = 16 characters.
    named.reserve(step.size() + 1 + path.size());
    named.append(step).append(1, ':').append(path);
    return hook()(named);
}

bool diskSyncs()
{
    int on = g_syncs.load(std::memory_order_relaxed);
    if (on < 0) {
        // Only the variable's presence counts, so even an empty value turns syncs off; an earlier
        // setDiskSyncs means it is not read.
        on = std::getenv("EDK_XBASE_NO_DISK_SYNC") == nullptr ? 1 : 0;
        g_syncs = on;
    }
    return on != 0;
}

void setDiskSyncs(bool on)
{
    g_syncs = on ? 1 : 0;
}

} // namespace xbase
