#include "common/tables/Datenpfad.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Pruefung.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

namespace tables
{

namespace
{
using edk::kCrLf;

// A folder whose candidate table holds records (or cannot be read) is a user's data.
bool nutzerdaten(edk::RunContext& context, const QString& ordner)
{
    const QString tabelle = edk::fileNoCase(ordner, QStringLiteral("PRUEFUNG.DBF"));
    if (tabelle.isEmpty())
        return false;
    const auto db = context.engine().open(tabelle, Share::Shared, true);
    return !db || !db->isOpen() || db->recordCount() > 0;
}
} // namespace

QString startdatenPfad(edk::RunContext& context)
{
    const QString nutzer = edk::BACKSLASH2PFAD(context.settings().UserPath);
    QStringList kandidaten;
    if (!context.settings().InstallPath.trimmed().isEmpty())
        kandidaten << edk::BACKSLASH2PFAD(context.settings().InstallPath.trimmed());
    if (!context.PROGRAMMPFAD.isEmpty())
        kandidaten << edk::BACKSLASH2PFAD(context.PROGRAMMPFAD) + QStringLiteral("DATEN/");
    const QString eigener = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString& ort :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (ort != eigener)
            kandidaten << edk::BACKSLASH2PFAD(ort) + QStringLiteral("examdesk/DATEN/");
    for (const QString& k : kandidaten)
        if (k.compare(nutzer, Qt::CaseInsensitive) != 0 && QFileInfo(k).isDir() &&
            !nutzerdaten(context, k))
            return k;
    return {};
}

bool PRUEFDATENPFADNAME(edk::RunContext& context, QWidget* owner, const QString& path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The part from the last separator before the final character on, so that a final
    // separator is ignored.
    const int from = p.size() >= 2 ? p.lastIndexOf(QLatin1Char('/'), p.size() - 2) : -1;
    const QString part = (from >= 0 ? p.mid(from) : QLatin1Char('/') + p).toUpper();
    if (part.contains(QLatin1String("/DATEN")))
        return true;
    QString shown = part;
    shown.replace(QLatin1Char('/'), QLatin1Char('\\'));
    context.ui().information(
        owner, QStringLiteral("Fehler"),
        QStringLiteral("Der Name des Daten-Verzeichnisses ") + shown +
            QStringLiteral(" ist so nicht zulässig!") + kCrLf +
            QStringLiteral("Der Name muss \\DATEN sein, oder als \\DATEN mit zusätzlichen Infos "
                           "(z.B. _Torvex_IT oder ein Datum im ANSI Format _20130805) enden.") +
            kCrLf + QStringLiteral("Bitte neu auswählen oder neuen Ordner \\DATEN anlegen."));
    return false;
}

bool PRUEFDATENPFAD(edk::RunContext& context, QWidget* owner, const QString& pathIn,
                    const QString& file)
{
    QString path = pathIn;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString caption = QStringLiteral("Benutzer-Datenpfad");

    // A restore cut off between its renames leaves the data folder under a hidden name; a
    // table swap cut off, the table beside its copy.
    if (!path.isEmpty())
        restoreCutOffSwap(context, owner, path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path,
                          xbase::SwapSubject::Folder);
    if (!file.isEmpty() && QFileInfo::exists(path))
        restoreCutOffSwap(context, owner, withSlash(path) + file);

    // The entries of the folder; a path without its final separator names only the folder's
    // own entry.
    QStringList entries;
    if (path.endsWith(QLatin1Char('/'))) {
        entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                       QDir::System);
    } else if (QFileInfo::exists(path)) {
        entries << QFileInfo(path).fileName();
    }

    PRUEFDATENPFADNAME(context, owner, path.toUpper());

    const QString period = currentPeriod();
    bool hasPeriod = false;
    for (const QString& e : entries)
        hasPeriod = hasPeriod || e.contains(period);
    if (entries.isEmpty() || !hasPeriod) {
        QString text =
            QStringLiteral("Der in der Registry gespeicherte Datenpfad ") + kCrLf + pathIn + kCrLf;
        text += entries.isEmpty()
                    ? QStringLiteral("ist nicht vorhanden")
                    : QStringLiteral("enthält keine gültige Verzeichnisstruktur (Jahres-Ordner ") +
                          period + QStringLiteral(" fehlt)");
        text += QStringLiteral("!") + kCrLf + kCrLf + QStringLiteral("Abbruch des Programms");
        context.ui().information(owner, caption, text);
        return false;
    }

    const QString testFile = withSlash(path) + QStringLiteral("TEST.DAT");
    QFile f(testFile);
    if (!f.open(QIODevice::WriteOnly)) {
        const int err = errno;
        context.ui().information(owner, caption,
                                 QStringLiteral("Im Datenpfad ") + kCrLf + pathIn + kCrLf +
                                     QStringLiteral("kann keine TestDatei erzeugt werden.") +
                                     kCrLf + QStringLiteral("DOS-Fehler ") + f.errorString() +
                                     (err ? QStringLiteral(" (") +
                                                QString::fromLocal8Bit(std::strerror(err)) +
                                                QStringLiteral(")")
                                          : QString()) +
                                     kCrLf + kCrLf + QStringLiteral("Abbruch des Programms"));
        return false;
    }
    f.close();
    f.remove();

    if (!file.isEmpty() && !QFileInfo::exists(withSlash(path) + file)) {
        context.ui().information(owner, QStringLiteral("Benutzer-Laufwerk"),
                                 QStringLiteral("Die Datei ") + file +
                                     QStringLiteral(" konnte nicht im Verzeichnis") + kCrLf +
                                     pathIn + kCrLf + QStringLiteral("gefunden werden!") + kCrLf +
                                     kCrLf + QStringLiteral("Abbruch des Programms"));
        return false;
    }

    // There are no drive letters here: the drive test of the original has nothing to test.
    if (!programPath(context).isEmpty())
        QDir::setCurrent(programPath(context));
    return true;
}

} // namespace tables
