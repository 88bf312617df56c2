// Names brought to the disk (see durable_names.h).
#include "platform/xbase/durable_names.h"

#include "platform/xbase/data_file.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/io_count.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace xbase
{

// Callers and syncFolder must build this text from the same spelling of the path: an empty folder
// becomes "." before the step is formed.
std::string folderSyncStep(const std::string& folder)
{
    return "swap.sync:" + folder;
}

bool syncFolder(const std::string& folder)
{
    const std::string path = folder.empty() ? std::string(".") : folder;
    if (failAt(folderSyncStep(path))) {
        errno = EIO;
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0)
        return false;
    // errno is read only after fsync has failed, so an EINVAL left by an earlier call cannot pass
    // for success.
    const bool ok = !diskSyncs() || io::fsync(fd) == 0 || errno == EINVAL;
    // Saved before the close, which may overwrite the errno the caller is to see.
    const int e = errno;
    ::close(fd);
    errno = e;
    return ok;
}

bool renameDurably(const std::string& from, const std::string& to, const char* step,
                   Renamed* failed)
{
    const auto fail = [&](Renamed how, int e) {
        if (failed)
            *failed = how;
        errno = e;
        return false;
    };
    if (failAt(step))
        return fail(Renamed::No, EIO);
    if (std::rename(from.c_str(), to.c_str()) != 0)
        return fail(Renamed::No, errno);
    // Nothing is renamed back from here on: `from` is gone, so the caller needs NotSynced to tell
    // this from a failed rename.
    if (!syncFolder(folderOf(to)))
        return fail(Renamed::NotSynced, errno);
    return true;
}

} // namespace xbase
