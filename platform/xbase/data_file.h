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

// Opens `path` with `flags` | O_CREAT | O_NOFOLLOW; a file the call makes is given the mode and
// group of `belongsTo` (see above). A name that stands already is opened as openDataFile opens it
// for writing: a symbolic link there is never followed (kLinkedFile).
// Returns the descriptor, or -1 with errno set.
int createDataFile(const std::string& path, int flags, const std::string& belongsTo);

// Every file of a data path that the engine opens by its name is opened here: without waiting,
// and only when the name is a regular file. A pipe at a table's or an index file's name would
// otherwise hold the open (or its first read) for ever, and a device or folder would be read as
// a damaged table. `flags` are open(2)'s (O_RDONLY or O_RDWR, with O_NOFOLLOW or O_TRUNC where
// the caller wants them); O_CLOEXEC and O_NOCTTY are added. Returns the descriptor, which blocks
// as usual from then on, or -1 with errno set: kNotRegularFile for anything but a regular file.
//
// A name that is a symbolic link is followed only to read: an open for writing (or one that
// truncates) never follows it and fails with kLinkedFile. A link in a shared data path may name
// a file of another user or outside the data path, which no run of this program is to write,
// rebuild or repair through a name that is not the file's own. The one link written through is
// a second spelling of the file's own name (caseAlias), as a share that ignores letter case shows
// it: the file beside it is opened without following a link.
int openDataFile(const std::string& path, int flags);
// Whether the file open as `fd` is still the file `path` names (through a link as a read open
// follows it, or the second spelling a write open follows) and still has a name. A run that
// renames a new file over a table, a memo or an index file while it holds it lets go of the old
// file after the rename: an open that found the old file before the rename and takes its lock
// after the release would work on a file no name leads to, and nothing written into it would be
// in any table. Every open that takes a lock on a file of a data path asks this after the lock
// (two stats, no sync), and opens the name again when it is false, at most
// kNamedOpenAttempts times before it reports the file as busy.
bool stillNamed(int fd, const std::string& path);
constexpr int kNamedOpenAttempts = 5;
// For a link at `path` that names, as a bare name, the same name in other letter case in its own
// folder: that file's path; empty for anything else.
std::string caseAlias(const std::string& path);
// The errno value openDataFile gives for a name that is not a regular file (no system call sets
// it; errorText tells it).
constexpr int kNotRegularFile = 0x4E52;
// The errno value openDataFile and createDataFile give for a name that is a symbolic link where
// the file is to be written or made.
constexpr int kLinkedFile = 0x4E4C;
// Where the symbolic link at `path` points, as it is written; empty when `path` is no link.
std::string linkTarget(const std::string& path);
// For a link at `path`: where the chain goes beyond its first target, as a German clause
// (", diese wieder auf …"; a long chain by its length and the file it ends at), saying when the
// links name each other in a circle, when the name the chain ends at does not stand, and, in
// the system's words, when the chain is longer than the system follows; empty for a link to a
// file that stands and for no link.
std::string linkChainEnd(const std::string& path);
// The reason of a failed open or write for the user: German for a name that is not a regular
// file or that is a link (then with the link's target when `path` is given), the system's text
// otherwise.
std::string errorText(int errnoValue, const std::string& path = {});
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
