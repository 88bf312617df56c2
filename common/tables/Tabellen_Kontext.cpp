#include "common/tables/Tabellen_Kontext.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <sys/stat.h>

namespace tables
{

namespace
{

// Whether the parts of `below` (a cleaned path relative to the folder `root`, which ends with
// '/') are free of symbolic links, checked one part after the other with lstat: true when none
// is a link (a part that does not exist is none, and nothing after it exists either), false
// when one is a link or a part could not be looked at. The kernel resolves `root` itself.
bool noLinkBelow(const QString& root, const QString& below)
{
    QString at = root;
    for (const QStringView part : QStringView(below).tokenize(QLatin1Char('/'))) {
        if (at.size() > root.size())
            at += QLatin1Char('/');
        at += part;
        struct stat st = {};
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0)
            return errno == ENOENT || errno == ENOTDIR;
        if (S_ISLNK(st.st_mode))
            return false;
    }
    return true;
}

} // namespace

QString dataPath(const edk::RunContext& context)
{
    return withSlash(context.settings().UserPath);
}
void setDataPath(edk::RunContext& context, const QString& path)
{
    context.settings().UserPath = withSlash(path);
}
QString programPath(const edk::RunContext& context)
{
    return withSlash(context.PROGRAMMPFAD);
}
QString installPath(const edk::RunContext& context)
{
    return withSlash(context.settings().InstallPath);
}
Driver driver(const edk::RunContext& context)
{
    return context.STANDARDTREIBER == QLatin1String("DBFCDX") ? Driver::DBFCDX : Driver::DBFNTX;
}
bool loginOn(const edk::RunContext& context)
{
    return context.settings().PWStart;
}
QString beruf(const edk::RunContext& context)
{
    return context.settings().Beruf;
}
void setBeruf(edk::RunContext& context, const QString& code)
{
    context.settings().Beruf = code;
}

QString indexExtension(const edk::RunContext& context)
{
    return driver(context) == Driver::DBFCDX ? QStringLiteral(".CDX") : QStringLiteral(".NTX");
}
QString memoExtension(const edk::RunContext& context)
{
    return driver(context) == Driver::DBFCDX ? QStringLiteral(".FPT") : QStringLiteral(".DBT");
}

bool isPeriodId(const QString& period)
{
    return edk::istZeitraum(period);
}

QString currentPeriod()
{
    return edk::ZEITRAUM().left(6);
}

QString nextPeriod(const QString& period)
{
    const int year = period.left(4).toInt();
    if (period.mid(4, 2) == QLatin1String("SO"))
        return QStringLiteral("%1WI").arg(year, 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1SO").arg(year + 1, 4, 10, QLatin1Char('0'));
}

bool insideDataPath(const edk::RunContext& context, const QString& path)
{
    const QString data = dataPath(context);
    if (data.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QDir(data).absolutePath());
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString abs = QDir::cleanPath(QDir(root).absoluteFilePath(p));
    // A path written below the data path whose parts below it are no symbolic links lies
    // inside the folder the data path names now, whatever links lead to that folder: one lstat
    // per part, and the data path itself is never resolved on this way (a table is opened and
    // checked several times in every save).
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (abs.size() > prefix.size() && abs.startsWith(prefix) &&
        noLinkBelow(prefix, abs.mid(prefix.size())))
        return true;
    // Otherwise the one path-inside rule of the program: symbolic links are resolved, so that a
    // link in the data path cannot lead out of it. The data path itself is not inside itself.
    return edk::imPfad(root, abs) && !edk::imPfad(abs, root);
}

QString workingIndexFile(const edk::RunContext& context, const QString& order)
{
    QString folder = context.tempFolder().isEmpty() ? QDir::tempPath() : context.tempFolder();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + order + QLatin1Char('_') +
           QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper() + indexExtension(context);
}

} // namespace tables
