/*
 * Picks the template and the start document of a print run. VORLAGEN copies the table's rows,
 * builds a three-character key from trade code, part and kind, takes the first row with that key
 * and tests its file through formularDatei. That method alone compares names with the folder's
 * content. VORLAGEN hands back a bare file name, startDokument a whole path.
 */
#include "certdesk/Vorlagen_Suche.h"
#include "common/foundation/RunContext.h"

#include "certdesk/Vorlagen_Tabelle.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "platform/ui/ui.h"

#include <QDir>
#include <QFileInfo>

namespace edk::certdesk
{

QString formularDatei(const QString& datenpfad, const QString& name)
{
    const QString folder = datenpfad + QStringLiteral("Formular");
    const QString clean = name.trimmed();
    if (clean.isEmpty())
        return {};
    // An empty path means that the name would lead out of the folder, so the search ends before
    // any file test.
    const QString exact = edk::pfadInnerhalb(folder, clean);
    if (exact.isEmpty())
        return {};
    if (QFileInfo(exact).isFile())
        return exact;
    // entryList yields bare names of this one folder, so a name with a separator could not match
    // below; it gets the exact test alone.
    if (clean.contains(QLatin1Char('/')) || clean.contains(QLatin1Char('\\')))
        return {};
    QString found;
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (entry.compare(clean, Qt::CaseInsensitive) == 0) {
            if (!found.isEmpty())
                return {}; // two files differing only in case: none is meant more than the other
            found = entry;
        }
    return found.isEmpty() ? QString() : edk::pfadInnerhalb(folder, found);
}

QString VORLAGEN(edk::RunContext& context, QWidget* owner, const VorlagenAnfrage& a, bool zeugnis)
{
    VorlagenZugriff db(context);
    if (!db)
        return {};
    if (db->recordCount() == 0) {
        db->closeUnchanged();
        context.ui().information(
            owner, QStringLiteral("Hinweis"),
            QStringLiteral("Noch kein Datensatz in Tabelle VORLAGEN vorhanden !"));
        return {};
    }
    // The rows are copies, so the table can be closed before the file tests and message boxes.
    const std::vector<VorlagenZeile> rows = leseVorlagen(*db);
    db->closeUnchanged();

    // Not having passed counts in part 2 only; a part 1 certificate gets '2' whatever bestanden
    // says.
    const QChar art = !zeugnis                    ? QLatin1Char('1')
                      : (a.teil2 && !a.bestanden) ? QLatin1Char('3')
                                                  : QLatin1Char('2');
    // Trade "3", part 2, certificate not passed gives "3" + "2" + "3" = "323", which matches a row
    // with FACHB "3" and ART "23".
    const QString key = a.beruf.left(1) + (a.teil2 ? QLatin1Char('2') : QLatin1Char('1')) + art;
    const VorlagenZeile* hit = nullptr;
    for (const VorlagenZeile& z : rows)
        if (z.schluessel() == key) {
            hit = &z;
            break;
        }
    if (!hit) {
        // toInt gives 0 for text that is no number, so the range test then leaves the area blank
        // instead of reading outside the list.
        const int code = a.beruf.toInt();
        const QString area = code >= 1 && code <= a.berufe.size() ? a.berufe[code - 1] : QString();
        const QString kind = art == QLatin1Char('1') ? QStringLiteral("Niederschrift")
                             : art == QLatin1Char('2')
                                 ? QStringLiteral("Zeugnis")
                                 : QStringLiteral(" Zeugnis (nicht bestanden)");
        context.ui().information(
            owner, QStringLiteral("Hinweis"),
            QStringLiteral("Für den Fachbereich ") + area +
                QStringLiteral(" ist für die Druckart\r\n") +
                (a.teil2 ? QStringLiteral("Teil 2") : QStringLiteral("Teil 1")) + QLatin1Char(' ') +
                kind + QStringLiteral("\r\nkeine Vorlagen-Datei vorhanden !"));
        return {};
    }
    const QString name = hit->datei.trimmed();
    const QString base = edk::DELEXPRESSION(name);
    if (!formularDatei(a.datenpfad, name).isEmpty())
        return name;
    // A stored "Brief.dot" with only "Brief.dotx" present returns "Brief.dotX". The letter case
    // can differ from the file's, so the name needs formularDatei again to become a path.
    if (name.toUpper().endsWith(QLatin1String("DOT")) &&
        !formularDatei(a.datenpfad, base + QStringLiteral(".DOTX")).isEmpty())
        return name + QLatin1Char('X');
    if (name.toUpper().endsWith(QLatin1String("DOTX")) &&
        !formularDatei(a.datenpfad, base + QStringLiteral(".DOT")).isEmpty())
        return name.left(name.size() - 1);
    context.ui().error(owner, QStringLiteral("Fehler"),
                       QStringLiteral("Kann die Dokumentenvorlage \r\n") + name +
                           QStringLiteral("\r\nnicht finden. Abbruch!"));
    return {};
}

QString startDokument(const QString& datenpfad, bool druckVorlage, bool docx)
{
    if (!druckVorlage)
        return {};
    const QString name = QStringLiteral("Start.dot") + (docx ? QStringLiteral("m") : QString());
    const QString found = formularDatei(datenpfad, name);
    // Without a match the expected path is returned all the same, so an empty result means only
    // that no start document was asked for.
    return found.isEmpty() ? datenpfad + QStringLiteral("Formular/") + name : found;
}

} // namespace edk::certdesk
