// Records behind a table's count (see dbf_tail.h).
#include "platform/xbase/dbf_tail.h"

#include "platform/xbase/bytes.h"
#include "platform/xbase/dbf_format.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/io_count.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase
{

namespace
{

// Closes the descriptor (and with it the lock on the open mark) on every path.
struct Fd {
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Records read at once while their deletion flags are looked at.
constexpr uint64_t kChunkBytes = 1 << 20;

} // namespace

TailRepair keepRecordsBehindCount(const std::string& path)
{
    TailRepair out;
    const Fd f{::open(path.c_str(), O_RDWR | O_CLOEXEC)};
    if (f.fd < 0) {
        out.kind = errno == ENOENT ? TailRepair::Kind::Nothing : TailRepair::Kind::Busy;
        return out;
    }
    // Nobody else has the table open while this holds the open mark: no writer of a batch is
    // alive, and nobody reads the count while it changes.
    if (!takeOpenMark(f.fd, LockKind::Write, true)) {
        out.kind = TailRepair::Kind::Busy;
        return out;
    }
    struct stat st {
    };
    unsigned char fixed[kDbfFixedHeader];
    if (io::fstat(f.fd, &st) != 0 || uint64_t(st.st_size) < kDbfFixedHeader ||
        !detail::preadAll(f.fd, fixed, sizeof fixed, 0))
        return out;
    const uint64_t size = uint64_t(st.st_size);
    const uint32_t headerLength = detail::get16(fixed + 8);
    std::string head(std::max<size_t>(headerLength, kDbfFixedHeader), '\0');
    DbfHeader h;
    Error err;
    if (headerLength > size || !detail::preadAll(f.fd, head.data(), head.size(), 0) ||
        !parseDbfHeader(reinterpret_cast<const unsigned char*>(head.data()), head.size(), h, path,
                        err) ||
        h.recordLength == 0)
        return out;
    out.counted = h.recordCount;
    const uint64_t rl = h.recordLength;
    const uint64_t counted = h.headerLength + uint64_t(h.recordCount) * rl;
    if (size < counted + rl)
        return out;

    // The whole records behind the count, as long as each begins with a deletion flag.
    const uint64_t room = 0xFFFFFFFEull - std::min<uint64_t>(h.recordCount, 0xFFFFFFFEull);
    const uint64_t whole = std::min<uint64_t>((size - counted) / rl, room);
    uint64_t kept = 0, deleted = 0;
    std::string chunk;
    const uint64_t perChunk = std::max<uint64_t>(kChunkBytes / rl, 1);
    for (bool going = true; going && kept < whole;) {
        const uint64_t n = std::min(perChunk, whole - kept);
        chunk.resize(size_t(n * rl));
        if (!detail::preadAll(f.fd, chunk.data(), chunk.size(), off_t(counted + kept * rl)))
            break;
        for (uint64_t i = 0; i < n; ++i) {
            const char flag = chunk[size_t(i * rl)];
            if (flag != ' ' && flag != '*') {
                going = false;
                break;
            }
            ++kept;
            deleted += flag == '*' ? 1 : 0;
        }
    }
    if (kept == 0)
        return out;

    // The count first: cut off while the end is set right below, the next look finds the same
    // records counted and only the end left to set.
    const uint32_t count = h.recordCount + uint32_t(kept);
    unsigned char b[4];
    detail::put32(b, count);
    if (!detail::pwriteAll(f.fd, b, sizeof b, 4)) {
        out.kind = TailRepair::Kind::Failed;
        out.message = "Der Satzzähler der Tabelle " + path +
                      " kann nicht geschrieben werden: " + std::strerror(errno);
        return out;
    }
    out.kind = TailRepair::Kind::Kept;
    out.kept = uint32_t(kept);
    out.deleted = uint32_t(deleted);
    const uint64_t end = counted + kept * rl;
    unsigned char last = 0;
    const bool marked =
        size == end + 1 && detail::preadAll(f.fd, &last, 1, off_t(end)) && last == 0x1A;
    if (size != end && !marked) {
        const unsigned char mark = 0x1A;
        if (io::ftruncate(f.fd, off_t(end)) != 0 ||
            !detail::pwriteAll(f.fd, &mark, 1, off_t(end))) {
            // The records are counted all the same; what lies behind them stays unread.
            out.message = "Das Ende der Tabelle " + path +
                          " kann nicht geschrieben werden: " + std::strerror(errno);
            return out;
        }
        out.cut = true;
    }
    return out;
}

} // namespace xbase
