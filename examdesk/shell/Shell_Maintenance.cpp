// Housekeeping commands of the main window: erasing left-over protocol and result files in the
// temp path, erasing the candidates' task tables once all candidates are gone, and the ways into
// the restore of a complete backup. Every step that destroys data asks first and checks the
// user's rights itself.
#include "examdesk/shell/Shell_Maintenance.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/update/Funktionen_WinHTTP.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Struktur.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace edk::shell
{

namespace
{
QStringList filesNoCase(const QDir& dir, const QString& prefix, const QString& suffix)
{
    QStringList out;
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (name.startsWith(prefix, Qt::CaseInsensitive) &&
            name.endsWith(suffix, Qt::CaseInsensitive))
            out << name;
    return out;
}
} // namespace

bool isProtocolFileName(const QString& fileName)
{
    // "Prot_" + kind + "_" + yyyymmdd + "_" + hhmmss + ".TXT" (the recalculation writes the
    // time as hh_mm_ss; the CSV import adds "_T1" or "_T2" for the part), and the fixed names of
    // the points import's protocol and of the table query's text result.
    static const QRegularExpression rule(
        QStringLiteral("^Prot_.+_\\d{8}_(\\d{6}|\\d{2}_\\d{2}_\\d{2})(_T[12])?\\.txt$"),
        QRegularExpression::CaseInsensitiveOption);
    return rule.match(fileName).hasMatch() ||
           fileName.compare(QLatin1String("Prot_Ausl_IMP.txt"), Qt::CaseInsensitive) == 0 ||
           fileName.compare(QLatin1String("ProtRechercheListe_Torvex.txt"), Qt::CaseInsensitive) ==
               0;
}

void DELTEMPS(edk::RunContext& context, QWidget* owner, const QString& tempPath)
{
    const QDir dir(tempPath);
    bool found = false;

    // Without a temp path (no writable temporary folder at start) there is nothing to look at;
    // an empty path would otherwise name the process's current folder.
    if (!tempPath.isEmpty() &&
        !filesNoCase(dir, QStringLiteral("Prot"), QStringLiteral(".TXT")).isEmpty()) {
        found = true;
        if (context.ui().askYesNo(
                owner, QStringLiteral("Temporäre Protokoll-TXT-Dateien löschen"),
                QStringLiteral("Möchten Sie alle im Verzeichnis\r\n") + tempPath +
                    QStringLiteral("\r\ntemporär erstellten Protokoll-TXT-Dateien löschen ?"),
                ui::Reply::No)) {
            for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
                if (isProtocolFileName(name))
                    QFile::remove(dir.filePath(name));
        }
    }
    if (!tempPath.isEmpty() &&
        !filesNoCase(dir, QStringLiteral("Ergebnis"), QStringLiteral(".CSV")).isEmpty()) {
        found = true;
        if (context.ui().askYesNo(
                owner, QStringLiteral("Temporäre Ergebnis-CSV-Dateien löschen"),
                QStringLiteral("Möchten Sie alle im Verzeichnis\r\n") + tempPath +
                    QStringLiteral("\r\ntemporär erstellten Ergebnis-CSV-Dateien löschen ?"),
                ui::Reply::No)) {
            for (const QString& name :
                 filesNoCase(dir, QStringLiteral("Ergebnis"), QStringLiteral("_Torvex.CSV")))
                QFile::remove(dir.filePath(name));
            for (const QString& name :
                 filesNoCase(dir, QStringLiteral("Prot"), QStringLiteral("_Torvex.CSV")))
                QFile::remove(dir.filePath(name));
        }
    }
    if (!found)
        context.ui().information(owner, QStringLiteral("Hinweis"),
                                 QStringLiteral("keine temporären Dateien im Ordner\r\n") +
                                     tempPath + QStringLiteral("\r\nvorhanden."));
}

void STANDARDSHELLWINDOW::DELETETEMP(QWidget* owner)
{
    if (!requireRight(context_, owner ? owner : this, context_.RECHTESTRING, 28770))
        return;
    DELTEMPS(context_, owner, tempPath());
}

void STANDARDSHELLWINDOW::TABELLENLOESCH()
{
    if (!requireRight(context_, this, context_.RECHTESTRING, Right::Administrator))
        return;
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral("Alle Prüflinge wurden aus der Datenbank PRUEFUNG gelöscht.\r\n"
                           "Die zugehörigen Tabellen (Erfassung der Einzelaufgaben) sind jetzt "
                           "überflüssig.\r\nMöchten Sie diese Tabellen jetzt ebenfalls löschen ?"),
            ui::Reply::No))
        return;
    // Periods: names whose first six characters are four digits starting "20" and SO or WI.
    const QDir data(dataPath());
    QStringList periods;
    for (const QString& name : data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name))
        if (name.startsWith(QLatin1String("20")) && istZeitraum(name.left(6)) &&
            !periods.contains(name.left(6)))
            periods << name.left(6);

    int count = 0;
    int failed = 0;
    for (const QString& period : periods) {
        const QDir tables(data.filePath(period + QStringLiteral("/Tabellen")));
        for (const QString& area : tables.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir areaDir(tables.filePath(area));
            for (const QString& file : filesNoCase(areaDir, QString(), QStringLiteral(".TAB"))) {
                // The empty masters stay, however their names are spelt.
                if (file.endsWith(QLatin1String("_LEER.TAB"), Qt::CaseInsensitive))
                    continue;
                if (QFile::remove(areaDir.filePath(file)))
                    ++count;
                else
                    ++failed;
            }
        }
    }
    QString text = QStringLiteral("Es wurden %1 Tabellen der Prüflinge gelöscht.").arg(count);
    if (failed > 0)
        text += QStringLiteral("\r\n%1 Tabellen konnten nicht gelöscht werden.").arg(failed);
    context_.ui().information(nullptr, QStringLiteral("Fertig"), text);
}

void STANDARDSHELLWINDOW::setRestoreWindowFactory(std::function<void(QWidget*, bool)> factory)
{
    restoreFactory_ = std::move(factory);
}

void STANDARDSHELLWINDOW::KPLSICHIMPORT(bool exception)
{
    if (!requireRight(context_, this, context_.RECHTESTRING, 28768))
        return;
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral("Dieser Vorgang importiert alle Verzeichnisse und Daten einer "
                           "kompletten Datensicherung aus dem nachfolgend gewählten Ordner in "
                           "den aktuellen Datenpfad.\r\n\r\nMöchten Sie diesen Vorgang jetzt "
                           "ausführen ?"),
            ui::Reply::No))
        return;
    if (restoreFactory_)
        restoreFactory_(this, exception);
}

void STANDARDSHELLWINDOW::KPLSICHIMPORTNOT()
{
    endWithoutQuestions();
    // Only a folder that is there can be shown. A data path that is not there (or cannot be a
    // folder) has been named with its reason by the data-path check already: the question
    // follows without a second box about it.
    const QString folder = dataPath();
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        context_.ui().information(
            this, QStringLiteral("Serverpfad"),
            QStringLiteral("Es gibt ein Problem in der Datenstruktur Ihres Serverpfades.\r\n"
                           "Nachfolgend öffnet sich der Ordner des in den Einstellungen "
                           "eingetragenen Datenpfades.\r\nWenn Sie den Fehler dort nicht manuell "
                           "beheben können, folgen Sie dem weiteren Programmablauf."));
        // The path is handed over as it is: on a case-sensitive file system an upper-cased
        // path would name another folder.
        CALLEXPLORER(this, folder);
    }
    if (!context_.ui().askYesNo(
            this, QStringLiteral("Anfrage"),
            QStringLiteral("Konnten Sie den Fehler beheben?\r\n mit (JA) Vorgang beenden und "
                           "Programm manuell neu starten.\r\n(NEIN) Ich möchte eine "
                           "(!hoffentlich vorhandene!) Datensicherung einspielen? "),
            ui::Reply::Yes))
        KPLSICHIMPORT(true);
    close();
}

void INDEXNEU(STANDARDSHELLWINDOW& shell)
{
    if (!requireRight(shell.context(), &shell, shell.context().RECHTESTRING, 28763))
        return;
    tables::REINDEX(shell.context(), &shell);
}

void DBFNEU(STANDARDSHELLWINDOW& shell)
{
    if (!requireRight(shell.context(), &shell, shell.context().RECHTESTRING, 28764))
        return;
    if (!shell.context().ui().askYesNo(
            &shell, QStringLiteral("Warnung"),
            QStringLiteral("Dieser Vorgang löscht alle Daten in der jeweils einzeln "
                           "aufgerufenen Datenbank !!\r\n\r\n"
                           "Wünschen Sie wirklich die Neuerstellung der Datenbanken ?"),
            ui::Reply::No))
        return;
    const QString data = tables::dataPath(shell.context());
    bool created = false;
    bool candidatesGone = false;
    for (const QString& name : {QStringLiteral("PRUEFUNG"), QStringLiteral("PRUEFER")}) {
        if (!shell.context().ui().askYesNo(&shell, QStringLiteral("Anfrage"),
                                           QStringLiteral("Möchten Sie die Datei ") + name +
                                               QStringLiteral(" neu erzeugen ?"),
                                           ui::Reply::No))
            continue;
        if (!tables::DAT_CREATE(shell.context(), &shell, QDir(data).filePath(name)))
            continue;
        created = true;
        if (name == QLatin1String("PRUEFUNG"))
            candidatesGone = true;
    }
    if (created)
        tables::REINDEX(shell.context(), &shell, false);
    if (candidatesGone)
        shell.TABELLENLOESCH();
}

void MANUELLUPDATE(STANDARDSHELLWINDOW& shell)
{
    if (!requireRight(shell.context(), &shell, shell.context().RECHTESTRING, 28802))
        return;
    INTERNETUPDATE(shell.context(), &shell, true);
    // The check sets the run's end flag when it has started an installer.
    if (shell.endsWithoutQuestions())
        shell.close();
}

} // namespace edk::shell
