/*
 * Finds or makes private folders and answers questions about temp paths. eigenerTempOrdner tries
 * the user's cache folder first and the runtime folder second, both through unter, which hands out
 * a path only after checking owner, type and mode.
 */
#include "common/foundation/Tempordner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace edk
{

namespace
{

// `base`/KARNO/temp, the last folder created 0700 (the ones above with the usual mode) and
// forced to 0700 when it was there; it must be a real folder of this user.
QString unter(const QString& base)
{
    if (base.trimmed().isEmpty())
        return {};
    const QString parent = QDir::cleanPath(base + QStringLiteral("/KARNO"));
    if (!QDir().mkpath(parent))
        return {};
    const QString folder = parent + QStringLiteral("/temp");
    const QByteArray n = QFile::encodeName(folder);
    // EEXIST is no failure here: whatever already has the name is examined by the lstat below.
    if (::mkdir(n.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {
    };
    // lstat does not follow a symbolic link, so a link with this name is refused even when it
    // points to a folder.
    if (::lstat(n.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return {};
    // The mask 07777 covers the setuid, setgid and sticky bits too, so 02700 is also reset to
    // 0700.
    if ((st.st_mode & 07777) != 0700 && ::chmod(n.constData(), 0700) != 0)
        return {};
    return folder + QLatin1Char('/');
}

} // namespace

QString eigenerTempOrdner()
{
    const QString cache =
        unter(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
    if (!cache.isEmpty())
        return cache;
    return unter(qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

bool eigenenOrdnerAnlegen(const QString& folder)
{
    const QString ziel = QDir::cleanPath(folder.trimmed());
    if (ziel.isEmpty() || ziel == QLatin1String("."))
        return false;
    if (QFileInfo(ziel).isDir())
        return true;
    // The missing folders from the top down, each made 0700 whatever the process's umask.
    QStringList fehlend;
    // With only /a present, /a/b/c collects /a/b and then /a/b/c; prepending puts parents before
    // children, as mkdir needs.
    for (QString f = ziel; !f.isEmpty() && !QFileInfo::exists(f);) {
        fehlend.prepend(f);
        const QString oben = QFileInfo(f).path();
        if (oben == f)
            break;
        f = oben;
    }
    for (const QString& f : fehlend) {
        const QByteArray n = QFile::encodeName(f);
        if (::mkdir(n.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::chmod(n.constData(), 0700) != 0)
            return false;
    }
    return QFileInfo(ziel).isDir();
}

bool gemeinsamerTempOrdner(const QString& folder)
{
    const QString t = folder.trimmed();
    // Only the folder itself counts: "/tmp/" is cleaned to "/tmp" and matches, "/tmp/x" does not.
    return !t.isEmpty() && QDir::cleanPath(t) == QLatin1String("/tmp");
}

bool imTempOrdner(const QString& tempOrdner, const QString& fileName)
{
    if (tempOrdner.trimmed().isEmpty())
        return false;
    // Both sides are compared as cleaned absolute text, so the file need not exist, and one in a
    // subfolder does not count.
    return QDir::cleanPath(QFileInfo(fileName).absolutePath()) ==
           QDir::cleanPath(QDir(tempOrdner.trimmed()).absolutePath());
}

} // namespace edk
