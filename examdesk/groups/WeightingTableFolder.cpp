/*
 * Locates, creates and rebuilds the weighting table of one period. A caller builds the path first,
 * lets ensure ask and create where the table is missing, and can then compare the layout and have
 * an outdated table rebuilt. Creation is judged by looking for the file afterwards, not by the
 * answer of the creating call. The layout check and the rebuild use the same structure definition,
 * so a rebuilt table passes the next check. The only state is the context with its data path, run
 * and owner window.
 */
#include "examdesk/groups/WeightingTableFolder.h"

#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Reorg.h"
#include "common/tables/Tabellen_Struktur.h"
#include "common/tables/Tabellen_Wichtung.h"
#include "common/tables/Zeitraumordner.h"

#include <QFileInfo>

namespace edk::groups
{

// The folder takes the whole period, the file name only its last four characters: "2024SO" gives
// "<data path>2024SO/24SO_WICHTUNG.DBF". No separator is put after the data path, so it must bring
// its own slash.
QString WeightingTableFolder::fileIn(const QString& dataPath, const QString& period)
{
    return dataPath + period + QLatin1Char('/') + period.right(4) + QStringLiteral("_WICHTUNG.DBF");
}

WeightingTableFolder::Ensured WeightingTableFolder::ensure(const QString& fileName,
                                                           const QString& period) const
{
    // An existing file settles the matter before any question, and the period is not examined in
    // that case.
    if (QFileInfo::exists(fileName))
        return Ensured::Present;
    if (!ctx_.ask(QStringLiteral("Hinweis"),
                  QStringLiteral("Die Gruppen-Datei für die Bewertung bzw. der Ordner fehlt.") +
                      kCrLf + fileName + kCrLf + kCrLf +
                      QStringLiteral("Soll diese Datei/Ordner jetzt automatisch angelegt werden ?"),
                  ui::Reply::Yes))
        return Ensured::Missing;
    // The period is about to become a folder name, so an invalid one ends here before anything is
    // made on disk.
    if (!istZeitraum(period))
        return Ensured::Missing;
    const QString folder = ctx_.dataPath + period;
    // The path is generated only where no such folder exists; a folder that merely lacks its table
    // goes straight on to the creation.
    if (!QFileInfo(folder).isDir() && !tables::PFADGEN1(ctx_.run, ctx_.owner, folder)) {
        ctx_.tell(QStringLiteral("Abbruch"),
                  QStringLiteral("Der neue Pfad konnte nicht generiert werden !"));
        return Ensured::Missing;
    }
    // A table that cannot be made is told by the creation itself and found missing below.
    (void)tables::DAT_CREATE(ctx_.run, ctx_.owner,
                             folder + QLatin1Char('/') + period.right(4) +
                                 QStringLiteral("_WICHTUNG"));
    // The table was made from the context's data path and the period, not from fileName. Both must
    // therefore name the same file, as fileIn builds it, or a table just made would be reported as
    // missing.
    if (!QFileInfo::exists(fileName))
        return Ensured::Missing;
    ctx_.tell(QStringLiteral("Info"), QStringLiteral("Die Datei") + kCrLf + fileName + kCrLf +
                                          QStringLiteral("wurde erzeugt.") + kCrLf +
                                          QStringLiteral("Editieren Sie jetzt die Anforderungen."));
    // Kept apart from Present so that the caller can treat the table as new; KONFIG_WND sets
    // lNeuRec_ on it.
    return Ensured::Created;
}

bool WeightingTableFolder::hasCurrentLayout(edk::RunContext& context, const QString& fileName)
{
    tables::Structure actual;
    if (!tables::readStructure(context, fileName, actual, false))
        return true;
    const tables::Structure def = tables::DBSTRUC_WICHTUNG();
    // Unequal field counts end the comparison here, which also keeps actual[i] within its bounds
    // in the loop.
    if (actual.size() != def.size())
        return false;
    // Fields are compared by position, so the same fields in another order count as an outdated
    // layout. Only the name read from the file is trimmed and put in upper case; the names in the
    // definition must already be in that form.
    for (size_t i = 0; i < def.size(); ++i) {
        if (actual[i].name.trimmed().toUpper() != def[i].name || actual[i].type != def[i].type ||
            actual[i].length != def[i].length || actual[i].decimals != def[i].decimals)
            return false;
    }
    return true;
}

void WeightingTableFolder::rebuild(const QString& fileName) const
{
    // The shared reorganisation: the old table stays held from the count to the swap and keeps
    // its name until the new one holds all its visible records.
    const QString head = QStringLiteral("Es wurde eine Datei-Reorganisation durchgeführt.") +
                         kCrLf + fileName + kCrLf;
    tables::ReorgPlan plan;
    plan.structure = tables::DBSTRUC_WICHTUNG();
    plan.ansi = false;
    plan.keepBackup = false;
    // Readers of a table without the Fachgespräch field take its weight as 20; the new, empty
    // field would make it 0. The records keep the weight they had.
    plan.fill = [](tables::Db& original, tables::Db& fresh) {
        // Where the old table has FG2, its records bring their own values and nothing is filled
        // in.
        if (original.hasField(QStringLiteral("FG2")))
            return true;
        // Record numbers start at 1, so the loop includes the count itself. The first record that
        // cannot be reached or written ends the filling with false.
        for (uint32_t r = 1; r <= fresh.recordCount(); ++r)
            if (!fresh.goTo(r) || !fresh.putStr(QStringLiteral("FG2"), QStringLiteral("20")))
                return false;
        return true;
    };
    const tables::ReorgOutcome r = tables::reorganiseFile(ctx_.run, ctx_.owner, fileName, plan);
    // The failed step chooses the message, and the caller gets no result. There is no default
    // branch: a step added to ReorgStep needs a case here, or the rebuild ends without a word.
    switch (r.failed) {
    case tables::ReorgStep::None:
        // A backup that could not be removed does not make the rebuild a failure; it only adds a
        // line to the success message.
        ctx_.tell(QStringLiteral("Hinweis"),
                  head + QStringLiteral(" und korrekt beendet.") + kCrLf +
                      (r.backupRemoved
                           ? QString()
                           : QStringLiteral("Temp-DBF-Datei konnte nicht gelöscht werden !")));
        return;
    case tables::ReorgStep::Open:
    case tables::ReorgStep::Sort:
    case tables::ReorgStep::MoveAside:
    case tables::ReorgStep::MoveMemoAside:
        ctx_.fail(QString(),
                  QStringLiteral("Die Datei") + kCrLf + fileName + kCrLf +
                      QStringLiteral("konnte zur Reorganisation nicht umbenannt werden !") + kCrLf +
                      (r.rights.isEmpty() ? QString() : r.rights + kCrLf) +
                      QStringLiteral("Der Vorgang wird abgebrochen."));
        return;
    case tables::ReorgStep::Values:
        ctx_.fail(QString(), QStringLiteral("Die Datei") + kCrLf + fileName + kCrLf +
                                 QStringLiteral("konnte nicht reorganisiert werden: diese Werte "
                                                "passen nicht unverändert in die neue Struktur:") +
                                 kCrLf + tables::listedChanges(r.changes) + kCrLf +
                                 QStringLiteral("Der Vorgang wird abgebrochen."));
        return;
    case tables::ReorgStep::Create:
        ctx_.fail(QString(), QStringLiteral("Die Datei") + kCrLf + fileName + kCrLf +
                                 QStringLiteral("konnte nicht neu erzeugt werden !"));
        return;
    case tables::ReorgStep::Copy:
    case tables::ReorgStep::Count:
    case tables::ReorgStep::TakeName:
    case tables::ReorgStep::TakeMemoName:
        ctx_.tell(QStringLiteral("Hinweis"), head + QStringLiteral(", leider fehlerhaft.") + kCrLf +
                                                 QStringLiteral("Temp-Datei konnte nicht "
                                                                "übernommen werden"));
        return;
    }
}

} // namespace edk::groups
