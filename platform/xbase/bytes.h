// Internal helpers shared by the table, memo and index files: fixed-width integers in either byte
// order, positioned reads and writes that carry on after short transfers and interrupts, and the
// bringing of what was written to the disk.
#pragma once

#include "platform/xbase/fault.h"
#include "platform/xbase/io_count.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace xbase::detail
{

inline uint16_t get16(const unsigned char* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t get32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t get32be(const unsigned char* p)
{
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline void put16(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put32(unsigned char* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void put32be(unsigned char* p, uint32_t v)
{
    p[3] = uint8_t(v);
    p[2] = uint8_t(v >> 8);
    p[1] = uint8_t(v >> 16);
    p[0] = uint8_t(v >> 24);
}

// Reads exactly n bytes at pos; false on an error or when the file ends first.
inline bool preadAll(int fd, void* buf, size_t n, off_t pos)
{
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = io::pread(fd, p, n, pos);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
        pos += r;
    }
    return true;
}

// Writes exactly n bytes at pos; false on an error.
inline bool pwriteAll(int fd, const void* buf, size_t n, off_t pos)
{
    auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const ssize_t r = io::pwrite(fd, p, n, pos);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
        pos += r;
    }
    return true;
}

// Brings what was written to the file open as `fd` to the disk (its data and the size that reads
// need: fdatasync), so that whatever is written after the call reaches the disk only behind it.
// The step `step` of the fault hook ("step:path", path the file's) fails it first. False with
// errno set.
inline bool syncData(int fd, const char* step, std::string_view path)
{
    if (failAt(step, path)) {
        errno = EIO;
        return false;
    }
    return !diskSyncs() || io::fdatasync(fd) == 0;
}

} // namespace xbase::detail
