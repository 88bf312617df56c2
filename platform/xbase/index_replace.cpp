// Index front end: new index files built in the place of old ones (see Index::replaceMany).
#include "platform/xbase/data_file.h"
#include "platform/xbase/durable_names.h"
#include "platform/xbase/fault.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/index_impl.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace xbase
{

namespace
{

// How a file of a replaceMany reaches its place.
enum class Way {
    New,     // nothing stands there yet (or an empty file): written as createMany writes it
    Rename,  // built beside it and renamed over it
    InPlace, // rewritten in place under the mark
};

// Whether this user may rename a new file over the file `st` at `path`: a regular file under
// one name (a link is never replaced nor written through: its in-place open refuses it, and a
// second name would keep the old file), in a folder he may write, where a folder with the sticky
// bit lets only the owner of the file or of the folder do it.
bool mayRenameOver(const std::string& path, const struct stat& st)
{
    if (!soleRegularFile(st))
        return false;
    const std::string folder = folderOf(path);
    struct stat dir {
    };
    if (::stat(folder.c_str(), &dir) != 0 ||
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return false;
    const uid_t me = ::geteuid();
    return !(dir.st_mode & S_ISVTX) || me == 0 || me == st.st_uid || me == dir.st_uid;
}

// The place of a new file built beside its old one, held by this run: a lock on its first byte
// tells the clean-up of cut-off runs (which removes what such a run left under that name) that a
// run builds it. Made anew, by this user; the lock goes when the object goes.
class BuildPlace
{
  public:
    BuildPlace() = default;
    BuildPlace(const BuildPlace&) = delete;
    BuildPlace& operator=(const BuildPlace&) = delete;
    ~BuildPlace()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // False when the place cannot be had: what stands there cannot go (another user's, in a
    // folder with the sticky bit) or the file cannot be made.
    bool take(const std::string& temp, const std::string& target)
    {
        if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
            return false;
        fd_ = createDataFile(temp, O_RDWR | O_EXCL | O_NOFOLLOW | O_CLOEXEC, target);
        if (fd_ >= 0 && ofdLock(fd_, LockRange{0, 1}, LockKind::Write, false))
            return true;
        if (fd_ >= 0) {
            ::unlink(temp.c_str());
            ::close(fd_);
            fd_ = -1;
        }
        return false;
    }

  private:
    int fd_ = -1;
};

// The way for the file at `path`; for Rename, the place beside it is taken.
Way wayFor(const std::string& path, BuildPlace& place)
{
    struct stat st {
    };
    if (::lstat(path.c_str(), &st) != 0 || (S_ISREG(st.st_mode) && st.st_size == 0))
        return Way::New;
    if (failAt("index.rename.refused") || !mayRenameOver(path, st) ||
        !place.take(Index::replacementPath(path), path))
        return Way::InPlace;
    return Way::Rename;
}

} // namespace

std::string Index::replacementPath(const std::string& path)
{
    const std::filesystem::path p(path);
    return (p.parent_path() / ("~RX_" + p.filename().string())).string();
}

std::vector<std::unique_ptr<Index>> Index::replaceMany(const std::vector<IndexBuild>& builds,
                                                       const std::vector<FieldInfo>& fields,
                                                       CodePage cp, RecordSource& source,
                                                       const IndexProgress& progress,
                                                       std::vector<Error>& errors)
{
    std::vector<Way> ways;
    std::vector<IndexBuild> go = builds;
    std::vector<bool> inPlace(builds.size(), false);
    std::vector<BuildPlace> places(builds.size());
    for (size_t b = 0; b < builds.size(); ++b) {
        ways.push_back(wayFor(builds[b].path, places[b]));
        if (ways[b] == Way::Rename) {
            // The order inside the file keeps the name of the file it replaces.
            IndexOptions& o = go[b].options;
            if (o.tagName.empty())
                o.tagName = baseName(builds[b].path);
            go[b].path = replacementPath(builds[b].path);
        }
        inPlace[b] = ways[b] == Way::InPlace;
    }
    auto out = buildMany(go, inPlace, fields, cp, source, progress, errors);

    // The files built beside their old ones take their places, and every new file is on the
    // disk with its name before the run says it is done: a save that follows syncs only the
    // files it writes, and a power cut that kept it and lost a rename would bring back an old
    // index file without the saved record's key. Where the system refuses the rename after
    // all, the file is rewritten in place in a second pass.
    std::vector<IndexBuild> again;
    std::vector<size_t> againFrom;
    const auto notOnDisk = [&](size_t b, const std::string& what) {
        errors[b].set(ErrorCode::WriteFailed, "Die Indexdatei \"" + builds[b].path +
                                                  "\" kann nicht auf den Datenträger gebracht "
                                                  "werden: " +
                                                  what);
        out[b].reset();
    };
    for (size_t b = 0; b < builds.size(); ++b) {
        const std::string& target = builds[b].path;
        if (ways[b] == Way::InPlace)
            continue;
        const std::string& temp = go[b].path;
        if (!out[b]) {
            // The reason names the file the build was for.
            std::string& why = errors[b].message;
            if (ways[b] == Way::Rename)
                for (size_t at = why.find(temp); at != std::string::npos; at = why.find(temp))
                    why.replace(at, temp.size(), target);
            continue;
        }
        try {
            // Whole on the disk before its name can be the old file's.
            detail::syncData(out[b]->impl_->file());
        } catch (const std::exception& e) {
            notOnDisk(b, e.what());
            if (ways[b] == Way::Rename)
                std::remove(temp.c_str());
            continue;
        }
        if (ways[b] == Way::New) {
            if (!syncFolder(folderOf(target)))
                notOnDisk(b, std::strerror(errno));
            continue;
        }
        out[b].reset();
        giveModeOfPath(temp, target);
        Renamed how = Renamed::No;
        if (renameDurably(temp, target, "index.rename", &how)) {
            out[b] = Index::open(target, fields, cp, errors[b], go[b].options.tagName);
            continue;
        }
        const int failed = errno;
        if (how == Renamed::NotSynced) {
            // The new file stands under the name; the run is not done until the name is on
            // the disk.
            notOnDisk(b, std::strerror(failed));
            continue;
        }
        std::remove(temp.c_str());
        if (Error::refusedForRights(failed)) {
            again.push_back(builds[b]);
            againFrom.push_back(b);
            continue;
        }
        errors[b].set(ErrorCode::WriteFailed, "Die neu aufgebaute Indexdatei " + target +
                                                  " konnte nicht an die Stelle der alten Datei "
                                                  "treten: " +
                                                  std::strerror(failed) +
                                                  ". Die alte Datei ist unverändert erhalten.");
    }
    if (again.empty())
        return out;
    std::vector<Error> againErrors;
    auto rewritten = buildMany(again, std::vector<bool>(again.size(), true), fields, cp, source,
                               progress, againErrors);
    for (size_t i = 0; i < again.size(); ++i) {
        out[againFrom[i]] = std::move(rewritten[i]);
        errors[againFrom[i]] = againErrors[i];
    }
    return out;
}

std::vector<std::unique_ptr<Index>> Index::rewriteInPlace(const std::vector<IndexBuild>& builds,
                                                          const std::vector<FieldInfo>& fields,
                                                          CodePage cp, RecordSource& source,
                                                          std::vector<Error>& errors)
{
    return buildMany(builds, std::vector<bool>(builds.size(), true), fields, cp, source, {},
                     errors);
}

void Index::takeOver(Index& rebuilt)
{
    impl_.swap(rebuilt.impl_);
}

} // namespace xbase
