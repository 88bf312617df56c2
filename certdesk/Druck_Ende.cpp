/*
 * Removes leftover temporary files and starts examdesk again, each only after the user has agreed.
 * The clean-up first turns the two paths into a list of steps, then lists each step's folder,
 * narrows the names by the step's two flags, and asks only about what remains. The restart gives
 * up the single-instance registration before it calls the starter it was handed. No state is kept
 * here between calls.
 */
#include "certdesk/Druck_Ende.h"
#include "common/foundation/RunContext.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/dialogs/Systempruefung.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

namespace edk::certdesk
{

std::vector<Aufraeumschritt> aufraeumschritte(const QString& tempPfad, const QString& datenPfad)
{
    std::vector<Aufraeumschritt> schritte;
    // An empty path must not become a step: QDir takes an empty path for the current working
    // directory, and files there would be offered.
    if (!tempPfad.isEmpty())
        schritte.push_back({tempPfad,
                            {QStringLiteral("Prot_AusgabeMatrix_*.csv")},
                            QStringLiteral("csv"),
                            false,
                            true});
    if (!datenPfad.isEmpty()) {
        const QString temp = QDir(datenPfad).filePath(QStringLiteral("Temp")) + QLatin1Char('/');
        // The last value is false for CSV and true for DOC and DOCX, so finished documents are
        // filtered out of the two document steps. nurEigene keeps its default false: files of
        // earlier runs are offered here too.
        for (const QString& endung :
             {QStringLiteral("CSV"), QStringLiteral("DOC"), QStringLiteral("DOCX")})
            schritte.push_back(
                {temp, {QStringLiteral("*.") + endung}, endung, endung != QLatin1String("CSV")});
    }
    return schritte;
}

bool fertigesDokument(const QString& name)
{
    // The run saves a finished document as <template>_<yyyyMMdd>_<HHmmss>[_<n>].<ext>.
    static const QRegularExpression fertig(QStringLiteral("_\\d{8}_\\d{6}(_\\d+)?\\.[^.]+$"));
    // The pattern is tied to the end of the name only. "Zeugnis_12345678_123456_2.DOCX" matches,
    // "Zeugnis.DOCX" does not.
    return fertig.match(name).hasMatch();
}

QStringList passendeDateien(const QString& ordner, const QStringList& muster)
{
    QList<QRegularExpression> ausdruecke;
    // The converted wildcard is anchored at both ends, so a pattern has to fit the whole name.
    for (const QString& m : muster)
        ausdruecke << QRegularExpression(QRegularExpression::wildcardToRegularExpression(m),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList treffer;
    // Subfolders are not listed. A missing folder gives an empty list, and the clean-up then asks
    // nothing.
    const QStringList namen = QDir(ordner).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : namen)
        for (const QRegularExpression& re : ausdruecke)
            if (re.match(name).hasMatch()) {
                treffer << name;
                // A name that fits several patterns is listed once.
                break;
            }
    return treffer;
}

void TEMPDATEIENLOESCHEN(edk::RunContext& context, QWidget* owner, const QString& tempPfad,
                         const QString& datenPfad, const QStringList& eigeneDateien)
{
    QSet<QString> eigene;
    // Both sides of the later lookup are made absolute and cleaned, since the set compares plain
    // text.
    for (const QString& f : eigeneDateien)
        eigene.insert(QDir::cleanPath(QFileInfo(f).absoluteFilePath()));
    for (const Aufraeumschritt& s : aufraeumschritte(tempPfad, datenPfad)) {
        QStringList dateien = passendeDateien(s.ordner, s.muster);
        if (s.nurArbeitskopien)
            dateien.removeIf(fertigesDokument);
        if (s.nurEigene)
            dateien.removeIf([&](const QString& name) {
                return !eigene.contains(
                    QDir::cleanPath(QFileInfo(QDir(s.ordner).filePath(name)).absoluteFilePath()));
            });
        // Tested after both filters, so the number in the question counts just the files that
        // would be removed.
        if (dateien.isEmpty())
            continue;
        if (!context.ui().askYesNo(
                owner, QStringLiteral("Temporäre ") + s.endung + QStringLiteral("-Dateien löschen"),
                QStringLiteral("Möchten Sie die ") + QString::number(dateien.size()) +
                    QStringLiteral(" der im Verzeichnis") + kCrLf + s.ordner + kCrLf +
                    QStringLiteral("temporär erstellten und verbliebenen ") + s.endung +
                    QStringLiteral("-Dateien löschen?"),
                // Return keeps the files: only a deliberate "Ja" deletes.
                ui::Reply::No))
            continue;
        for (const QString& datei : dateien)
            QFile::remove(QDir(s.ordner).filePath(datei));
    }
}

bool programmStarten(const QString& programm, const QStringList& argumente, const QString& ordner)
{
    // Detached, the started program lives on when this one ends.
    return QProcess::startDetached(programm, argumente, ordner);
}

bool ERFASSUNGSPROGRAMMSTARTEN(edk::RunContext& context, QWidget* owner,
                               const QString& programmordner, const Programmstarter& starter)
{
    if (!context.ui().askYesNo(
            owner, QStringLiteral("Torvex-Programm starten"),
            QStringLiteral("Möchten Sie das Torvex-Erfassungsprogramm jetzt wieder "
                           "starten?"),
            ui::Reply::Yes))
        return false;
    // examdesk refuses to start beside a registered certdesk.
    HAUPTFENSTERABMELDEN();
    const QString programm = QDir(programmordner).filePath(QStringLiteral("examdesk"));
    // An empty starter counts as a failed start. The registration is already released by now and
    // is not taken again on failure.
    if (starter && starter(programm, {}, programmordner))
        return true;
    context.ui().information(
        owner, QStringLiteral("Torvex-Erfassungsprogramm"),
        QStringLiteral("Das Torvex-Erfassungsprogramm konnte nicht gestartet werden!"));
    return false;
}

} // namespace edk::certdesk
