#include "examdesk/candidates/Pruefling_Loeschen.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Packen.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/candidates/Pruefling_Liste.h"
#include "examdesk/candidates/Pruefling_Tabelle.h"
#include "examdesk/groups/Services.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

namespace edk::candidates
{

namespace
{
int wiederholungsNummer(const QString& wh)
{
    return wh.size() >= 2 ? int(leadingNumber(wh.mid(1, 1))) : 0;
}

void tabellenLoeschen(groups::Services* groups, QWidget* owner, tables::Db& db)
{
    if (groups)
        groups->candidateDeleted(owner, {db.str(QStringLiteral("NAME")).trimmed(),
                                         db.str(QStringLiteral("AVNR")).trimmed(),
                                         db.str(QStringLiteral("JAHR")).trimmed(),
                                         db.str(QStringLiteral("JAHR_G")).trimmed()});
}

// The deletions of `db` (opened alone) on the disk before the task tables of the deleted
// records `saetze` go: a run cut off in between leaves tables of records already deleted (their
// copies in the hand-over folder), never a candidate in the table without his tables. A flush
// that fails keeps the tables, said in a box.
void tabellenNachDenLoeschungen(RunContext& context, groups::Services* groups, QWidget* owner,
                                tables::Db& db, const std::vector<uint32_t>& saetze)
{
    if (saetze.empty())
        return;
    if (!db.flush()) {
        context.ui().error(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Die Löschungen konnten nicht gespeichert werden; die "
                                          "Tabellen der Prüflinge bleiben im Datenpfad.") +
                               kCrLf + db.lastError());
        return;
    }
    for (const uint32_t recno : saetze)
        if (db.goTo(recno))
            tabellenLoeschen(groups, owner, db);
}

void packenUndPruefen(RunContext& context, QWidget* owner, tables::Db& db)
{
    // A pack that fails leaves the deleted records marked; they stay out of every list. The
    // repeats' links follow the renumbering.
    if (!tables::packen(db))
        context.ui().information(
            owner, QStringLiteral("Fehler"),
            QStringLiteral("Die Prüflingsdatenbank konnte nicht reorganisiert "
                           "werden; gelöschte Sätze bleiben als gelöscht markiert.") +
                kCrLf + db.lastError());
    // The exclusive open writes the deletions and the pack out at its close.
    if (!db.close())
        context.ui().error(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Die Prüflingsdatenbank konnte nicht vollständig "
                                          "gespeichert werden.") +
                               kCrLf + db.lastError());
    // The links came along with the pack; what else the chains need is listed and written only
    // on "Ja".
    tables::FOLGENUMMER(context, owner, true);
    context.mainWindow().noteDataSaved();
}
} // namespace

void ketteOrdnen(std::vector<KettenGlied>& chain)
{
    tables::ASORTEXACT(chain);
}

bool loescheSatz(RunContext& context, groups::Services* groups, QWidget* owner, uint32_t recno,
                 const QString& tindex, const QString& avnrShown)
{
    if (!shell::requireRight(context, owner, 28757))
        return false;
    // The table is the run's own: its questions wait for the user while other windows (the
    // pick list) open and close the table's shared slot.
    const std::unique_ptr<tables::Db> eigen =
        tables::openOwn(context, QStringLiteral("PRUEFUNG"), false);
    if (!eigen)
        return true;
    tables::Db& db = *eigen;
    const tables::Ordnungen orders = indexeAnhaengen(context, db);
    db.setOrder(0);
    // A record that cannot be read is not one changed elsewhere: the box says what failed.
    if (recno != 0 && !db.goTo(recno) && !db.lastError().isEmpty()) {
        const QString warum = tables::satzNichtLesbarText(db, recno);
        db.closeUnchanged(); // nothing written
        context.ui().information(owner, QStringLiteral("Problem"),
                                 warum + kCrLf + QStringLiteral("Es wurde nichts gelöscht."));
        return false;
    }
    if (recno == 0 || !db.goTo(recno) || db.deleted() ||
        db.str(QStringLiteral("TINDEX")) != tindex ||
        db.str(QStringLiteral("AVNR")).trimmed() != avnrShown) {
        db.closeUnchanged(); // nothing written
        context.ui().information(
            owner, QStringLiteral("Hinweis"),
            QStringLiteral("Der Datensatz wurde inzwischen an einem anderen "
                           "Arbeitsplatz geändert oder entfernt.\r\nEs wurde nichts "
                           "gelöscht."));
        return true;
    }
    const QString avnr = db.str(QStringLiteral("AVNR")).trimmed();
    const QString whSelf = db.str(QStringLiteral("WH"));
    const QString tindexSelf = db.str(QStringLiteral("TINDEX"));
    QString frage;
    std::vector<KettenGlied> chain;
    if (!avnr.isEmpty()) {
        // The chain of the person is found through its AVNR: without that order nobody can tell
        // whether this record is the last of its chain, and nothing is deleted.
        const tables::Suche s =
            tables::suche(context, owner, db, orders, QStringLiteral("INAVNR"), avnr);
        // A walk that could not read every record of the AVNR cannot tell the last of the chain.
        const tables::Suche alle =
            s == tables::Suche::Gefunden
                ? tables::durchlaufe(
                      db, orders, QStringLiteral("INAVNR"), avnr,
                      [&](tables::Db& d) { return d.str(QStringLiteral("AVNR")).startsWith(avnr); },
                      [&](tables::Db& d) {
                          if (!d.deleted() && d.str(QStringLiteral("AVNR")).trimmed() == avnr)
                              chain.push_back(
                                  {wiederholungsNummer(d.str(QStringLiteral("WH"))), d.recno()});
                      })
                : s;
        if (alle == tables::Suche::OrdnungFehlt) {
            const QString warum = tables::ordnungFehltText(db, orders, QStringLiteral("INAVNR"));
            db.closeUnchanged(); // nothing written
            context.ui().information(owner, QStringLiteral("Problem"),
                                     warum + kCrLf + QStringLiteral("Es wurde nichts gelöscht."));
            return false;
        }
        db.setOrder(0);
        if (chain.size() > 1) {
            ketteOrdnen(chain);
            if (chain.back().recno != recno) {
                db.closeUnchanged(); // nothing written
                context.ui().information(
                    owner, QStringLiteral("Satzfolge"),
                    QStringLiteral("Es existieren zu diesem Prüfling weitere "
                                   "Datensätze.\r\nDer zu löschende Datensatz ist nicht "
                                   "der Letzte in Folge.\r\nLöschen Sie vorher den "
                                   "letzen Wiederholersatz."));
                return false;
            }
            frage = QStringLiteral("Sie möchten einen Wiederholer-Datensatz löschen !\r\n");
        }
        db.goTo(recno);
        if (!db.str(QStringLiteral("DATEI")).trimmed().isEmpty())
            frage += QStringLiteral("Es gibt zu diesem Prüfling externe Dateien !\r\n");
    }
    if (!context.ui().askYesNo(owner, QStringLiteral("Anfrage"),
                               frage + kCrLf +
                                   QStringLiteral("Möchten Sie den Satz wirklich löschen ?"),
                               ui::Reply::No)) {
        db.closeUnchanged(); // nothing written
        return false;
    }
    if (db.deleteRecord()) {
        // The previous attempt gets back the part the deleted repeat was for ("1", "2" or "3"
        // for both at the start of WH; a repeat that names no part gives both back); a write
        // that fails is said, not hidden.
        const QChar teil = whSelf.isEmpty() ? QChar() : whSelf.at(0);
        const bool teil1 = teil != QLatin1Char('2'), teil2 = teil != QLatin1Char('1');
        bool geoeffnet = true;
        // Only the same person's earlier attempt is opened: a record of the repeat's chain (its
        // AVNR and time-index stem; without an AVNR, the stem alone). A link that names anyone
        // else opens nothing.
        const QString kette = tables::kettenSchluessel(avnr, tindexSelf);
        const QString stamm = tables::kettenStamm(tindexSelf).trimmed();
        auto oeffnen = [&](uint32_t vorgaenger) {
            if (vorgaenger == recno || !db.goTo(vorgaenger) || db.deleted())
                return;
            const QString tindex = db.str(QStringLiteral("TINDEX"));
            if (!kette.isEmpty()
                    ? tables::kettenSchluessel(db.str(QStringLiteral("AVNR")), tindex) != kette
                    : (stamm.isEmpty() || tables::kettenStamm(tindex).trimmed() != stamm))
                return;
            if (teil1)
                geoeffnet = db.putLog(QStringLiteral("ZU1"), false) && geoeffnet;
            if (teil2)
                geoeffnet = db.putLog(QStringLiteral("ZU2"), false) && geoeffnet;
            geoeffnet = db.flush() && geoeffnet;
        };
        const long vrecno = long(db.num(QStringLiteral("VRECNO")));
        if (vrecno > 0)
            oeffnen(uint32_t(vrecno));
        if (chain.size() > 1 && chain[chain.size() - 2].recno != uint32_t(std::max(vrecno, 0L)))
            oeffnen(chain[chain.size() - 2].recno);
        tabellenNachDenLoeschungen(context, groups, owner, db, {recno});
        if (!geoeffnet)
            context.ui().information(
                owner, QStringLiteral("Fehler"),
                QStringLiteral("Der vorherige Prüfungssatz konnte NICHT wieder "
                               "geöffnet werden.") +
                    kCrLf + db.lastError());
    }
    packenUndPruefen(context, owner, db);
    return true;
}

bool loescheListe(RunContext& context, groups::Services* groups, QWidget* owner,
                  const std::vector<ListenZeile>& rows)
{
    if (!context.ui().askYesNo(
            owner, QStringLiteral("Anfrage"),
            QStringLiteral(
                "Der Lösch-Vorgang entfernt alle im Listfenster angezeigten "
                "Prüflings-Datensätze mit den zugehörigen Tabellen.\r\nEr prüft nicht "
                "die Folge von Wiederholer-Datensätzen.\r\nDer Vorgang ist nicht "
                "rückgängig zu machen, wenn Sie keine Datensicherung, bzw. "
                "Auslagerungsdatei, haben !\r\nSind alle Daten dieser Prüflinge wirklich "
                "abgearbeitet ?\r\n\r\nMöchten Sie die im Listview angezeigten Sätze "
                "wirklich löschen ?"),
            ui::Reply::No))
        return false;
    if (!shell::requireRight(context, owner, 28757))
        return false;
    // The run's own table, as above: its questions wait for the user.
    const std::unique_ptr<tables::Db> eigen =
        tables::openOwn(context, QStringLiteral("PRUEFUNG"), false);
    if (!eigen)
        return true;
    tables::Db& db = *eigen;
    indexeAnhaengen(context, db);
    db.setOrder(0);
    std::vector<uint32_t> geloescht;
    for (const ListenZeile& row : rows) {
        const uint32_t recno = row.value(kRecno - 1).toUInt();
        if (recno == 0)
            continue;
        QString avnr = row.value(kAvnr - 1);
        if (avnr.startsWith(QLatin1String("* ")))
            avnr = avnr.mid(2);
        // The list is a snapshot: only the record it showed is deleted.
        if (!db.goTo(recno) || db.deleted() ||
            db.str(QStringLiteral("NAME")).trimmed() != row.value(kName - 1).trimmed() ||
            db.str(QStringLiteral("AVNR")).trimmed() != avnr)
            continue;
        const QString name = db.str(QStringLiteral("NAME")).trimmed();
        if (!db.str(QStringLiteral("WH")).trimmed().isEmpty()) {
            context.ui().information(
                owner, QStringLiteral("Hinweis"),
                QStringLiteral("Der Wiederholer-Datensatz vom Prüfling\r\n") + name + kCrLf +
                    QStringLiteral("kann hier in dieser Methode nicht gelöscht werden !") + kCrLf +
                    QStringLiteral("Der Vorgang ist komplex, benutzen Sie dazu die "
                                   "Einzelsatz-Löschung."));
            continue;
        }
        if (!db.str(QStringLiteral("DATEI")).trimmed().isEmpty() &&
            !context.ui().askYesNo(owner, QStringLiteral("Anfrage"),
                                   QStringLiteral("Es gibt zum Prüfling > ") + name +
                                       QStringLiteral(" < externe Dateien !") + kCrLf + kCrLf +
                                       QStringLiteral("Möchten Sie den Satz wirklich löschen ?"),
                                   ui::Reply::No))
            continue;
        if (db.deleteRecord())
            geloescht.push_back(recno);
    }
    tabellenNachDenLoeschungen(context, groups, owner, db, geloescht);
    packenUndPruefen(context, owner, db);
    return true;
}

} // namespace edk::candidates
