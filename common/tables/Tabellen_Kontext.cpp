#include "common/tables/Tabellen_Kontext.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"

#include <QDir>
#include <QUuid>

namespace tables
{

QString dataPath()
{
    return withSlash(edk::DATENPFAD());
}
void setDataPath(const QString& path)
{
    edk::settings().UserPath = withSlash(path);
}
QString programPath()
{
    return withSlash(edk::run().PROGRAMMPFAD);
}
QString installPath()
{
    return withSlash(edk::settings().InstallPath);
}
Driver driver()
{
    return edk::run().STANDARDTREIBER == QLatin1String("DBFCDX") ? Driver::DBFCDX : Driver::DBFNTX;
}
bool loginOn()
{
    return edk::settings().PWStart;
}
QString beruf()
{
    return edk::settings().Beruf;
}
void setBeruf(const QString& code)
{
    edk::settings().Beruf = code;
}

QString indexExtension()
{
    return driver() == Driver::DBFCDX ? QStringLiteral(".CDX") : QStringLiteral(".NTX");
}
QString memoExtension()
{
    return driver() == Driver::DBFCDX ? QStringLiteral(".FPT") : QStringLiteral(".DBT");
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

bool insideDataPath(const QString& path)
{
    if (dataPath().isEmpty())
        return false;
    const QString root = QDir::cleanPath(QDir(dataPath()).absolutePath());
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString abs = QDir::cleanPath(QDir(root).absoluteFilePath(p));
    // The one path-inside rule of the program: symbolic links are resolved, so that a link in
    // the data path cannot lead out of it. The data path itself is not inside itself.
    return edk::imPfad(root, abs) && !edk::imPfad(abs, root);
}

QString workingIndexFile(const QString& order)
{
    QString folder = edk::run().TEMPPFAD.isEmpty() ? QDir::tempPath() : edk::run().TEMPPFAD;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + order + QLatin1Char('_') +
           QUuid::createUuid().toString(QUuid::Id128).left(12).toUpper() + indexExtension();
}

} // namespace tables
