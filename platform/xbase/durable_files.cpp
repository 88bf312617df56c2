// Whole files put in place (see durable_files.h).
#include "platform/xbase/durable_files.h"

#include "platform/xbase/bytes.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/fault.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace xbase
{

namespace
{

// Puts whole files in place so that a reader of the target finds either the old content or the
// new, and makes the change last through a power cut. New content goes into a file beside the
// target, is synced and closed, then renamed over the target, and the folder is synced last;
// copying only supplies the content for that path. Removal syncs the folder too. Step names, built
// from the caller's word and a suffix such as ".sync", serve both as fault points for tests and as
// the step named in a failure.
std::string stepOf(std::string_view what, const char* kind)
{
    return std::string(what) + kind;
}

// Sets errno last, since the string assignments before it may allocate and change it; callers can
// rely on errno even when they pass no `failed`.
bool fail(FileStepFailure* failed, std::string step, const std::string& path, int error)
{
    if (failed) {
        failed->step = std::move(step);
        failed->path = path;
        failed->error = error;
    }
    errno = error;
    return false;
}

// The kind of the folder's sync step (its name without the path).
std::string folderStep(const std::string& folder)
{
    const std::string step = folderSyncStep(folder);
    // With no ':' in the step, find gives npos and substr keeps the whole string.
    return step.substr(0, step.find(':'));
}

// Writes all of `n` bytes at the file's position; false with errno set (EIO for a short write
// without one).
bool writeAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            if (w == 0)
                errno = EIO;
            return false;
        }
        // A write may take fewer bytes than asked: of 100 with 60 written, the next round sends
        // the remaining 40.
        data += w;
        n -= size_t(w);
    }
    return true;
}

} // namespace

bool syncFile(const std::string& path, std::string_view what, FileStepFailure* failed)
{
    const std::string step = stepOf(what, ".sync");
    const int fd = openDataFile(path, O_RDONLY);
    if (fd < 0)
        return fail(failed, step, path, errno);
    const bool ok = detail::syncData(fd, step.c_str(), path);
    // Saved before close, which may overwrite errno.
    const int e = errno;
    ::close(fd);
    return ok || fail(failed, step, path, e);
}

// `fill` must be callable and leave errno set when it returns false; `give` may be empty. A
// failure up to the rename leaves the old target untouched, but one from the final folder sync
// returns false with the new file already in place.
bool putFileInPlace(const std::string& target, const std::string& beside, std::string_view what,
                    mode_t mode, const std::function<bool(int fd)>& fill,
                    const std::function<void(int fd)>& give, FileStepFailure* failed)
{
    const std::string write = stepOf(what, ".write");
    // Removes the file beside again after a failure before the rename; the failure stays the
    // one reported, with the file that could not go named as left over.
    const auto undo = [&](std::string step, int error) {
        FileStepFailure ignored;
        if (!removeFileDurably(beside, what, &ignored) && failed)
            failed->leftover = beside;
        return fail(failed, std::move(step), target, error);
    };
    if (failAt(write, beside))
        return fail(failed, write, target, EIO);
    // O_TRUNC discards what an interrupted run left under this name; O_NOFOLLOW refuses a link
    // there with ELOOP.
    const int fd =
        ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return fail(failed, write, target, errno == ELOOP ? kLinkedFile : errno);
    if (give)
        give(fd);
    if (!fill(fd)) {
        const int e = errno;
        ::close(fd);
        return undo(write, e);
    }
    const std::string sync = stepOf(what, ".sync");
    if (!detail::syncData(fd, sync.c_str(), beside)) {
        const int e = errno;
        ::close(fd);
        return undo(sync, e);
    }
    // Some file systems report a write error only at close, so this is checked while the old
    // target still stands.
    if (::close(fd) != 0)
        return undo(write, errno);
    const std::string rename = stepOf(what, ".rename");
    if (failAt(rename, target))
        return undo(rename, EIO);
    if (std::rename(beside.c_str(), target.c_str()) != 0)
        return undo(rename, errno);
    return syncFolderOf(target, failed);
}

bool copyFileInPlace(const std::string& from, const std::string& target, const std::string& beside,
                     std::string_view what, const std::function<void(int fd)>& give,
                     FileStepFailure* failed)
{
    const int in = openDataFile(from, O_RDONLY);
    if (in < 0)
        return fail(failed, stepOf(what, ".read"), from, errno);
    // A failed read reaches putFileInPlace as a failed fill and is reported as ".write" on the
    // target; these two let it be renamed below to ".read" on the source.
    bool readFailed = false;
    int readError = 0;
    const bool ok = putFileInPlace(
        target, beside, what, 0666,
        [&](int out) {
            std::vector<char> buffer(size_t(1) << 16);
            for (;;) {
                const ssize_t n = ::read(in, buffer.data(), buffer.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    readFailed = true;
                    readError = errno;
                    return false;
                }
                if (n == 0)
                    return true;
                if (!writeAll(out, buffer.data(), size_t(n)))
                    return false;
            }
        },
        give, failed);
    ::close(in);
    if (!ok && readFailed) {
        if (failed) {
            failed->step = stepOf(what, ".read");
            failed->path = from;
            failed->error = readError;
        }
        errno = readError;
    }
    return ok;
}

bool removeFileDurably(const std::string& path, std::string_view what, FileStepFailure* failed)
{
    const std::string remove = stepOf(what, ".remove");
    if (failAt(remove, path))
        return fail(failed, remove, path, EIO);
    // A file already gone counts as removed, and the folder is still synced, so a repeated call
    // can finish an earlier removal.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        return fail(failed, remove, path, errno);
    return syncFolderOf(path, failed);
}

bool syncFolderOf(const std::string& path, FileStepFailure* failed)
{
    const std::string folder = folderOf(path);
    return syncFolder(folder) || fail(failed, folderStep(folder), folder, errno);
}

} // namespace xbase
