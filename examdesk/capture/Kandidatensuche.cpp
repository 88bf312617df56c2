/*
 * Turns a typed exam number or name beginning into the record number of one candidate.
 * suchOrdnungen attaches the orders, sucheKandidat positions the table on the first match, walks
 * on while the key still fits and collects the usable records; if several remain, the Auswahl
 * function decides. The orders must belong to the same table and the same Suchfelder as the
 * search. The walk moves the table's position, so the caller has to go to the returned record
 * itself. aufgabentabellenZahl stands apart from this and counts files in a period's folder.
 */
#include "examdesk/capture/Kandidatensuche.h"

#include "common/foundation/Funktionen_Datei_Pfad.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/Namensfolge.h"
#include "common/grading/Gruppe.h"
#include "common/grading/Namensschluessel.h"
#include "common/grading/Zahl.h"
#include "common/tables/Berufe.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "common/tables/Tabellenschluessel.h"
#include "platform/ui/ui.h"

#include <algorithm>

namespace edk
{

// The returned function keeps a reference to `context` and the pointer `owner`, so both must
// outlive it.
Auswahl auswahlFenster(RunContext& context, QWidget* owner)
{
    return [&context, owner](const QList<AuswahlSpalte>& spalten, const QList<QStringList>& rows,
                             const QString& hint) {
        AUSWAHL_WND liste(context, owner);
        liste.SETUP(spalten, rows, hint);
        // Blocks until the list is closed; only then does SUCHRECNO hold the user's choice.
        context.ui().exec(liste);
        return liste.SUCHRECNO();
    };
}

int aufgabentabellenZahl(RunContext& context, const QString& teil, const QString& jahr,
                         const QString& key)
{
    // `jahr` becomes part of the folder path below, so it is checked before the path is built.
    if (!gueltigerZeitraum(jahr))
        return 0;
    const QString folder = tables::dataPath(context) + jahr + QStringLiteral("/Tabellen/") +
                           context.settings().Beruf + QLatin1Char('_') +
                           tables::TAB_BERUF(context) + QLatin1Char('/');
    int count = 0;
    // HOLETABELLEN narrows by part and period, this test by candidate; letter case in the file
    // name does not matter.
    for (const QFileInfo& f : tables::HOLETABELLEN(context, teil, jahr, folder))
        if (tables::isTaskTableOf(f.fileName(), key, Qt::CaseInsensitive))
            ++count;
    return count;
}

tables::Ordnungen suchOrdnungen(const RunContext& context, tables::Db& db, const Suchfelder& f)
{
    // Both orders are attached at once, so one Ordnungen object serves number and name searches
    // alike.
    return tables::ordnungenAnhaengen(
        context, db, {QString::fromLatin1(f.nummernIndex), QStringLiteral("INNAME")});
}

int sucheKandidat(RunContext& context, QWidget* owner, tables::Db& db,
                  const tables::Ordnungen& orders, const Suchfelder& f, const QString& period,
                  const QString& name, const QString& nummer, const Auswahl& auswahl)
{
    const QString jahrFeld = QString::fromLatin1(f.jahr);
    const QString pnrFeld = QString::fromLatin1(f.pnr);
    const bool nachNummer = !nummer.isEmpty();
    // A typed number wins over a typed name. The period text and the trimmed number are joined
    // without a separator, the same way nummerHier is built in the loop: " 0042 " becomes the
    // period followed by 0042.
    const QString key = nachNummer ? period + nummer.trimmed() : namensschluessel(name);
    const QString order =
        nachNummer ? QString::fromLatin1(f.nummernIndex) : QStringLiteral("INNAME");
    // An index that is missing, refused at the open or cannot be read (left damaged by another
    // workstation) is reported as such: its records are there, and a "not found" would have
    // them typed in again.
    const auto indexFehler = [&] {
        // The error text of `db` is read when this runs, so it has to be called right after the
        // step that failed, before another table operation.
        context.ui().information(owner, QStringLiteral("Suche"),
                                 QStringLiteral("Die Suche nach >") + key +
                                     QStringLiteral("< ist nicht möglich:") + kCrLf +
                                     (orders.von(order) > 0 && !db.lastError().isEmpty()
                                          ? db.lastError()
                                          : tables::ordnungFehltText(orders, order)));
        return 0;
    };
    const tables::Suche gefunden = tables::suche(context, owner, db, orders, order, key);
    if (gefunden == tables::Suche::OrdnungFehlt)
        return indexFehler();
    if (gefunden == tables::Suche::NichtGefunden) {
        context.ui().information(owner, QStringLiteral("Suche"),
                                 QStringLiteral("Datensatz mit Suchbegriff >") + key +
                                     QStringLiteral("< nicht gefunden !"));
        return 0;
    }
    QList<QStringList> rows;
    bool schrittFehler = false;
    // The step sits in the loop head so that `continue` also moves on. A failed step ends the loop
    // through schrittFehler, which keeps it apart from a normal end of the table.
    for (; !db.eof() && !schrittFehler; schrittFehler = !db.skip()) {
        const QString jahr = db.str(jahrFeld);
        const QString nummerHier = jahr + db.str(pnrFeld).trimmed();
        // Matching records stand together in the order, so the first one that does not fit ends
        // the walk. For names only the first key.size() characters count: the key MEI takes in
        // MEIER and stops at MEYER.
        const bool passt =
            nachNummer ? nummerHier == key
                       : namensschluessel(db.str(QStringLiteral("NAME"))).left(key.size()) == key;
        if (!passt)
            break;
        // Tested after the key, so that a deleted record beyond the matches still ends the walk.
        if (db.deleted())
            continue;
        // The name order does not separate periods, so a namesake from another period is passed
        // over without ending the walk.
        if ((!nachNummer && jahr == period) || nummerHier == key) {
            const QString wh = db.str(QStringLiteral("WH"));
            // The values follow the order of `spalten` below, with the record number added last.
            // The second character of WH goes under "WH" and the first under "Teil": "21" shows 1
            // and 2. Locked records are listed too, marked with "*".
            rows << QStringList{
                (db.log(QString::fromLatin1(f.gesperrt)) ? QStringLiteral("*") : QString()) +
                    db.str(QStringLiteral("AVNR")).trimmed(),
                db.str(QStringLiteral("NAME")).trimmed(),
                db.str(pnrFeld).trimmed(),
                wh.mid(1, 1),
                wh.left(1),
                QString::number(db.recno())};
        }
    }
    // Rows collected before the failure are discarded, since a partial list would pass for the
    // complete one.
    if (schrittFehler)
        return indexFehler();
    // The key was found here, unlike in the box above, but the records under it were deleted or
    // belong to another period.
    if (rows.isEmpty()) {
        context.ui().information(owner, QStringLiteral("Suche"),
                                 QStringLiteral("Editierbaren Datensatz mit Suchbegriff >") + key +
                                     QStringLiteral("< im Zeitraum ") + period +
                                     QStringLiteral(" nicht gefunden !") + kCrLf +
                                     QStringLiteral("Suchen Sie ggf. über den Suchbutton im "
                                                    "Prüflings-Dialog."));
        return 0;
    }
    if (rows.size() == 1)
        return rows.first().last().toInt();
    // The names sharing the typed beginning are shown in German order (the index has them in
    // byte order, umlauts after Z).
    if (!nachNummer)
        std::stable_sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
            // Index 1 is the name column. Sorting also settles which row is last, and that row is
            // the one taken when the list is closed without a choice; equal names keep their index
            // order.
            return namensfolgeVor(a[1], b[1]);
        });
    const QList<AuswahlSpalte> spalten = {{QStringLiteral("AVNr"), QStringLiteral("AVNR"), 6, 0},
                                          {QStringLiteral("Name"), QStringLiteral("NAME"), 16, 0},
                                          {QStringLiteral("Prüfnr."), QStringLiteral("PNR"), 4, 0},
                                          {QStringLiteral("WH"), QStringLiteral("WH"), 4, 0},
                                          {QStringLiteral("Teil"), QStringLiteral("TL"), 4, 0}};
    const QString hint =
        QStringLiteral("Prüflinge mit Suchbegriff >") + key + QStringLiteral("< ") +
        (nachNummer ? QStringLiteral("mit der selben Prüfnummer im selben Zeitraum")
                    : QStringLiteral("mit gleichem Namensteil")) +
        QStringLiteral(" gefunden") + kCrLf +
        QStringLiteral("Bei ESC oder Window-schließen wird der letzte Eintrag gewählt") + kCrLf +
        QStringLiteral("* = Datensatz gesperrt, editieren nicht mehr möglich");
    // Without a selection function the last row is taken, just as when the list is closed. The
    // record number travels as text and is converted only here.
    return static_cast<int>(toDouble(auswahl ? auswahl(spalten, rows, hint) : rows.last().last()));
}

} // namespace edk
