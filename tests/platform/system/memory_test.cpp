#include "platform/system/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// Whether the system hands out transparent huge pages at all ("never" in brackets: no).
bool hugePagesOffered()
{
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string mode;
    return std::getline(f, mode) && mode.find("[never]") == std::string::npos;
}

// The name and THPeligible flag of the mapping that holds `at`, from /proc/self/smaps.
bool mappingOf(uintptr_t at, std::string& name, int& eligible)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        unsigned long from = 0, to = 0;
        char dash = 0;
        if (std::sscanf(line.c_str(), "%lx%c%lx", &from, &dash, &to) == 3 && dash == '-') {
            inside = at >= from && at < to;
            if (inside) {
                const size_t slash = line.find_first_of("/[");
                name = slash == std::string::npos ? "" : line.substr(slash);
            }
        } else if (inside && line.rfind("THPeligible:", 0) == 0) {
            eligible = std::atoi(line.c_str() + 12);
            return true;
        }
    }
    return false;
}

long minorFaults()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// In a child process of its own (the allocator's settings hold for the whole process): after
// the call, a block of several megabytes comes from the heap in room marked for huge pages, and
// a block freed and taken again costs no new page faults.
int childRun()
{
    sys::heapOnHugePages();
    constexpr size_t kBlock = size_t(8) << 20;
    char* first = static_cast<char*>(std::malloc(kBlock));
    std::string name;
    int eligible = -1;
    if (!first || !mappingOf(reinterpret_cast<uintptr_t>(first) + kBlock / 2, name, eligible))
        return 10;
    if (name != "[heap]")
        return 11;
    if (hugePagesOffered() && eligible != 1)
        return 12;
    std::memset(first, 1, kBlock);
    std::free(first);
    const long before = minorFaults();
    char* again = static_cast<char*>(std::malloc(kBlock));
    std::memset(again, 2, kBlock);
    const long faults = minorFaults() - before;
    std::free(again);
    return faults < 64 ? 0 : 13;
}

TEST(HeapOnHugePages, LargeBlocksComeFromHugePageRoomAndFreedRoomIsKept)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP()
        << "the address sanitizer's own allocator takes the place of the heap measured here";
#endif
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        _exit(childRun());
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10: no mapping, 11: not from the heap, 12: not marked for huge pages, 13: faulted "
           "in again";
}

} // namespace
