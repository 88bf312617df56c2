#include "common/tables/Tabellen_Kontext.h"

#include <QDir>
#include <QRegularExpression>

namespace tables {

Context& context()
{
    static Context ctx;
    return ctx;
}

QString withSlash(const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!p.isEmpty() && !p.endsWith(QLatin1Char('/')))
        p += QLatin1Char('/');
    return p;
}

QString dataPath() { return withSlash(context().dataPath); }

QString indexExtension() { return context().driver == Driver::DBFCDX ? QStringLiteral(".CDX") : QStringLiteral(".NTX"); }

QString memoExtension() { return context().driver == Driver::DBFCDX ? QStringLiteral(".FPT") : QStringLiteral(".DBT"); }

bool isPeriodId(const QString& period)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{4}(SO|WI)$"));
    return re.match(period).hasMatch();
}

QString periodOf(const QDate& date)
{
    const int m = date.month();
    if (m >= 3 && m <= 9)
        return QStringLiteral("%1SO").arg(date.year(), 4, 10, QLatin1Char('0'));
    if (m >= 10)
        return QStringLiteral("%1WI").arg(date.year(), 4, 10, QLatin1Char('0'));
    return QStringLiteral("%1WI").arg(date.year() - 1, 4, 10, QLatin1Char('0'));
}

QString currentPeriod()
{
    if (context().currentPeriod)
        return context().currentPeriod().left(6);
    return periodOf(QDate::currentDate());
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
    const QString root = QDir::cleanPath(QDir(dataPath()).absolutePath());
    if (root.isEmpty())
        return false;
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString abs = QDir::cleanPath(QDir(root).absoluteFilePath(p));
    return abs.startsWith(root + QLatin1Char('/'));
}

} // namespace tables
