#include "platform/system/memory.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace sys
{

void heapOnHugePages()
{
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    // Address room the heap takes at once: untouched, it costs no memory.
    constexpr size_t kRoom = size_t(256) << 20;
    // Blocks up to 32 MB come from the heap (not from mappings of their own, faulted in page by
    // page and unmapped again when freed); the heap grows by kRoom at a time and gives room
    // back only past twice that.
    if (mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1 || mallopt(M_TOP_PAD, int(kRoom)) != 1 ||
        mallopt(M_TRIM_THRESHOLD, int(2 * kRoom)) != 1)
        return;
    // The heap's free end (its top chunk) gets the advice. A block larger than the top makes
    // the heap grow by kRoom now; freed, it joins the top again.
    if (mallinfo2().keepcost < kRoom / 2) {
        void* volatile grow = std::malloc(mallinfo2().keepcost + kHugePage);
        std::free(grow);
    }
    const auto end = reinterpret_cast<uintptr_t>(sbrk(0));
    const size_t top = mallinfo2().keepcost;
    if (end == uintptr_t(-1) || top > end)
        return;
    const uintptr_t from = (end - top + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = end & ~(kHugePage - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

} // namespace sys
