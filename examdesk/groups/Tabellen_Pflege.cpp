/*
 * Keeps the task-table files of candidates in step with their records after a save or a deletion.
 * After a save each part is handled in turn: tables of a changed period are moved first, still
 * under the old key, and then renamed to the new key in the new period. After a deletion the
 * records are gathered by part and period, so that one folder listing serves them all. A file that
 * cannot be copied, renamed or deleted is reported in a box of its own, and the work goes on with
 * the next.
 */
#include "examdesk/groups/Tabellen_Pflege.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Gruppe.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellenschluessel.h"
#include "examdesk/groups/Aufgabentabelle_Datei.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_names.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <map>

namespace edk::groups
{

namespace
{

const QString kTab = QStringLiteral(".TAB");

void loeschFehler(ui::Ui& ui, QWidget* owner, const QString& datei, const QString& name)
{
    ui.information(owner, QStringLiteral("Problem"),
                   QStringLiteral("Die Tabelle") + kCrLf + datei + kCrLf +
                       QStringLiteral("vom Prüfling") + kCrLf + name.trimmed() + kCrLf +
                       QStringLiteral("konnte nicht gelöscht werden !"));
}

// Looks for the tables under the old key in the given period, so tables that have just been moved
// must already be there. With equal keys it returns before any folder is listed.
void umbenennen(edk::RunContext& context, QWidget* owner, const QString& teil,
                const QString& zeitraum, const TabellenStand& alt, const TabellenStand& neu)
{
    ui::Ui& ui = context.ui();
    const QString altKey = TABELLENSCHLUESSEL(alt.name, alt.avnr);
    const QString neuKey = TABELLENSCHLUESSEL(neu.name, neu.avnr);
    if (altKey == neuKey)
        return;
    for (const QFileInfo& fi : TABELLENDESPRUEFLINGS(context, teil, zeitraum, alt.name, alt.avnr)) {
        const QString name = fi.fileName();
        // Relies on the name ending in the old key and ".TAB": with a key of 10 characters the
        // last 14 are cut off and the new key and ".TAB" put in their place. What stands before
        // the key stays as it is.
        const QString neuName =
            name.left(name.size() - altKey.size() - kTab.size()) + neuKey + kTab;
        const QString von = fi.absoluteFilePath();
        const QString nach = fi.absolutePath() + QLatin1Char('/') + neuName;
        // The existence test comes first, so a table already bearing the new name is not replaced;
        // the file then keeps its old name and the same box appears as after a failed rename.
        if (QFileInfo::exists(nach) ||
            !xbase::renameDurably(QFile::encodeName(von).toStdString(),
                                  QFile::encodeName(nach).toStdString(), "tasktable.rename"))
            ui.information(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Die Datei") + kCrLf + von + kCrLf +
                               QStringLiteral("konnte nicht in") + kCrLf + nach + kCrLf +
                               QStringLiteral("umbenannt werden !"));
    }
}

// A move is a copy followed by deleting the source. Both answers that remove files fill one list,
// which the loop at the end works off.
void verschieben(edk::RunContext& context, QWidget* owner, const QString& teil,
                 const QString& altZeitraum, const QString& neuZeitraum, const TabellenStand& alt)
{
    ui::Ui& ui = context.ui();
    if (teil == QLatin1String("1"))
        ui.tone(300, 100);
    const QFileInfoList gefunden =
        TABELLENDESPRUEFLINGS(context, teil, altZeitraum, alt.name, alt.avnr);
    if (gefunden.isEmpty())
        return;
    const ui::Reply r =
        ui.box(owner, ui::Kind::Question, QStringLiteral("Hinweis und Anfrage"),
               QStringLiteral("Es sind ") + QString::number(gefunden.size()) +
                   QStringLiteral(" Teil") + teil + QStringLiteral("-Tabellen des Prüflings : ") +
                   alt.name + QStringLiteral(" vorhanden !") + kCrLf + kCrLf +
                   QStringLiteral("JA = Verschieben der Tabellen") + kCrLf +
                   QStringLiteral("NEIN = Löschen der Tabellen") + kCrLf +
                   QStringLiteral("ABBRUCH = Tabellen ignorieren"),
               ui::Buttons::YesNoCancel, ui::Reply::Yes);
    // Any other reply, such as Cancel, leaves the files untouched in the old period.
    if (r != ui::Reply::Yes && r != ui::Reply::No)
        return;
    QFileInfoList zuLoeschen;
    if (r == ui::Reply::Yes) {
        // An empty folder name makes the condition below fail for each table, so nothing is copied
        // to a path without a folder and the sources stay.
        const QString ziel = tabellenOrdner(context, neuZeitraum.right(4));
        for (const QFileInfo& fi : gefunden) {
            // The table moves under the current form of its name.
            const QString nach =
                ziel + neuZeitraum.right(4) + tables::currentTaskTableName(fi.fileName()).mid(4);
            // The copy is on the disk before its source goes.
            if (!ziel.isEmpty() && !QFileInfo::exists(nach) &&
                dateiKopieren(fi.absoluteFilePath(), nach)) {
                // The copy takes the place of the table: its mode and group go with it.
                wieDasErsetzte(nach, fi.absoluteFilePath());
                // Only a table whose copy succeeded is noted for deletion. If the target name is
                // taken or the copy fails, the source is not on the list and the user is told.
                zuLoeschen << fi;
                continue;
            }
            // The source stays where it is when its copy is not there.
            ui.information(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Die Tabelle") + kCrLf + fi.absoluteFilePath() + kCrLf +
                               QStringLiteral("konnte nicht nach") + kCrLf + nach + kCrLf +
                               QStringLiteral("kopiert werden !"));
        }
    } else if (ui.askYesNo(owner, QStringLiteral("Anfrage"),
                           QStringLiteral("Sollen die ") + QString::number(gefunden.size()) +
                               QStringLiteral(" Teil") + teil +
                               QStringLiteral("-Tabellen des Prüflings : ") + alt.name +
                               QStringLiteral(" wirklich gelöscht werden ?"),
                           ui::Reply::No)) {
        // "Nein" to the first question declines the move; the tables go only after a "Ja" to
        // a question that names their deletion.
        zuLoeschen = gefunden;
    }
    // If deleting fails after a move, the copy in the new period remains beside its source, and
    // the box names the source.
    for (const QFileInfo& fi : zuLoeschen)
        if (!dateiEntfernen(fi.absoluteFilePath(), "tasktable"))
            loeschFehler(ui, owner, fi.absoluteFilePath(), alt.name);
}

} // namespace

QString TABELLENSCHLUESSEL(const QString& name, const QString& avnr)
{
    return tables::taskTableKey(name, avnr);
}

// Gives an empty list for an invalid period or when there is no table folder, so callers can loop
// over the result without checks of their own.
QFileInfoList TABELLENDESPRUEFLINGS(edk::RunContext& context, const QString& teil,
                                    const QString& zeitraum, const QString& name,
                                    const QString& avnr)
{
    QFileInfoList out;
    // The period is checked before its last four characters are used to find the folder.
    if (!gueltigerZeitraum(zeitraum))
        return out;
    const QString ordner = tabellenOrdner(context, zeitraum.right(4));
    if (ordner.isEmpty())
        return out;
    const QString key = TABELLENSCHLUESSEL(name, avnr);
    for (const QFileInfo& fi : tables::HOLETABELLEN(context, teil, zeitraum, ordner))
        if (tables::isTaskTableOf(fi.fileName(), key))
            out << fi;
    return out;
}

void TABELLENNACHSPEICHERN(edk::RunContext& context, QWidget* owner, const TabellenStand& alt,
                           const TabellenStand& neu)
{
    const QString teile[2] = {QStringLiteral("1"), QStringLiteral("2")};
    for (const QString& teil : teile) {
        // Teil 1 goes by jahr and Teil 2 by jahrG, so a change to one period moves the tables of
        // that part alone.
        const QString& altZ = teil == teile[0] ? alt.jahr : alt.jahrG;
        const QString& neuZ = teil == teile[0] ? neu.jahr : neu.jahrG;
        // Blanks at the ends do not count as a change. Both periods must be valid: when one is
        // entered for the first time or cleared, there is no source or no target for a move.
        if (altZ.trimmed() != neuZ.trimmed() && gueltigerZeitraum(altZ) && gueltigerZeitraum(neuZ))
            verschieben(context, owner, teil, altZ, neuZ, alt);
        // Must follow the move, because it searches the new period for the old key. It also runs
        // when the period is unchanged, since name or AVNR may have changed alone.
        umbenennen(context, owner, teil, neuZ, alt, neu);
    }
}

void TABELLENNACHLOESCHEN(edk::RunContext& context, QWidget* owner, const TabellenStand& satz)
{
    // Naming the vector type selects the overload for several records; a bare {satz} could match
    // this one as well.
    TABELLENNACHLOESCHEN(context, owner, std::vector<TabellenStand>{satz});
}

void TABELLENNACHLOESCHEN(edk::RunContext& context, QWidget* owner,
                          const std::vector<TabellenStand>& saetze)
{
    // One listing per part and period; each file is matched by the key behind one of its "_".
    std::map<std::pair<QString, QString>, QHash<QString, int>> gruppen;
    for (int i = 0; i < static_cast<int>(saetze.size()); ++i) {
        const TabellenStand& s = saetze[i];
        const QString key = TABELLENSCHLUESSEL(s.name, s.avnr);
        for (const auto& [teil, zeitraum] :
             {std::pair{QStringLiteral("1"), s.jahr}, std::pair{QStringLiteral("2"), s.jahrG}})
            if (gueltigerZeitraum(zeitraum))
                gruppen[{teil, zeitraum}].insert(key, i);
    }
    // The number of listings depends on the groups, not on the records: 200 records that share
    // both periods need two listings instead of 400.
    for (const auto& [teilZeitraum, keys] : gruppen) {
        const auto& [teil, zeitraum] = teilZeitraum;
        const QString ordner = tabellenOrdner(context, zeitraum.right(4));
        if (ordner.isEmpty())
            continue;
        for (const QFileInfo& fi : tables::HOLETABELLEN(context, teil, zeitraum, ordner)) {
            // A table written with the former separator is matched by its key all the same.
            const QString name = tables::currentTaskTableName(fi.fileName());
            if (!name.endsWith(kTab))
                continue;
            const QString ohne = name.left(name.size() - kTab.size());
            // A key may itself contain "_", so the text behind each "_" is tried from the right:
            // "A_B_C" is looked up as "C" and then as "B_C". The first hit decides.
            for (int pos = ohne.lastIndexOf(QLatin1Char('_')); pos >= 0;
                 pos = ohne.lastIndexOf(QLatin1Char('_'), pos - 1)) {
                const auto it = keys.constFind(ohne.mid(pos + 1));
                if (it == keys.constEnd()) {
                    // At position 0 the next search would start at -1, which lastIndexOf takes as
                    // the last character, and the loop would begin again without end.
                    if (pos == 0)
                        break;
                    continue;
                }
                // The path comes from the listing and not from the converted name, so a file with
                // the former separator is deleted under the name it has on the disk.
                if (!dateiEntfernen(fi.absoluteFilePath(), "tasktable"))
                    loeschFehler(context.ui(), owner, fi.absoluteFilePath(),
                                 saetze[it.value()].name);
                // The file is dealt with, whether or not it could be deleted; trying further keys
                // could report it twice.
                break;
            }
        }
    }
}

} // namespace edk::groups
