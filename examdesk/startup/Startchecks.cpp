/*
 * Answers small start-up questions and leaves the consequences to the caller: whether the update
 * check is due, whether the trade-area setting is usable, where a rebuild marker lies and how a
 * path is written for comparison. The functions share no state and do not call each other.
 */
#include "examdesk/startup/Startchecks.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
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
    // With a last check on 1 March and an interval of 7, this is true from 8 March on; an interval
    // of 0 makes it true the same day.
    return lastCheck.addDays(days) <= today;
}

bool PRUEFBERUF(RunContext& context, QWidget* oOwner, const QString& beruf)
{
    // The codes are the records of the trade-area table (the built-in eight before it is read).
    const double code = leadingNumber(beruf.trimmed());
    // The list's size is the upper bound, so twelve loaded records let codes 1 to 12 pass.
    const int hoechster =
        context.runTables().BERUFSLISTE.isEmpty() ? 8 : int(context.runTables().BERUFSLISTE.size());
    if (code >= 1 && code <= hoechster)
        return true;
    context.ui().information(
        oOwner, QStringLiteral("Fehler"),
        QStringLiteral("Der Eintrag für den Fachbereich in den Einstellungen ist "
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

QString samePathForm(const QString& path)
{
    // A relative path is resolved against the working directory; symbolic links are not followed.
    return withSlash(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

} // namespace edk::startup
