// Files made in a data path that several users share: every user who may write a table may also
// write and replace each file the program makes for it (a journal, a swap record, a second name,
// a temporary or new table, an index file), so that no file one user leaves behind stops the
// others.
//
// A file made for an existing file gets that file's read and write bits and group; a file made
// for a file that does not stand yet (a new table) gets those of the folder it is made in: its
// group, and read and write bits for whoever may write the folder. A group that this user
// cannot give a file (not one of his groups) stays the group the system gave it.
#pragma once

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace xbase
{

// The folder `file` stands in ("." for a bare name).
std::string folderOf(const std::filesystem::path& file);

// Opens `path` with `flags` | O_CREAT; a file the call makes is given the mode and group of
// `belongsTo` (see above). A name that stands already is opened as openDataFile opens it.
// Returns the descriptor, or -1 with errno set.
int createDataFile(const std::string& path, int flags, const std::string& belongsTo);

// Every file of a data path that the engine opens by its name is opened here: without waiting,
// and only when the name is a regular file. A pipe at a table's or an index file's name would
// otherwise hold the open (or its first read) for ever, and a device or folder would be read as
// a damaged table. `flags` are open(2)'s (O_RDONLY or O_RDWR, with O_NOFOLLOW or O_TRUNC where
// the caller wants them); O_CLOEXEC and O_NOCTTY are added. Returns the descriptor, which blocks
// as usual from then on, or -1 with errno set: kNotRegularFile for anything but a regular file.
int openDataFile(const std::string& path, int flags);
// The errno value openDataFile gives for a name that is not a regular file (no system call sets
// it; errorText tells it).
constexpr int kNotRegularFile = 0x4E52;
// The reason of a failed open or write for the user: German for a name that is not a regular
// file, the system's text otherwise.
std::string errorText(int errnoValue);
// Gives the file open as `fd`, made in `folder`, the mode and group of `belongsTo` (see above).
void giveModeOf(int fd, const std::string& belongsTo, const std::string& folder);
// Gives the file at `path`, made in a data path by a copy or a writer of its own rather than by
// createDataFile, the mode and group of `belongsTo` as if it had been made in `folder` (empty:
// the folder it stands in). A folder at `path` (made for a folder that will stand in the data
// path) gets the permission bits and group of the folder `belongsTo`, or, when that does not
// stand, the permission bits, setgid bit and group of `folder` without its sticky bit; the owner
// keeps every right. Anything else, and a path that cannot be opened, stays as it is.
void giveModeOfPath(const std::string& path, const std::string& belongsTo,
                    const std::string& folder = {});

// Whether a file that the program reads from a data path and acts on (an index journal, a swap
// record) stands as the program makes it: a regular file under one name. A second name (a hard
// link) is refused: anyone who may write the folder could give a file of another user, whose
// content he may write, the name of such a file, and so make it act with that user's rights.
inline bool soleRegularFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

} // namespace xbase
