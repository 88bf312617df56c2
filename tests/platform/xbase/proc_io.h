// What this process has read so far, from /proc/self/io, for tests that bound the reads a step
// makes: "syscr" counts read calls, "rchar" the bytes they read. -1 without /proc/self/io. The
// reading itself is one call.
#pragma once

#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace xbase_test
{

inline long long procIoCounter(const char* name)
{
    const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    char buf[1024] = {};
    const ssize_t n = fd >= 0 ? ::read(fd, buf, sizeof buf - 1) : -1;
    if (fd >= 0)
        ::close(fd);
    const std::string text(buf, n > 0 ? size_t(n) : 0);
    const std::string label = std::string(name) + ":";
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::stoll(text.substr(at + label.size()));
}

} // namespace xbase_test
