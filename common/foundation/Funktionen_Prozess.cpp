#include "common/foundation/Funktionen_Prozess.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "platform/system/process.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace edk
{

namespace
{

using edk::kCrLf;

// An argument as it would be typed: in double quotes when it holds a blank.
QString shown(const QString& a)
{
    return a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a;
}

QString joined(const QStringList& parts)
{
    QStringList s;
    for (const QString& p : parts)
        s << shown(p);
    return s.join(QLatin1Char(' '));
}

// "Der Befehl >command< mit dem Argument >argument< und Parameter >parameter"
QString head(const QString& command, const QString& argument, const QString& parameter)
{
    return QStringLiteral("Der Befehl >") + command + QStringLiteral("< mit dem Argument >") +
           argument + QStringLiteral("< und Parameter >") + parameter;
}

// `defaultReply` is No where the command deletes or overwrites.
bool confirmed(edk::RunContext& context, QWidget* owner, const QString& h, ui::Reply defaultReply)
{
    return context.ui().askYesNo(owner, QStringLiteral("Sicherheits-Anfrage"),
                                 h + QStringLiteral("< soll ausgeführt werden.") + kCrLf + kCrLf +
                                     QStringLiteral("Möchten Sie diesen Vorgang jetzt ausführen ?"),
                                 defaultReply);
}

void reportDone(edk::RunContext& context, QWidget* owner, const QString& h)
{
    context.ui().information(owner, QStringLiteral("Hinweis"),
                             h + QStringLiteral("< wurde durchgeführt."));
}

void reportFailed(edk::RunContext& context, QWidget* owner, const QString& h, const QString& code)
{
    context.ui().information(owner, QStringLiteral("Fehler"),
                             h + QStringLiteral("< konnte nicht korrekt durchgeführt werden.") +
                                 kCrLf + QStringLiteral("Exit-Fehler = ") + code);
}

void reportNotStarted(edk::RunContext& context, QWidget* owner, const QString& h)
{
    context.ui().information(owner, QStringLiteral("Fehler"),
                             h + QStringLiteral("< konnte nicht ausgeführt werden."));
}

fs::path toPath(const QString& p)
{
    return fs::path(QFile::encodeName(p).toStdString());
}

// Copies one file over an existing one (read-only or not: the copy is renamed into its place).
// The copy is on the disk under its name once this says true (dateiKopieren); a file the copy
// makes gets the mode and group of the folder it is made in, so that in a shared data path every
// user who may write there may write it.
bool copyOneFile(const fs::path& from, const fs::path& to, std::error_code& ec)
{
    xbase::FileStepFailure failed;
    if (dateiKopieren(QFile::decodeName(from.c_str()), QFile::decodeName(to.c_str()), true,
                      &failed))
        return true;
    ec = std::error_code(failed.error ? failed.error : EIO, std::generic_category());
    return false;
}

// Where a tree copy stopped: the file or folder it copied from and the one it made or wrote.
struct CopyStop {
    fs::path from, to;
};

// Copies the tree below `from` into `to` (files that `to` holds already are kept when
// `keepExisting`); stops at the first failure and leaves its code in `ec` and its place in
// `stop`.
bool copyTree(const fs::path& from, const fs::path& to, bool keepExisting, std::error_code& ec,
              CopyStop& stop)
{
    stop = {from, to};
    if (!fs::is_directory(from, ec)) {
        if (!ec)
            ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    // A folder the copy makes is open to those who may write the folder it is made in, and its
    // name is on the disk before anything is copied into it.
    if (!ordnerAnlegen(QFile::decodeName(to.c_str()))) {
        ec = std::error_code(errno ? errno : EIO, std::generic_category());
        return false;
    }
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path dst = to / it->path().filename();
        stop = {it->path(), dst};
        const fs::file_status st = it->symlink_status(ec);
        if (ec)
            return false;
        if (keepExisting && !fs::is_directory(st) && fs::exists(fs::symlink_status(dst, ec)))
            continue;
        ec.clear();
        if (fs::is_directory(st)) {
            if (!copyTree(it->path(), dst, keepExisting, ec, stop))
                return false;
        } else if (fs::is_regular_file(st)) {
            if (!copyOneFile(it->path(), dst, ec))
                return false;
        } else if (fs::is_symlink(st)) {
            // Links stay links: following them could copy a tree from outside the source, or
            // run in circles.
            fs::remove(dst, ec);
            ec.clear();
            fs::copy_symlink(it->path(), dst, ec);
            if (ec)
                return false;
        }
    }
    if (ec)
        stop = {from, to};
    return !ec;
}

// Why a tree copy stopped at `stop`, in German: the right this user lacks with the file's
// owner, group and rights and what to do, else the file or folder and the reason.
QString copyStopText(const CopyStop& stop, const std::error_code& ec)
{
    const QString from = QFile::decodeName(stop.from.c_str());
    const QString to = QFile::decodeName(stop.to.c_str());
    const bool denied =
        ec == std::errc::permission_denied || ec == std::errc::operation_not_permitted;
    if (const QString recht = denied ? fehlendesRecht(from, to) : QString(); !recht.isEmpty())
        return recht;
    const QString grund = ec == std::errc::io_error
                              ? QStringLiteral("Die Kopie ist nicht so groß wie die Quelle; "
                                               "vielleicht ist der Datenträger voll")
                              : dosFehlerText(dosFehlerAusErrno(ec.value(), from));
    return (QFileInfo(from).isDir() ? QStringLiteral("Der Ordner") : QStringLiteral("Die Datei")) +
           kCrLf + QDir::toNativeSeparators(from) + kCrLf +
           QStringLiteral("konnte nicht kopiert werden nach") + kCrLf +
           QDir::toNativeSeparators(to) + kCrLf + QStringLiteral("Grund: ") + grund +
           QStringLiteral(".");
}

} // namespace

bool CMD_CREATEPROCESS(edk::RunContext& context, QWidget* owner, const QString& program,
                       const QStringList& arguments, const QStringList& parameters, bool msg,
                       bool ask)
{
    const QString h = head(program, joined(arguments), joined(parameters));
    if (ask && !confirmed(context, owner, h, ui::Reply::Yes))
        return false;
    const sys::ProcessResult r = sys::runAndWait(program, arguments + parameters);
    if (msg) {
        if (!r.started)
            reportNotStarted(context, owner, h);
        else if (!r.ok())
            reportFailed(context, owner, h, r.finished ? QString::number(r.exitCode) : r.error);
        else
            reportDone(context, owner, h);
    }
    return r.ok();
}

bool ORDNERKOPIE(edk::RunContext& context, QWidget* owner, const QString& source,
                 const QString& target, bool msg, bool ask, bool keepExisting, QString* grund)
{
    const QString h =
        head(QStringLiteral("Ordner kopieren"),
             QStringLiteral("von ") + shown(source) + QStringLiteral(" nach ") + shown(target),
             keepExisting ? QStringLiteral("alle fehlenden Dateien und Unterordner, auch leere und "
                                           "versteckte; vorhandene Dateien bleiben erhalten")
                          : QStringLiteral("alle Dateien und Unterordner, auch leere und "
                                           "versteckte; vorhandene Dateien werden überschrieben"));
    if (ask && !confirmed(context, owner, h, keepExisting ? ui::Reply::Yes : ui::Reply::No))
        return false;
    std::error_code ec;
    CopyStop stop;
    const bool ok =
        !source.trimmed().isEmpty() && !target.trimmed().isEmpty() &&
        copyTree(toPath(source.trimmed()), toPath(target.trimmed()), keepExisting, ec, stop);
    const QString warum = ok    ? QString()
                          : !ec ? QStringLiteral("ungültiger Pfad")
                                : copyStopText(stop, ec);
    if (grund)
        *grund = warum;
    if (msg) {
        if (ok)
            reportDone(context, owner, h);
        else if (!ec)
            reportFailed(context, owner, h, warum);
        else
            context.ui().information(owner, QStringLiteral("Fehler"),
                                     h +
                                         QStringLiteral("< konnte nicht korrekt durchgeführt "
                                                        "werden.") +
                                         kCrLf + kCrLf + warum);
    }
    return ok;
}

bool ORDNERLOESCHEN(edk::RunContext& context, QWidget* owner, const QString& folderIn, bool msg,
                    bool ask, const QString& within)
{
    const QString folder = folderIn.trimmed();
    const QString h = head(QStringLiteral("Ordner löschen"), shown(folder),
                           QStringLiteral("mit allen Dateien und Unterordnern, ohne Rückfrage"));
    const QString clean = QDir::cleanPath(folder);
    const bool refused =
        folder.isEmpty() || !QDir::isAbsolutePath(folder) || clean == QLatin1String("/") ||
        QDir(clean) == QDir(QDir::homePath()) ||
        (!within.isEmpty() &&
         (!imPfad(within, clean) || QDir::cleanPath(QDir(within).absolutePath()) == clean ||
          QDir(clean) == QDir(within)));
    if (refused) {
        if (msg)
            reportNotStarted(context, owner, h);
        return false;
    }
    if (ask && !confirmed(context, owner, h, ui::Reply::No))
        return false;
    std::error_code ec;
    fs::remove_all(toPath(clean), ec);
    const bool gone = !QFileInfo::exists(clean);
    if (msg) {
        if (gone)
            reportDone(context, owner, h);
        else
            reportFailed(context, owner, h, QString::fromLocal8Bit(ec.message().c_str()));
    }
    return gone;
}

} // namespace edk
