/*
 * Keeps the examiner records of the table PRUEFER: lists them, checks set membership, and saves or
 * deletes an examiner or a set. The sets of an examiner are one text of keys parted by "|", which
 * small helpers split, extend and shorten. Listing uses the table's shared slot and closes it
 * again, whereas the writing functions open a table of their own. The rows of prueferListe can be
 * out of date by the time the user acts, so saving or deleting an examiner first compares the
 * stored name with the one shown.
 */
#include "examdesk/candidates/Pruefer_Modell.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Ordnungssuche.h"
#include "common/tables/Reindex.h"
#include "common/tables/Satzschreiber.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "platform/ui/ui.h"

namespace edk::candidates
{

namespace
{
// Longest SET text in characters, the bars between the keys included; speicherePruefer refuses a
// longer one instead of letting a key be cut.
constexpr int kSetBreite = 50;

} // namespace

QString gruppenName(const QString& code)
{
    if (code == QLatin1String("1"))
        return QStringLiteral("Lehrer");
    if (code == QLatin1String("2"))
        return QStringLiteral("Arbeitgeber");
    if (code == QLatin1String("3"))
        return QStringLiteral("Arbeitnehmer");
    // Any other code, the empty one included, shows as a visible error text and not as a blank.
    return QStringLiteral("Fehler");
}

QString gruppenKurz(const QString& code)
{
    if (code == QLatin1String("1"))
        return QStringLiteral("LE");
    if (code == QLatin1String("2"))
        return QStringLiteral("AG");
    if (code == QLatin1String("3"))
        return QStringLiteral("AN");
    return QStringLiteral("F*");
}

QStringList setKeys(const QString& list)
{
    QStringList keys;
    // Empty parts are dropped, so "A||B|" gives A and B, and an empty list gives no keys.
    for (const QString& e : list.trimmed().split(QLatin1Char('|')))
        if (!e.isEmpty())
            keys << e;
    return keys;
}

bool setEnthaelt(const QString& list, const QString& key)
{
    // Whole keys are compared, not parts of the text: "1" is not found in "10|11". An empty key
    // belongs to no list.
    return !key.isEmpty() && setKeys(list).contains(key);
}

QString setVerbinden(const QString& list, const QString& key)
{
    QString joined = list + (list.isEmpty() ? QString() : QStringLiteral("|")) + key;
    // A list that already ends in a bar would get a double one: "A|" and "B" give "A||B", which is
    // cut to "A|B". With an empty key "A" becomes "A|", and the next time "A||" is cut back to
    // "A|", so repeated saves do not pile up bars.
    const int at = joined.indexOf(QLatin1String("||"));
    if (at >= 0)
        joined.remove(at, 1);
    return joined;
}

QString setEntfernen(const QString& list, const QString& key)
{
    // The added bar makes the last part always empty, and the loop stops before it. Removing A
    // from "A|B" splits "A|B|" into A, B and an empty part, collects "B|" and chops it to "B".
    // Every occurrence of the key goes, and removing the sole key leaves an empty text.
    const QStringList parts = (list.trimmed() + QLatin1Char('|')).split(QLatin1Char('|'));
    QString out;
    for (int i = 0; i + 1 < parts.size(); ++i)
        if (parts[i] != key)
            out += parts[i] + QLatin1Char('|');
    if (out.endsWith(QLatin1Char('|')))
        out.chop(1);
    return out;
}

// Calls `f` with the open table standing on each record that is not deleted, in name order. `f`
// must copy what it needs, since the table is closed before the return. A false result does not
// mean that `f` was never called: the order can fail after some records.
bool prueferDurchlaufen(RunContext& context, const std::function<void(tables::Db&)>& f)
{
    if (!tables::OPENDB(context, QStringLiteral("PRUEFER")))
        return false;
    tables::Db& db = *context.runTables().SERVER_PRUEFER;
    // The examiners in name order: without that order (missing, refused, or unreadable
    // part-way) the run stops, rather than list some of them as all.
    const QString ordnung = QStringLiteral("INPRNAME");
    const tables::Ordnungen orders = tables::ordnungenAnhaengen(context, db, {ordnung});
    const tables::Suche s =
        tables::durchlaufe(db, orders, ordnung, QString(), {}, [&](tables::Db& d) {
            if (!d.deleted())
                f(d);
        });
    // Why the order could not be used, read while the table is open.
    const QString warum = tables::ordnungFehltText(s, db, orders, ordnung);
    // The slot is freed before the message, because other windows may use it while the box is
    // open.
    db.closeUnchanged();
    if (s == tables::Suche::OrdnungFehlt) {
        tables::ordnungFehltMelden(context, nullptr, warum, tables::listeNichtErstellt());
        return false;
    }
    return true;
}

std::vector<PrueferZeile> prueferListe(RunContext& context, QWidget* owner)
{
    std::vector<PrueferZeile> rows;
    if (tables::OPENDB(context, QStringLiteral("PRUEFER"))) {
        const bool empty = context.runTables().SERVER_PRUEFER->recordCount() == 0;
        // The rebuild needs the table for itself: it runs with the table closed.
        context.runTables().SERVER_PRUEFER->closeUnchanged();
        if (empty)
            tables::REINDEX(context, owner, false, QStringLiteral("PRUEFER"), {}, false);
        prueferDurchlaufen(context, [&](tables::Db& db) {
            const QString g = db.str(QStringLiteral("GRUPPE"));
            rows.push_back({db.str(QStringLiteral("PRNAME")).trimmed(), g, gruppenKurz(g),
                            db.str(QStringLiteral("SET")).trimmed(), db.recno()});
        });
    }
    // The placeholder carries record number 0, by which setPruefung skips it and speicherePruefer
    // and loeschePruefer refuse it.
    if (rows.empty())
        rows.push_back({QStringLiteral("kein Eintrag"), {}, {}, {}, 0});
    return rows;
}

// Returns the message that speaks against the change, or an empty text if there is none. For
// example, an examiner of group 2 who is to get key B clashes with another of group 2 holding
// "B|C", but not with one of group 1 holding B. Clashes with other examiners are looked for first;
// `leeren` becomes true only when the key is already in the examiner's own list.
QString setPruefung(const std::vector<PrueferZeile>& rows, uint32_t recno, const QString& gruppe,
                    const QString& shownList, const QString& key, bool* leeren)
{
    if (leeren)
        *leeren = false;
    // Every key the examiner will hold is checked, so that a change of group cannot put two
    // examiners of one group into a set.
    QStringList keys = setKeys(shownList);
    if (!key.isEmpty())
        keys << key;
    for (const QString& k : keys)
        for (const PrueferZeile& r : rows)
            if (r.recno != recno && r.recno != 0 && r.gruppe == gruppe && setEnthaelt(r.set, k))
                return QStringLiteral("Ein Mitglied von Gruppe >") + gruppenName(gruppe) +
                       QStringLiteral("< ist bereits im 'Set' >") + k +
                       QStringLiteral("< der Prüfer vorhanden !");
    if (setEnthaelt(shownList, key)) {
        if (leeren)
            *leeren = true;
        return QStringLiteral("Kürzel ") + key +
               QStringLiteral(" ist bereits im 'Set' des Prüfers vorhanden !");
    }
    return {};
}

bool speicherePruefer(RunContext& context, QWidget* owner, bool neu, uint32_t recno,
                      const PrueferFormular& f)
{
    if (!shell::requireRight(context, owner, 28799))
        return false;
    if (f.gruppe.isEmpty()) {
        context.ui().error(
            owner, QStringLiteral("Fehler"),
            QStringLiteral("Dem Prüfer wurde keine Gruppe zugeordnet!\r\nBitte unbedingt "
                           "eingeben."));
        return false;
    }
    if (!neu && recno == 0)
        return false; // the placeholder row names no record
    // The save's own table: the append's and the lock's waits and questions and the boxes let
    // other windows open and close the table's shared slot.
    const std::unique_ptr<tables::Db> eigen = tables::openOwn(context, QStringLiteral("PRUEFER"));
    if (!eigen)
        return false;
    tables::Db& db = *eigen;
    tables::ordnungenAnhaengen(context, db, {QStringLiteral("INPRNAME")});
    // The record is addressed by its number, so no order is active; the index stays attached for
    // the keys that go with the write.
    db.setOrder(0);
    bool written = false;
    if (neu) {
        if (!tables::ADD_REC(context, owner, &db)) {
            db.closeUnchanged();
            return false;
        }
        recno = db.recno();
    } else {
        db.goTo(recno);
    }
    if (tables::LOCK(context, owner, &db, QStringLiteral("R"))) {
        // The comparison comes after the lock, so that no other workplace can change the record
        // between the check and the write. A new record has no earlier name to compare.
        if (!neu && (db.deleted() || db.str(QStringLiteral("PRNAME")).trimmed() != f.shownName)) {
            context.ui().information(
                owner, QStringLiteral("Hinweis"),
                QStringLiteral("Der Prüfer wurde inzwischen an einem anderen "
                               "Arbeitsplatz geändert oder entfernt.\r\nEs wurde nichts "
                               "gespeichert."));
        } else {
            // The key is joined to the list read from the record just now, not to the one the form
            // showed, so keys added elsewhere in the meantime survive. A list of 47 characters,
            // the bar and a key of 2 make 50 and still fit; with 48 the save is refused.
            const QString set = setVerbinden(db.str(QStringLiteral("SET")).trimmed(), f.key);
            if (set.size() > kSetBreite) {
                context.ui().error(
                    owner, QStringLiteral("Fehler"),
                    QStringLiteral("Die Set-Liste des Prüfers ist voll (höchstens %1 "
                                   "Zeichen).\r\nDas Kürzel ")
                            .arg(kSetBreite) +
                        f.key + QStringLiteral(" wurde nicht gespeichert."));
            } else {
                tables::Satzschreiber w(db);
                w.text(QStringLiteral("PRNAME"), PROPERB(f.name));
                w.text(QStringLiteral("GRUPPE"), f.gruppe);
                w.text(QStringLiteral("SET"), set);
                written = w.abschliessen();
                // The cause is fetched before the unlock, which may leave an error text of its
                // own.
                QString ursache = db.lastError();
                // The unlock may be where the record reaches the disk (a new one appended under
                // the file lock, an edited one's keys): its failure fails the save.
                if (!db.unlockAll() && written) {
                    written = false;
                    ursache = db.lastError();
                }
                if (!written)
                    context.ui().error(
                        owner, QStringLiteral("Fehler"),
                        QStringLiteral("Der Prüfer konnte nicht gespeichert werden.") + kCrLf +
                            ursache);
            }
        }
        (void)db.unlockAll(); // given up above where anything was written
    }
    db.closeUnchanged(); // the write was checked at its unlock
    if (written)
        context.mainWindow().noteDataSaved();
    return written;
}

bool loeschePruefer(RunContext& context, QWidget* owner, uint32_t recno, const QString& name)
{
    if (recno == 0)
        return false;
    // Question and right are settled before the table is opened, so that it is not held alone
    // while the user is still deciding.
    if (!context.ui().askYesNo(owner, QStringLiteral("Anfrage"),
                               QStringLiteral("Möchten Sie den Satz wirklich löschen ?"),
                               ui::Reply::No))
        return false;
    if (!shell::requireRight(context, owner, 28799))
        return false;
    // Its own table, held alone: the box below lets other windows use the shared slot.
    const std::unique_ptr<tables::Db> eigen =
        tables::openOwn(context, QStringLiteral("PRUEFER"), false);
    if (!eigen)
        return false;
    tables::Db& db = *eigen;
    tables::ordnungenAnhaengen(context, db, {QStringLiteral("INPRNAME")});
    db.setOrder(0);
    bool done = false;
    // The number alone does not identify the examiner: packing closes the gaps of deleted records,
    // so after record 3 is removed the former 4 becomes 3. The name must match as well, or a list
    // read earlier could lead to the wrong record.
    if (db.goTo(recno) && !db.deleted() && db.str(QStringLiteral("PRNAME")).trimmed() == name) {
        // The table held alone writes what waited for it at its close: only then is it gone.
        done = db.deleteRecord() && db.pack() && db.close();
        if (!done)
            context.ui().error(owner, QStringLiteral("Fehler"),
                               QStringLiteral("Der Prüfer ") + name +
                                   QStringLiteral(" konnte nicht gelöscht werden.") + kCrLf +
                                   db.lastError());
    } else {
        context.ui().information(
            owner, QStringLiteral("Hinweis"),
            QStringLiteral("Der Prüfer wurde inzwischen an einem anderen Arbeitsplatz "
                           "geändert oder entfernt.\r\nEs wurde nichts gelöscht."));
    }
    db.closeUnchanged(); // closed above where it was written
    if (done)
        context.mainWindow().noteDataSaved();
    return done;
}

// Takes the key out of the lists of all examiners with a name, or only of those named `member` if
// that is given. The examiners themselves stay. False is also the result when no record held the
// key.
bool loescheSet(RunContext& context, QWidget* owner, const QString& key, const QString& member)
{
    if (!shell::requireRight(context, owner, 28799))
        return false;
    // Its own table, held alone: the failure's box lets other windows use the shared slot.
    const std::unique_ptr<tables::Db> eigen =
        tables::openOwn(context, QStringLiteral("PRUEFER"), false);
    if (!eigen)
        return false;
    tables::Db& db = *eigen;
    tables::ordnungenAnhaengen(context, db, {QStringLiteral("INPRNAME")});
    db.setOrder(0);
    bool changed = false;
    bool fehler = false;
    // Walks by record number, which needs no index and is not disturbed by the changes made on the
    // way. No record is locked singly, as the table is held alone.
    for (uint32_t n = 1; n <= db.recordCount(); ++n) {
        if (!db.goTo(n) || db.deleted())
            continue;
        const QString set = db.str(QStringLiteral("SET")).trimmed();
        const QString name = db.str(QStringLiteral("PRNAME")).trimmed();
        if (!setEnthaelt(set, key))
            continue;
        if (member.isEmpty() ? name.isEmpty() : name != member)
            continue;
        // A failed write ends the walk, but the records changed before it keep their new lists.
        if (!db.putStr(QStringLiteral("SET"), setEntfernen(set, key))) {
            fehler = true;
            break;
        }
        changed = true;
    }
    // The flush is tried only if every write succeeded; its own failure counts as an error too, as
    // the changes may not have reached the disk.
    if (fehler || !db.flush()) {
        fehler = true;
        context.ui().error(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Das Set ") + key +
                               QStringLiteral(" konnte nicht bei allen Prüfern entfernt werden.") +
                               kCrLf + db.lastError());
    }
    db.closeUnchanged();
    // Also reported after a failure part-way, because some records may have changed by then; the
    // return value is stricter and demands that everything worked.
    if (changed)
        context.mainWindow().noteDataSaved();
    return changed && !fehler;
}

} // namespace edk::candidates
