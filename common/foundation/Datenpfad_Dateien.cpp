// Folders and files made in a shared data path (see Datenpfad_Dateien.h).
#include "common/foundation/Datenpfad_Dateien.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/Tempordner.h"
#include "platform/xbase/data_file.h"
#include "platform/xbase/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace edk
{

namespace
{

std::string lokal(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// "rwxr-sr-x", as a folder listing shows the bits.
QString rechteText(mode_t m)
{
    QString s;
    const char* buchstaben = "rwxrwxrwx";
    // 0400 shifted by i walks the nine bits from the owner's read to the others' execute: i = 4
    // gives 0020, the group's write, and letter 4 is the w that belongs to it.
    for (int i = 0; i < 9; ++i)
        s += (m & (0400 >> i)) ? QLatin1Char(buchstaben[i]) : QLatin1Char('-');
    // The special bits share the three execute places. A small letter means that the execute bit
    // is set as well, a capital that it is not: 02755 gives "rwxr-sr-x", 02745 gives "rwxr-Sr-x".
    if (m & S_ISUID)
        s[2] = (m & S_IXUSR) ? QLatin1Char('s') : QLatin1Char('S');
    if (m & S_ISGID)
        s[5] = (m & S_IXGRP) ? QLatin1Char('s') : QLatin1Char('S');
    if (m & S_ISVTX)
        s[8] = (m & S_IXOTH) ? QLatin1Char('t') : QLatin1Char('T');
    return s;
}

QString benutzerName(uid_t uid)
{
    const passwd* pw = ::getpwuid(uid);
    return pw && pw->pw_name && *pw->pw_name ? QString::fromLocal8Bit(pw->pw_name)
                                             : QString::number(uid);
}

QString gruppenName(gid_t gid)
{
    const group* gr = ::getgrgid(gid);
    return gr && gr->gr_name && *gr->gr_name ? QString::fromLocal8Bit(gr->gr_name)
                                             : QString::number(gid);
}

// Whether this user (by the effective ids, as the open itself) may do `was` on `path`.
bool darf(const QString& path, int was)
{
    // Only EACCES counts as a missing right. Any other failure, such as ENOENT for a path that
    // does not exist, yields true, so a caller that needs the path to exist has to test that
    // itself.
    return ::faccessat(AT_FDCWD, lokal(path).c_str(), was, AT_EACCESS) == 0 || errno != EACCES;
}

// The sentence for `path`, which lacks the right `recht` ("das Leserecht für die Datei", ...);
// `chmod` is the change that gives it to the group.
QString fehlt(const QString& path, const QString& recht, const QString& chmod)
{
    const QString wem = besitzText(path);
    return QStringLiteral("Ihnen fehlt ") + recht + kCrLf + QDir::toNativeSeparators(path) + kCrLf +
           (wem.isEmpty() ? QString() : wem + kCrLf) +
           QStringLiteral("Was zu tun ist: Bitten Sie den Eigentümer oder den Verwalter des "
                          "Datenordners, allen Benutzern des Datenpfads dieses Recht zu geben "
                          "(z. B. mit der Gruppe des Datenordners: chmod ") +
           chmod +
           QStringLiteral("), und wiederholen Sie dann den Vorgang. Was das Programm von nun an "
                          "anlegt, erhält die Rechte des Datenordners.");
}

// The first folder above `path` (from the root down) that this user may not enter, or empty.
QString gesperrterOrdner(const QString& path)
{
    // Works on prefixes that end before a slash: "/srv/daten/a.dbf" tests "/srv" and "/srv/daten".
    // The root and the last part are not tested. The outermost locked folder has to be found
    // first, because nothing below it can be examined.
    const QString voll = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int i = voll.indexOf(QLatin1Char('/'), 1); i > 0;
         i = voll.indexOf(QLatin1Char('/'), i + 1)) {
        const QString ordner = voll.left(i);
        if (QFileInfo(ordner).isDir() && !darf(ordner, X_OK))
            return ordner;
    }
    return {};
}

} // namespace

// Uses lstat(), so a symbolic link is described by its own owner and mode and not by those of its
// target.
QString besitzText(const QString& path)
{
    struct stat st {
    };
    if (::lstat(lokal(path).c_str(), &st) != 0)
        return {};
    return QStringLiteral("(Eigentümer: ") + benutzerName(st.st_uid) +
           QStringLiteral(", Gruppe: ") + gruppenName(st.st_gid) + QStringLiteral(", Rechte: ") +
           rechteText(st.st_mode) + QStringLiteral(")");
}

QString eigentuemer(const QString& path)
{
    struct stat st {
    };
    return ::lstat(lokal(path).c_str(), &st) == 0 ? benutzerName(st.st_uid) : QString();
}

// An empty result means that the rename is allowed. Otherwise a missing right on the folder is
// reported first, and the text about the sticky bit follows only when there is none.
QString umbenennenVerweigert(const QString& path, const QString& lauf)
{
    if (darfUmbenennen(path))
        return {};
    const QString ordner = QFileInfo(QDir::cleanPath(path)).absolutePath();
    if (const QString recht = fehlendesRecht({}, ordner + QLatin1Char('/')); !recht.isEmpty())
        return recht;
    // A folder (a backup's, a period's) is named as such, in the same words.
    const bool istOrdner = QFileInfo(path).isDir();
    // `lauf` is the subject of a sentence and is used twice: "Die Sicherung" opens "Die Sicherung
    // ersetzt sie", and with its first letter lowered it continues "Lassen Sie die Sicherung".
    return (istOrdner ? QStringLiteral("Der Ordner") : QStringLiteral("Die Datei")) + kCrLf +
           QDir::toNativeSeparators(path) + kCrLf + besitzText(path) + kCrLf +
           (istOrdner ? QStringLiteral("darf in seinem Ordner (geschützt durch das Sticky-Bit) "
                                       "nur sein Eigentümer oder der Eigentümer des Ordners "
                                       "umbenennen. ")
                      : QStringLiteral("darf in ihrem Ordner (geschützt durch das Sticky-Bit) "
                                       "nur ihr Eigentümer oder der Eigentümer des Ordners "
                                       "umbenennen. ")) +
           lauf + (istOrdner ? QStringLiteral(" ersetzt ihn") : QStringLiteral(" ersetzt sie")) +
           QStringLiteral(" durch Umbenennen.") + kCrLf +
           QStringLiteral("Was zu tun ist: Lassen Sie ") + lauf.left(1).toLower() + lauf.mid(1) +
           (istOrdner ? QStringLiteral(" vom Eigentümer des Ordners (")
                      : QStringLiteral(" vom Eigentümer der Datei (")) +
           eigentuemer(path) + QStringLiteral(") ausführen.");
}

bool darfUmbenennen(const QString& path)
{
    const QString ordner = QFileInfo(QDir::cleanPath(path)).absolutePath();
    struct stat o {
    };
    struct stat e {
    };
    // The folder is read through links, because the rename takes place where they lead; the entry
    // is read with lstat(), because a rename moves the link itself.
    if (!darf(ordner, W_OK | X_OK) || ::stat(lokal(ordner).c_str(), &o) != 0 ||
        ::lstat(lokal(path).c_str(), &e) != 0)
        return false;
    const uid_t ich = ::geteuid();
    // The sticky-bit rule of the system: in a folder with mode 1777 owned by root, a file of user
    // 1001 may be renamed by 1001 and root, not by 1002.
    return !(o.st_mode & S_ISVTX) || ich == 0 || e.st_uid == ich || o.st_uid == ich;
}

namespace
{

// Makes `path` and every missing folder above it, outermost first; `geben` gives each folder
// made its mode and group. On failure errno holds the system's reason.
bool anlegen(const QString& path, const std::function<void(const QString&)>& geben)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString voll = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(voll).isDir())
        return true;
    // The folders to make, from the outermost missing one inwards.
    QStringList fehlend;
    // With "/d" present, "/d/a/b" collects "/d/a" and then "/d/a/b", as each step up is put in
    // front. The root is its own parent, so the break ends the walk there.
    for (QString p = voll; !QFileInfo::exists(p); p = QFileInfo(p).absolutePath()) {
        fehlend.prepend(p);
        if (QFileInfo(p).absolutePath() == p)
            break;
    }
    // Each folder made is a name in the folder above it, brought to the disk before anything is
    // put into it.
    for (const QString& p : fehlend) {
        std::error_code ec;
        // create_directory() also returns false, without an error, when the folder has appeared
        // since the list was made. That counts as success, and the folder keeps the mode its maker
        // gave it.
        if (fs::create_directory(lokal(p), ec)) {
            geben(p);
            if (!xbase::syncFolderOf(lokal(p)))
                return false;
        } else if (!QFileInfo(p).isDir()) {
            // The system's reason stays in errno for the caller's message.
            errno = ec ? ec.value() : EEXIST;
            return false;
        }
    }
    return QFileInfo(voll).isDir();
}

} // namespace

bool ordnerAnlegen(const QString& path)
{
    return anlegen(path, wieSeinOrdner);
}

bool ausgabeOrdnerAnlegen(const RunContext& context, const QString& path)
{
    return anlegen(path, [&context](const QString& p) { ausgabeWieSeinOrdner(context, p); });
}

void wieSeinOrdner(const QString& path)
{
    const std::string p = lokal(path);
    xbase::giveModeOfPath(p, p);
}

void wieDasErsetzte(const QString& neu, const QString& ziel)
{
    xbase::giveModeOfPath(lokal(neu), lokal(ziel), lokal(QFileInfo(ziel).absolutePath()));
}

bool imDatenpfad(const RunContext& context, const QString& path)
{
    const QString daten = context.settings().UserPath.trimmed();
    if (daten.isEmpty() || path.isEmpty())
        return false;
    // The closing slash keeps neighbours out: with "/srv/daten", "/srv/daten/a" lies inside,
    // "/srv/daten2/a" does not, nor does the data folder itself. The comparison is on the text, so
    // symbolic links are not resolved.
    const QString wurzel = QDir::cleanPath(QDir(daten).absolutePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(wurzel);
}

void ausgabeWieSeinOrdner(const RunContext& context, const QString& path)
{
    // Callers such as anlegen() leave the system's reason in errno, so the old value is put back
    // after the calls made here.
    const int saved = errno;
    // The mode is later read and set through this descriptor, so both concern the same file even
    // if the name is replaced meanwhile. O_NOFOLLOW refuses a link as the last part, O_NONBLOCK
    // keeps a FIFO from holding up the open.
    const int fd = ::open(lokal(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errno = saved;
        return;
    }
    struct stat self {
    };
    struct stat ordner {
    };
    // Private are files in the temp folder and those outside the data path whose folder is sticky
    // and writable for everyone: there, in a folder of mode 1777 a file gets 0600, while in one of
    // mode 2770 it goes to wieSeinOrdner().
    const bool eigen =
        imTempOrdner(context.tempFolder(), path) ||
        (!imDatenpfad(context, path) &&
         ::stat(lokal(QFileInfo(QDir::cleanPath(path)).absolutePath()).c_str(), &ordner) == 0 &&
         (ordner.st_mode & S_ISVTX) && (ordner.st_mode & S_IWOTH));
    if (!eigen) {
        ::close(fd);
        errno = saved;
        wieSeinOrdner(path);
        return;
    }
    // Only what this user made: a regular file or a folder.
    if (::fstat(fd, &self) == 0 && self.st_uid == ::geteuid() &&
        (S_ISREG(self.st_mode) || S_ISDIR(self.st_mode)))
        (void)::fchmod(fd, S_ISDIR(self.st_mode) ? 0700 : 0600);
    ::close(fd);
    errno = saved;
}

bool dateiKopieren(const QString& from, const QString& to, bool ersetzen,
                   xbase::FileStepFailure* failed, const std::function<void(int fd)>& neu)
{
    std::error_code ec;
    // symlink_status() does not follow links, so a link that leads nowhere also counts as an
    // existing target. No copy step has run at this point, and `failed` stays as it was.
    if (!ersetzen && fs::exists(fs::symlink_status(lokal(to), ec)))
        return false;
    const QString arbeit = arbeitsname(to);
    return xbase::copyFileInPlace(
        lokal(from), lokal(to), lokal(arbeit), "copy",
        [&](int fd) {
            wieDasErsetzte(arbeit, to);
            if (neu)
                neu(fd);
        },
        failed);
}

bool dateiEntfernen(const QString& path, std::string_view what, xbase::FileStepFailure* failed)
{
    return xbase::removeFileDurably(lokal(path), what, failed);
}

bool dateiSyncen(const QString& path, std::string_view what, xbase::FileStepFailure* failed)
{
    const std::string p = lokal(path);
    // The contents come first, then the name in the folder; when the file's sync fails, the
    // folder's is skipped and `failed` keeps the first reason.
    return xbase::syncFile(p, what, failed) && xbase::syncFolderOf(p, failed);
}

QString dateiSchrittText(const xbase::FileStepFailure& failed)
{
    const QString datei = QDir::toNativeSeparators(QFile::decodeName(failed.path.c_str()));
    // Only the end of the step decides the sentence: "copy.write" gives "konnte nicht geschrieben
    // werden". Other endings are told as data that did not reach the disk lastingly.
    const std::string_view step = failed.step;
    QString was;
    if (step.ends_with(".read"))
        was = QStringLiteral("Die Datei %1 konnte nicht gelesen werden.");
    else if (step.ends_with(".write"))
        was = QStringLiteral("Die Datei %1 konnte nicht geschrieben werden.");
    else if (step.ends_with(".rename"))
        was = QStringLiteral("Die Datei %1 konnte nicht ersetzt werden.");
    else if (step.ends_with(".remove"))
        was = QStringLiteral("Die Datei %1 konnte nicht gelöscht werden.");
    else if (QFileInfo(QFile::decodeName(failed.path.c_str())).isDir())
        was = QStringLiteral("Die Einträge des Ordners %1 konnten nicht dauerhaft auf den "
                             "Datenträger geschrieben werden.");
    else
        was = QStringLiteral("Die Datei %1 konnte nicht dauerhaft auf den Datenträger "
                             "geschrieben werden.");
    QString text = was.arg(datei) + QStringLiteral("\r\n") + QStringLiteral("Grund: ") +
                   QString::fromStdString(xbase::errorText(failed.error, failed.path));
    if (!failed.leftover.empty())
        text += QStringLiteral("\r\nDie Arbeitsdatei ") +
                QDir::toNativeSeparators(QFile::decodeName(failed.leftover.c_str())) +
                QStringLiteral(" blieb zurück und konnte nicht gelöscht werden.");
    return text;
}

// Returns the message for the first right found missing, the source before the target; an empty
// argument skips its half. An empty result does not promise that the operation will succeed, since
// darf() looks at EACCES alone.
QString fehlendesRecht(const QString& quelle, const QString& ziel)
{
    if (!quelle.isEmpty()) {
        if (const QString ordner = gesperrterOrdner(quelle); !ordner.isEmpty())
            return fehlt(ordner, QStringLiteral("das Recht, den Ordner zu öffnen:"),
                         QStringLiteral("g+rx"));
        if (QFileInfo::exists(quelle) && !darf(quelle, R_OK))
            return fehlt(quelle, QStringLiteral("das Leserecht für die Datei"),
                         QStringLiteral("g+r"));
    }
    if (!ziel.isEmpty()) {
        if (const QString ordner = gesperrterOrdner(ziel); !ordner.isEmpty())
            return fehlt(ordner, QStringLiteral("das Recht, den Ordner zu öffnen:"),
                         QStringLiteral("g+rx"));
        if (QFileInfo::exists(ziel)) {
            if (!QFileInfo(ziel).isDir() && !darf(ziel, W_OK))
                return fehlt(ziel, QStringLiteral("das Schreibrecht für die Datei"),
                             QStringLiteral("g+rw"));
            if (!QFileInfo(ziel).isDir())
                return {};
        }
        QString ordner = QFileInfo(ziel).isDir() ? ziel : QFileInfo(ziel).absolutePath();
        // Climbs to the nearest folder that exists, since that is where the first new one would be
        // made: for "/d/a/x.txt" with only "/d" present, "/d" is tested.
        while (!QFileInfo(ordner).isDir() && QFileInfo(ordner).absolutePath() != ordner)
            ordner = QFileInfo(ordner).absolutePath();
        if (!darf(ordner, W_OK | X_OK))
            return fehlt(
                ordner, QStringLiteral("das Recht, in diesem Ordner Dateien und Ordner anzulegen:"),
                QStringLiteral("g+rwx"));
    }
    return {};
}

} // namespace edk
