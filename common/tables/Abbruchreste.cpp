#include "common/tables/Abbruchreste.h"
#include "common/foundation/Datenpfad_Dateien.h"

#include "common/tables/Reindex.h"
#include "platform/xbase/file_lock.h"
#include "platform/xbase/file_swap.h"
#include "platform/xbase/index.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tables
{

namespace
{

namespace fs = std::filesystem;

// A pack's files: its tag, then the name of the file it replaces: with ".BAK" after it for the
// old file's second name, "I_" before it for a new index file, as it is for the new table or
// memo file.
const QRegularExpression& packName()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(^(~PK\d+_\d+_)(?:(.+\.BAK)|(I_.+\.(?:CDX|NTX|IDX))|(.+\.(?:DBF|FPT|DBT)))$)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A whole-file import's temporary table with its memo and duplicate-check index files.
const QRegularExpression& importName()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^((?:PRUEFUNG|PRUEFER)_IMP\d+)(?:\.DBF|\.FPT|\.DBT|_X\.CDX|_X\.NTX)$)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// An import's working index in the program's temp folder; the number is its process's id.
const QRegularExpression& workingIndexName()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^INPERSNR_(\d+)_\d+(?:_AVNR)?\.(?:CDX|NTX)$)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// What the engine's journal of an index file adds to the index file's name.
const QString& journalSuffix()
{
    static const QString suffix = QFile::decodeName(xbase::Index::journalPath("").c_str());
    return suffix;
}

// A file an index rebuild builds beside the index file it replaces (xbase::Index::replaceMany),
// left where its run was cut off: the engine's prefix and an index file's name.
bool rebuildLeftover(const QString& name)
{
    static const QString prefix = QFile::decodeName(xbase::Index::replacementPath("").c_str());
    return name.startsWith(prefix, Qt::CaseInsensitive) && name.size() > prefix.size() &&
           (name.endsWith(QLatin1String(".CDX"), Qt::CaseInsensitive) ||
            name.endsWith(QLatin1String(".NTX"), Qt::CaseInsensitive));
}

// The process still runs here (or its id is taken by another one): its files stay.
bool processRuns(const QString& id)
{
    bool ok = false;
    const long pid = id.toLong(&ok);
    if (!ok || pid <= 0 || pid != long(pid_t(pid)))
        return true;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Working index files of imports in the temp folder whose process has ended.
int cleanTempFolder(const fs::path& folder)
{
    int removed = 0;
    std::error_code ec;
    std::vector<fs::path> gone;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        struct stat st {
        };
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // The journal the engine keeps beside a working index goes with it.
        QString name = QFile::decodeName(it->path().filename().c_str());
        if (name.endsWith(journalSuffix(), Qt::CaseInsensitive))
            name.chop(journalSuffix().size());
        const auto m = workingIndexName().match(name);
        if (m.hasMatch() && !processRuns(m.captured(1)) &&
            !heldByAnyone(QFile::decodeName(it->path().c_str())))
            gone.push_back(it->path());
    }
    for (const fs::path& p : gone)
        if (fs::remove(p, ec))
            ++removed;
    return removed;
}

struct Leftover {
    fs::path path;
    bool oldCopy = false; // a pack's second name of an old file
    bool newFile = false; // a pack's new table or memo file, not yet in its place
    nlink_t links = 1;
};

// Every name that the swap records in `folder` hold, one a line: a run that one of them names is
// not touched. Nothing when a record cannot be read or is damaged: what it names is unknown, so
// nothing of the folder goes.
std::optional<std::string> swapRecordNames(const fs::path& folder)
{
    std::string all;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("~SW_", 0) != 0)
            continue;
        const xbase::SwapRecordContents r = xbase::readSwapRecord(
            (folder / name.substr(4)).string(), xbase::SwapSubject::TableFiles,
            definedIndexFiles(QFile::decodeName(name.substr(4).c_str())));
        if (r.state == xbase::SwapRecordContents::State::Missing)
            continue; // gone meanwhile: its run is over
        if (r.state != xbase::SwapRecordContents::State::Read)
            return std::nullopt;
        for (const xbase::SwapPair& p : r.pairs)
            all += p.target + '\n' + p.temp + '\n' + p.backup + '\n';
    }
    if (ec)
        return std::nullopt;
    return all;
}

int cleanFolder(const fs::path& folder, bool withImports)
{
    // The files are listed before the swap records are read: a run writes its record before it
    // makes a file, so every file listed of a run still going is named in what is read after.
    std::map<QString, std::vector<Leftover>> runs;
    std::vector<fs::path> rebuilds; // each stands alone: its run holds it while it builds it
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        struct stat st {
        };
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const QString name = QFile::decodeName(it->path().filename().c_str());
        Leftover l{it->path(), false, false, st.st_nlink};
        if (const auto m = packName().match(name); m.hasMatch()) {
            l.oldCopy = m.capturedLength(2) > 0;
            l.newFile = m.capturedLength(4) > 0;
            runs[m.captured(1)].push_back(l);
        } else if (const auto i = importName().match(name); withImports && i.hasMatch()) {
            runs[i.captured(1)].push_back(l);
        } else if (rebuildLeftover(name)) {
            rebuilds.push_back(it->path());
        }
    }
    int removed = 0;
    for (const fs::path& p : rebuilds)
        if (!heldByAnyone(QFile::decodeName(p.c_str())) && fs::remove(p, ec))
            ++removed;
    if (runs.empty())
        return removed;
    const std::optional<std::string> records = swapRecordNames(folder);
    if (!records)
        return removed;
    for (const auto& [tag, files] : runs) {
        if (records->find(QFile::encodeName(tag).toStdString()) != std::string::npos)
            continue;
        bool keep = false, lonelyOld = false, newLeft = false;
        for (const Leftover& l : files) {
            keep = keep || heldByAnyone(QFile::decodeName(l.path.c_str()));
            lonelyOld = lonelyOld || (l.oldCopy && l.links == 1);
            newLeft = newLeft || l.newFile;
        }
        // Cut off inside its swap: an old file is reachable only under its second name while a
        // new one still waits for its place. Which is which only the files can tell; they stay.
        if (keep || (lonelyOld && newLeft))
            continue;
        for (const Leftover& l : files)
            if (fs::remove(l.path, ec))
                ++removed;
    }
    return removed;
}

} // namespace

bool runWorkingFileName(const QString& name)
{
    return packName().match(name).hasMatch() || importName().match(name).hasMatch() ||
           rebuildLeftover(name);
}

bool heldByAnyone(const QString& path)
{
    // Opened without waiting: anything but a regular file or a folder (a pipe put there
    // meanwhile, a device) counts as held, and nothing waits on it.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return true;
    struct stat st {
    };
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
        ::close(fd);
        return true;
    }
    struct flock fl {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0; // every byte, the lock marks far past the end included
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

int removeCutOffLeftovers(const QString& dataPath, const QString& tempFolder)
{
    std::error_code ec;
    int removed = 0;
    const fs::path temp(QFile::encodeName(tempFolder).toStdString());
    if (!tempFolder.isEmpty() && fs::is_directory(fs::symlink_status(temp, ec)))
        removed += cleanTempFolder(temp);
    if (dataPath.isEmpty())
        return removed;
    const fs::path root(QFile::encodeName(dataPath).toStdString());
    if (!fs::is_directory(fs::symlink_status(root, ec)))
        return removed;
    removed += cleanFolder(root, true);
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(root, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (fs::is_directory(it->symlink_status(ec)))
            folders.push_back(it->path());
    for (const fs::path& f : folders)
        removed += cleanFolder(f, false);
    return removed;
}

RunMark::RunMark(const QString& folder)
    : fd_(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (fd_ >= 0)
        (void)xbase::ofdLock(fd_, {0, 1}, xbase::LockKind::Read, false);
}

RunMark::~RunMark()
{
    if (fd_ >= 0)
        ::close(fd_);
}

namespace
{
// The folder's own name: `path` without the separators at its end.
QString folderItself(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}
} // namespace

QString restoreWorkFolder(const QString& dataPath)
{
    const QFileInfo fi(folderItself(dataPath));
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".neu");
}

QString restoreSecondName(const QString& dataPath)
{
    const QFileInfo fi(folderItself(dataPath));
    return fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QStringLiteral(".alt");
}

namespace
{
// The first entry below `folder` (the folder itself included) that this user may not remove,
// list or pass through, without following a link; empty when the folder can go whole.
QString firstUnremovable(const fs::path& folder)
{
    const auto name = [](const fs::path& p) { return QFile::decodeName(p.c_str()); };
    if (!edk::darfUmbenennen(name(folder)))
        return name(folder);
    std::error_code ec;
    std::vector<fs::path> folders{folder};
    while (!folders.empty()) {
        const fs::path here = folders.back();
        folders.pop_back();
        // A folder whose entries cannot be listed or removed cannot be emptied.
        if (::faccessat(AT_FDCWD, here.c_str(), R_OK | W_OK | X_OK, AT_EACCESS) != 0)
            return name(here);
        for (fs::directory_iterator it(here, ec); it != fs::directory_iterator();
             it.increment(ec)) {
            if (ec)
                return name(here);
            if (!edk::darfUmbenennen(name(it->path())))
                return name(it->path());
            if (fs::is_directory(it->symlink_status(ec)))
                folders.push_back(it->path());
        }
        if (ec)
            return name(here);
    }
    return {};
}
} // namespace

bool removeCutOffRestoreFolder(const QString& dataPath, QString* left)
{
    if (dataPath.trimmed().isEmpty())
        return false;
    const QString work = restoreWorkFolder(dataPath);
    std::error_code ec;
    const fs::path folder(QFile::encodeName(work).toStdString());
    if (!fs::is_directory(fs::symlink_status(folder, ec)) ||
        xbase::swapPending(QFile::encodeName(folderItself(dataPath)).toStdString()) ||
        heldByAnyone(work))
        return false;
    // Another user's folder stays whole, and so does one of this user's own that he cannot
    // remove whole: half of it would be neither the restore's work nor its absence.
    struct stat st {
    };
    const bool own = ::lstat(folder.c_str(), &st) == 0 && st.st_uid == ::geteuid();
    const QString blocking = own ? firstUnremovable(folder) : work;
    if (!blocking.isEmpty()) {
        if (left) {
            const QString owner = edk::eigentuemer(work);
            *left = QStringLiteral("Neben dem Datenpfad liegt der Ordner ") + work +
                    QStringLiteral(", den eine abgebrochene Wiederherstellung einer "
                                   "Datensicherung angelegt hat (Eigentümer: ") +
                    owner + QStringLiteral("). ") +
                    (own ? QStringLiteral("Er kann nicht ganz entfernt werden: ") + blocking +
                               QStringLiteral(" ") + edk::besitzText(blocking) +
                               QStringLiteral(" darf dieser Benutzer nicht entfernen.")
                         : QStringLiteral("Er gehört einem anderen Benutzer.")) +
                    QStringLiteral(" Er bleibt ganz erhalten; nichts darin ist geändert.") +
                    QStringLiteral("\r\nBitte lassen Sie ihn von ") + owner +
                    QStringLiteral(" oder vom Systembetreuer entfernen; die Datensicherung "
                                   "enthält alles, was er enthält.");
        }
        return false;
    }
    fs::remove_all(folder, ec);
    return !ec;
}

} // namespace tables
