#include "examdesk/startup/Startchecks.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Berufe.h"
#include "platform/ui/ui.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace edk::startup
{

bool updateCheckDue(const QDate& lastCheck, const QString& intervalDays, const QDate& today)
{
    if (!lastCheck.isValid())
        return true;
    const auto days = static_cast<qint64>(leadingNumber(intervalDays.trimmed()));
    return lastCheck.addDays(days) <= today;
}

QString fileNoCase(const QString& folder, const QString& name)
{
    if (folder.isEmpty())
        return {};
    const QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

QString fileStamp(const QString& file)
{
    return QFileInfo(file).lastModified().toString(QStringLiteral("yyyyMMdd HH:mm:ss"));
}

bool PRUEFUSERDATE(QWidget* oOwner, const QString& dataPath, const QString& userDate)
{
    if (userDate.isEmpty())
        return false;
    const QString table = fileNoCase(dataPath, QStringLiteral("Pruefung.DBF"));
    if (table.isEmpty())
        return false;
    const QDateTime changed = QFileInfo(table).lastModified();
    if (userDate == fileStamp(table))
        return false;

    // The stored stamp shown as dd.mm.yyyy and its time part (the last eight characters).
    const QDate stored = QDate::fromString(userDate.left(8), QStringLiteral("yyyyMMdd"));
    const QString storedDate = stored.isValid() ? stored.toString(QStringLiteral("dd.MM.yyyy"))
                                                : QStringLiteral("  .  .    ");
    ui::current().tone(1000, 2 * 1000 / 18);
    ui::warning(oOwner, QStringLiteral("Warnung und Hinweis"),
                QStringLiteral("Die im aktuell gewählten Pfad") + kCrLf + dataPath + kCrLf +
                    QStringLiteral("vorhandene Prüflingsdatenbank wurde zuletzt am ") +
                    changed.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ') +
                    changed.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" bearbeitet.") +
                    kCrLf +
                    QStringLiteral("Gespeichert wurde auf diesem Rechner aber ein letztes "
                                   "Änderungsdatum vom ") +
                    storedDate + QLatin1Char(' ') + userDate.right(8) + kCrLf + kCrLf +
                    QStringLiteral("Prüfen Sie, ob eine passendere Datenbank vorliegt."));
    return true;
}

QString INDEXFORMAT(const QString& dataPath)
{
    const bool ntx = !fileNoCase(dataPath, QStringLiteral("PRUEFUNG.DBT")).isEmpty();
    const QString driver = ntx ? QStringLiteral("DBFNTX") : QStringLiteral("DBFCDX");
    const QString other = ntx ? QStringLiteral(".CDX") : QStringLiteral(".NTX");
    if (!dataPath.isEmpty()) {
        const QDir dir(dataPath);
        for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (entry.endsWith(other, Qt::CaseInsensitive))
                QFile::remove(dir.filePath(entry));
    }
    return driver;
}

bool PRUEFBERUF(QWidget* oOwner, const QString& beruf)
{
    // The codes are the records of the trade-area table (the built-in eight before it is read).
    const double code = leadingNumber(beruf.trimmed());
    const int hoechster = tables::BERUFSLISTE.isEmpty() ? 8 : int(tables::BERUFSLISTE.size());
    if (code >= 1 && code <= hoechster)
        return true;
    ui::information(oOwner, QStringLiteral("Fehler"),
                    QStringLiteral("Der Eintrag für den Fachbereich in der Registry ist "
                                   "fehlerhaft !") +
                        kCrLf +
                        QStringLiteral("Wählen Sie im Menü: OPTIONEN-System/Pfade, wählen Sie "
                                       "einen Fachbereich, Speichern Sie."));
    return false;
}

QString reindexMarker(const QString& programFolder)
{
    return fileNoCase(withSlash(programFolder), QStringLiteral("Reindex.dat"));
}

QString withSlash(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

QString samePathForm(const QString& path)
{
    return withSlash(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

} // namespace edk::startup
