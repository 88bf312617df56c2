// Page file access shared by the CDX and NTX trees.
#include "platform/xbase/index_tree.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase::detail {

RawFile::~RawFile() { close(); }

bool RawFile::open(const std::string& path, bool create, bool readOnly)
{
    close();
    int flags = readOnly ? O_RDONLY : O_RDWR;
    if (create)
        flags |= O_CREAT | O_TRUNC;
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
    readOnly_ = readOnly;
    return fd_ >= 0;
}

void RawFile::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

uint64_t RawFile::size() const
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return 0;
    return uint64_t(st.st_size);
}

void RawFile::read(uint64_t off, void* buf, size_t n) const
{
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, off_t(off + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw IoFailure(std::strerror(errno));
        }
        if (r == 0)
            throw CorruptPage("Seite hinter dem Dateiende");
        done += size_t(r);
    }
}

void RawFile::write(uint64_t off, const void* buf, size_t n)
{
    if (readOnly_)
        throw IoFailure("Datei ist nur zum Lesen geöffnet");
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, off_t(off + done));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            throw IoFailure(std::strerror(errno));
        }
        done += size_t(r);
    }
}

void RawFile::truncate(uint64_t n)
{
    if (::ftruncate(fd_, off_t(n)) != 0)
        throw IoFailure(std::strerror(errno));
}

void RawFile::sync()
{
    if (fd_ >= 0)
        ::fdatasync(fd_);
}

int compareKeys(std::string_view a, std::string_view b, bool descending)
{
    const size_t n = std::min(a.size(), b.size());
    int c = std::memcmp(a.data(), b.data(), n);
    c = c < 0 ? -1 : c > 0 ? 1 : 0;
    return descending ? -c : c;
}

} // namespace xbase::detail
