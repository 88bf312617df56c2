// The move-out's record in the data path and the next start's or move-out's handling of one a
// cut-off run left: taken back while the run was copying, finished once its new table was on
// the disk (Auslagerung_Journal.h).
#include "examdesk/tools/Auslagerung_Journal.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Abbruchreste.h"
#include "common/tables/Reindex.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Packen.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_files.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace edk::tools
{

namespace
{

// text() writes these two as the first and last lines, and lesen() demands both, so a record cut
// short while it was written is refused instead of being acted on with only part of its entries.
const QString kKopf = QStringLiteral("AUSLAGERUNG");
const QString kEnde = QStringLiteral("ENDE");
// The path relative to the move-out folder: kopienWeg spares the file of this name and
// protokollNachtrag adds to it.
const QString kProtokoll = QStringLiteral("Prot_TorvexAuslagern_Bestanden.txt");

// A set-aside table `abgelegt` goes back under its own name where no file took that meanwhile;
// a line naming it when it stays.
QString zuruecklegen(RunContext& context, const QString& abgelegt)
{
    // The suffix ".AUS~" has five characters, so "T.DBF.AUS~" becomes "T.DBF". Callers may pass
    // only names with that ending.
    const QString alt = abgelegt.chopped(5);
    // The order counts: a file that has meanwhile taken the name is not touched, and the folder is
    // synced only after the rename, so that the new name is on the disk before the caller goes on
    // to delete copies. An empty result means the table is back.
    if (!QFileInfo::exists(alt) && context.renameFile(abgelegt, alt) &&
        xbase::syncFolderOf(QFile::encodeName(alt).toStdString()))
        return {};
    return QStringLiteral("Tabelle ") + alt + QStringLiteral(" liegt im Stammordner als ") +
           abgelegt + kCrLf;
}

// Every set-aside table in the data path back under its name; lines for those that stay.
QString alleZuruecklegen(RunContext& context)
{
    QString rest;
    // The search goes by the suffix and not by the names in a record, so it works just as well for
    // auslagerungNachholen when there is no record at all.
    QDirIterator it(tables::dataPath(context), {QStringLiteral("*.AUS~")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        rest += zuruecklegen(context, it.next());
    return rest;
}

// The copies in the move-out folder `ziel` whose originals stand in the data path again (the
// new table among them, beside the candidate table), and the working files of copies cut off,
// go; a file without its original stays, named.
QString kopienWeg(RunContext& context, const QString& ziel)
{
    const QString dp = tables::dataPath(context);
    QString rest;
    // Run this only after alleZuruecklegen: a copy goes only if its original stands under its own
    // name, so with the originals still set aside their copies would stay. Hidden files are asked
    // for too, as the iterator would otherwise pass over them.
    QDirIterator it(ziel, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString datei = it.next();
        // `ziel` ends in '/', so the rest has no leading slash: with "D:/aus/" the copy
        // "D:/aus/sub/T.DBF" gives "sub/T.DBF", which is then looked up below the data path.
        const QString rel = datei.mid(ziel.size());
        const QString name = QFileInfo(datei).fileName();
        if (rel == kProtokoll)
            continue;
        // A working file never had an original of that name, so it is exempt from the check for
        // one.
        const bool arbeit = name.startsWith(QLatin1Char('~')) && name.endsWith(".tmp");
        if (!arbeit && !QFileInfo::exists(dp + rel)) {
            rest += QStringLiteral("Die Datei ") + datei +
                    QStringLiteral(" steht nicht im Datenpfad und bleibt im Auslagerungsordner.") +
                    kCrLf;
            continue;
        }
        // A copy that cannot be deleted is only named in the result; the loop goes on with the
        // others.
        xbase::FileStepFailure fehler;
        if (!dateiEntfernen(datei, "moveout", &fehler))
            rest += QStringLiteral("Die Kopie ") + datei +
                    QStringLiteral(" konnte nicht gelöscht werden: ") + dateiSchrittText(fehler) +
                    kCrLf;
    }
    return rest;
}

// Appends `text` to the move-out folder's protocol where it stands.
void protokollNachtrag(RunContext& context, QWidget* owner, const QString& ziel,
                       const QString& text)
{
    // The result is dropped on purpose: a protocol that cannot be written must not keep the
    // move-out from being taken back or finished.
    if (QFileInfo(ziel + kProtokoll).isFile())
        (void)WRITE_STREAM(context, owner, protokollAnsi(kCrLf + text + kCrLf), ziel + kProtokoll,
                           true, false);
}

// The last change on both paths. While the record stands, the next start goes through the same
// steps again, so nothing that still has to be done may come after it.
bool journalWeg(RunContext& context, QWidget* owner)
{
    xbase::FileStepFailure fehler;
    if (dateiEntfernen(auslagerungsJournalDatei(context), "moveout", &fehler))
        return true;
    context.ui().error(owner, QStringLiteral("Fehler"), dateiSchrittText(fehler));
    return false;
}

} // namespace

// The originals go back first, then the copies go, then the protocol is written and the record
// removed. Tables or copies that stay are told in the text but do not make the result false; that
// depends on the record alone.
bool auslagerungZuruecknehmen(RunContext& context, QWidget* owner, const AuslagerungsJournal& j)
{
    QString rest = alleZuruecklegen(context);
    // Without the folder there are no copies to look through; the originals are back in the data
    // path all the same.
    if (QFileInfo(j.ziel).isDir())
        rest += kopienWeg(context, j.ziel);
    const QString text = QStringLiteral("Die Auslagerung nach ") + j.ziel +
                         QStringLiteral(" wurde nicht zu Ende geführt und ist zurückgenommen: "
                                        "die Prüflinge und ihre Tabellen stehen wieder im "
                                        "Datenpfad.") +
                         (rest.isEmpty() ? QString() : kCrLf + rest);
    protokollNachtrag(context, owner, j.ziel, text);
    const bool weg = journalWeg(context, owner);
    context.ui().information(owner, QStringLiteral("Auslagerung zurückgenommen"), text);
    return weg;
}

namespace
{

// A run cut off after its new table was on the disk: the named records leave the candidate
// table, the named originals whose copies stand go.
bool abschliessen(RunContext& context, QWidget* owner, const AuslagerungsJournal& j)
{
    // The start of each error text below. Every return of false before journalWeg leaves the
    // record in place, so that a later call can try again.
    const QString nichtFertig = QStringLiteral("Die Auslagerung nach ") + j.ziel +
                                QStringLiteral(" ist nicht abgeschlossen: ");
    // Only a record that stands in the move-out folder's table leaves the candidate table.
    QSet<QString> ausgelagert;
    {
        // Both tables are compared by the same key, the time index as stored, a tab and the
        // trimmed AVNR. Trimming the index here, or leaving the AVNR untrimmed, would make records
        // miss their match and stay in the candidate table.
        QSet<QString> genannt;
        for (const auto& [tindex, avnr] : j.saetze)
            genannt.insert(tindex + QLatin1Char('\t') + avnr);
        std::unique_ptr<tables::Db> neu = context.engine().open(
            j.ziel + QStringLiteral("PRUEFUNG.DBF"), tables::Share::Shared, true);
        for (uint32_t r = 1; neu && r <= neu->recordCount(); ++r)
            if (neu->goTo(r) && !neu->deleted())
                if (const QString k = neu->str(QStringLiteral("TINDEX")) + QLatin1Char('\t') +
                                      neu->str(QStringLiteral("AVNR")).trimmed();
                    genannt.contains(k))
                    ausgelagert.insert(k);
        // The loop above tests `neu` itself, so a table that could not be opened arrives here with
        // nothing collected and nothing changed.
        if (!neu) {
            context.ui().error(owner, QStringLiteral("Fehler"),
                               nichtFertig + QStringLiteral("die Datei ") + j.ziel +
                                   QStringLiteral("PRUEFUNG.DBF kann nicht gelesen werden."));
            return false;
        }
        neu->closeUnchanged();
    }
    tables::DATABASECLOSE(context); // the table is to be had alone
    std::unique_ptr<tables::Db> db = tables::openOwn(context, QStringLiteral("PRUEFUNG"), false);
    if (!db) {
        context.ui().error(owner, QStringLiteral("Fehler"),
                           nichtFertig +
                               QStringLiteral("die Prüflingsdatenbank kann nicht allein geöffnet "
                                              "werden. Sie wird beim nächsten Start "
                                              "abgeschlossen."));
        return false;
    }
    // The index files have to be attached before the first record is marked, since the pack
    // rebuilds only attached ones.
    bool ok = kandidatenIndexeAnhaengen(context, *db);
    // Counts only the records marked in this pass. Those an earlier pass marked are skipped as
    // deleted, yet the pack below runs even at 0 and removes them.
    int markiert = 0;
    for (uint32_t r = 1; ok && r <= db->recordCount(); ++r) {
        // A record that cannot be reached ends the loop with `ok` false, so the table is not
        // packed on a partial comparison.
        ok = db->goTo(r);
        if (!ok || db->deleted() ||
            !ausgelagert.contains(db->str(QStringLiteral("TINDEX")) + QLatin1Char('\t') +
                                  db->str(QStringLiteral("AVNR")).trimmed()))
            continue;
        ok = db->deleteRecord();
        ++markiert;
    }
    ok = ok && packenUndVerweisen(*db, j.verweise);
    const QString warum = db->lastError();
    // close() stands left of the && so that the table is given back even when an earlier step
    // failed.
    ok = db->close() && ok;
    // The originals are deleted only beyond this point, once the candidate table is packed and
    // closed.
    if (!ok) {
        context.ui().error(owner, QStringLiteral("Fehler"),
                           nichtFertig + warum + kCrLf +
                               QStringLiteral("Sie wird beim nächsten Start abgeschlossen."));
        return false;
    }
    const QString dp = tables::dataPath(context);
    QString rest;
    for (const QString& abgelegt : j.abgelegt) {
        // Already gone or put back in an earlier pass; this is what lets the list be worked
        // through again.
        if (!QFileInfo::exists(abgelegt))
            continue;
        // With the data path "D:/d/", "D:/d/T.DBF.AUS~" is cut to "T.DBF" and looked up in the
        // move-out folder. Without a copy there, the set-aside table may be the only one left, so
        // it goes back under its name instead of being deleted.
        if (!QFileInfo::exists(j.ziel + abgelegt.chopped(5).mid(dp.size()))) {
            rest += zuruecklegen(context, abgelegt);
            continue;
        }
        xbase::FileStepFailure fehler;
        if (!dateiEntfernen(abgelegt, "moveout", &fehler))
            rest += QStringLiteral("Tabelle ") + abgelegt +
                    QStringLiteral(" konnte im Stammordner nicht gelöscht werden: ") +
                    dateiSchrittText(fehler) + kCrLf;
    }
    if (markiert > 0)
        tables::REINDEX(context, owner, false);
    // The number told is that of the records the journal names, not of those marked in this pass.
    const QString text = QStringLiteral("Die Auslagerung nach ") + j.ziel +
                         QStringLiteral(" wurde nicht zu Ende geführt und ist jetzt "
                                        "abgeschlossen: ") +
                         QString::number(j.saetze.size()) +
                         QStringLiteral(" Prüflings-Datensätze stehen im Auslagerungsordner.") +
                         (rest.isEmpty() ? QString() : kCrLf + rest);
    protokollNachtrag(context, owner, j.ziel, text);
    const bool weg = journalWeg(context, owner);
    context.ui().information(owner, QStringLiteral("Auslagerung abgeschlossen"), text);
    return weg;
}

} // namespace

bool kandidatenIndexeAnhaengen(RunContext& context, tables::Db& db, int* intind)
{
    // The orders of the candidate table come from the general list; persnrOrder() is added
    // separately.
    std::vector<tables::IndexOrder> orders;
    for (const tables::IndexOrder& o : tables::indexOrders())
        if (o.table == QLatin1String("PRUEFUNG"))
            orders.push_back(o);
    orders.push_back(tables::persnrOrder());
    for (const tables::IndexOrder& o : orders) {
        const QString datei = tables::dataPath(context) + o.order + tables::indexExtension(context);
        if (!QFileInfo::exists(datei))
            continue;
        // An order number above 0 means attached. Anything else makes the file be marked, and only
        // if that fails too does the caller have to stop.
        const int order = db.attachIndex(datei);
        if (order <= 0 && !db.markIndexStale(datei))
            return false;
        // A failed attach is passed on as 0, so -1, for example, becomes 0.
        if (intind && o.order == QLatin1String("INTIND"))
            *intind = std::max(order, 0);
    }
    return true;
}

bool packenUndVerweisen(tables::Db& db, const std::vector<AuslagerungsJournal::Verweis>& verweise)
{
    // The pack has to come first, as the record numbers in `verweise` are those after it.
    if (!tables::packen(db))
        return false;
    // What an earlier version's record names, on the record the pointer was made for.
    bool ok = db.setOrder(0);
    // A pointer whose record is missing, deleted or has another time index is passed over without
    // failing; only a failed write ends the writing. A value that is already right is not written
    // again. A negative VRECNO counts as 0, because converting it to an unsigned number would be
    // undefined.
    for (const AuslagerungsJournal::Verweis& v : verweise)
        if (ok && db.goTo(v.satz) && !db.deleted() &&
            db.str(QStringLiteral("TINDEX")) == v.tindex &&
            uint32_t(std::max(db.num(QStringLiteral("VRECNO")), 0.0)) != v.vrecno)
            ok = db.putNum(QStringLiteral("VRECNO"), double(v.vrecno)) && db.flush();
    return ok;
}

QByteArray AuslagerungsJournal::text() const
{
    // One entry per line, its fields parted by tabs and nothing escaped, so no value may contain a
    // tab or a line feed. lesen() has to be changed together with this.
    QString t = kKopf + QLatin1Char('\n') +
                (fertig ? QStringLiteral("FERTIG") : QStringLiteral("LAUF")) + QLatin1Char('\n') +
                ziel + QLatin1Char('\n');
    for (const auto& [tindex, avnr] : saetze)
        t += QStringLiteral("S\t") + tindex + QLatin1Char('\t') + avnr + QLatin1Char('\n');
    for (const QString& a : abgelegt)
        t += QStringLiteral("T\t") + a + QLatin1Char('\n');
    for (const Verweis& v : verweise)
        t += QStringLiteral("V\t") + QString::number(v.satz) + QLatin1Char('\t') + v.tindex +
             QLatin1Char('\t') + QString::number(v.vrecno) + QLatin1Char('\n');
    return (t + kEnde + QLatin1Char('\n')).toUtf8();
}

std::optional<AuslagerungsJournal> AuslagerungsJournal::lesen(const QByteArray& bytes)
{
    // The shortest valid record, "AUSLAGERUNG", "LAUF", "D:/aus/", "ENDE", each with a line feed,
    // splits into five parts, the last one empty. The size is tested first so that the fixed
    // positions exist.
    const QStringList zeilen = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // head, state, folder, the entries, the end mark and the empty rest after its line end
    if (zeilen.size() < 5 || zeilen[0] != kKopf || zeilen[zeilen.size() - 2] != kEnde ||
        !zeilen.back().isEmpty() || zeilen[2].isEmpty() || !zeilen[2].endsWith(QLatin1Char('/')))
        return std::nullopt;
    AuslagerungsJournal j;
    // An unknown state is refused rather than taken for "LAUF", because the state decides whether
    // the copies or the originals are deleted.
    if (zeilen[1] == QLatin1String("FERTIG"))
        j.fertig = true;
    else if (zeilen[1] != QLatin1String("LAUF"))
        return std::nullopt;
    j.ziel = zeilen[2];
    // Stops before the end mark and the empty rest; with five parts the loop does not run.
    for (qsizetype i = 3; i < zeilen.size() - 2; ++i) {
        const QStringList teile = zeilen[i].split(QLatin1Char('\t'));
        // One line that fits no form refuses the whole record. A "V" entry is appended before its
        // numbers are checked, which does no harm since `j` is dropped on refusal. Its record
        // number must be above 0, as records count from 1.
        if (teile.size() == 3 && teile[0] == QLatin1String("S"))
            j.saetze.emplace_back(teile[1], teile[2]);
        else if (teile.size() == 2 && teile[0] == QLatin1String("T") &&
                 teile[1].endsWith(QLatin1String(".AUS~")))
            j.abgelegt << teile[1];
        else if (bool satzOk = false, vrecnoOk = false;
                 teile.size() == 4 && teile[0] == QLatin1String("V") &&
                 (j.verweise.push_back(
                      {teile[1].toUInt(&satzOk), teile[2], teile[3].toUInt(&vrecnoOk)}),
                  satzOk && vrecnoOk && j.verweise.back().satz > 0))
            continue;
        else
            return std::nullopt;
    }
    return j;
}

QString auslagerungsJournalDatei(RunContext& context)
{
    return tables::dataPath(context) + QStringLiteral("AUSLAGERUNG.LAUF");
}

bool auslagerungNachholen(RunContext& context, QWidget* owner)
{
    const QString datei = auslagerungsJournalDatei(context);
    // Without a record a new move-out is not held up, even if some tables could not go back; those
    // are only told.
    if (!QFileInfo::exists(datei)) {
        // Tables a cut-off run without a record left set aside.
        if (const QString rest = alleZuruecklegen(context); !rest.isEmpty())
            context.ui().information(owner, QStringLiteral("Problem"), rest);
        return true;
    }
    QFile f(datei);
    // A file that cannot be opened is treated like one that cannot be understood: it stays, and
    // nothing is moved or deleted on its account.
    const std::optional<AuslagerungsJournal> j =
        f.open(QIODevice::ReadOnly) ? AuslagerungsJournal::lesen(f.readAll()) : std::nullopt;
    if (!j) {
        context.ui().error(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Die Datei ") + datei +
                               QStringLiteral(" einer abgebrochenen Auslagerung kann nicht "
                                              "gelesen werden.") +
                               kCrLf +
                               QStringLiteral("Prüflinge können erst wieder ausgelagert werden, "
                                              "wenn sie geprüft und entfernt ist."));
        return false;
    }
    // Has to be asked before either path below, which would otherwise move or delete the files of
    // a run still at work.
    if (QFileInfo(j->ziel).isDir() && tables::heldByAnyone(j->ziel)) {
        context.ui().information(owner, QStringLiteral("Problem"),
                                 QStringLiteral("Die Auslagerung nach ") + j->ziel +
                                     QStringLiteral(" läuft gerade."));
        return false;
    }
    return j->fertig ? abschliessen(context, owner, *j)
                     : auslagerungZuruecknehmen(context, owner, *j);
}

} // namespace edk::tools
