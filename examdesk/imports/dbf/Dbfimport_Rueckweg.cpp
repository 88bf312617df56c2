/*
 * Keeps a small text record of a running candidate import in the data path and, at a later start,
 * uses it to finish the take-over of the task tables. RueckwegJournal::text and
 * RueckwegJournal::lesen are the two halves of one format and must change together.
 * rueckwegNachholen checks the record, then the candidate table, then the imported file. It
 * matches the recorded rows against the stored candidates and hands the result to
 * TABELLENUEBERNAHME. The record is the only state carried between program runs, so each early
 * exit decides whether it stays for the next try.
 */
#include "examdesk/imports/dbf/Dbfimport_Rueckweg.h"

#include "common/foundation/Datenpfad_Dateien.h"
#include "common/foundation/Funktionen_Datum.h"
#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Funktionen_Low_Datei.h"
#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"
#include "examdesk/imports/dbf/Dbfimport_Tabellen.h"
#include "platform/ui/ui.h"
#include "platform/xbase/durable_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace edk::imports
{

namespace
{

// lesen compares both marks exactly, so a record written with other marks is refused.
const QString kKopf = QStringLiteral("RUECKWEG");
const QString kEnde = QStringLiteral("ENDE");

// What makes a record the one a row of the file went in as (kSatzKennung).
QString satzKennung(tables::Db& db)
{
    // Trimming takes out the padding, so different field widths in the two tables do not matter.
    // The tab keeps neighbouring values apart: "1" and "23" must not give the same text as "12"
    // and "3".
    QStringList teile;
    for (const char* f : kSatzKennung)
        teile << db.str(QString::fromLatin1(f)).trimmed();
    return teile.join(QLatin1Char('\t'));
}

} // namespace

QByteArray RueckwegJournal::text() const
{
    // One item per line, each line ended: rows 3 and 17 of X.DBF give RUECKWEG, X.DBF, 3, 17,
    // ENDE. The end mark comes last, so a text cut off earlier can be told from a complete one.
    QString t = kKopf + QLatin1Char('\n') + datei + QLatin1Char('\n');
    for (const uint32_t z : zeilen)
        t += QString::number(z) + QLatin1Char('\n');
    return (t + kEnde + QLatin1Char('\n')).toUtf8();
}

std::optional<RueckwegJournal> RueckwegJournal::lesen(const QByteArray& bytes)
{
    // Rows 3 and 17 split into six parts: the end mark is at index 6 - 2 = 4, the empty rest at 5,
    // and the loop below reads 2 and 3. Four parts are a record without rows, which is accepted.
    const QStringList zeilen = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    // head, file, the rows, the end mark and the empty rest after its line end
    if (zeilen.size() < 4 || zeilen[0] != kKopf || zeilen[zeilen.size() - 2] != kEnde ||
        !zeilen.back().isEmpty() || zeilen[1].isEmpty())
        return std::nullopt;
    RueckwegJournal j;
    j.datei = zeilen[1];
    for (qsizetype i = 2; i < zeilen.size() - 2; ++i) {
        bool ok = false;
        const uint32_t z = zeilen[i].toUInt(&ok);
        // Record numbers start at 1. A zero, an empty line, other text or a number too large for
        // 32 bits rejects the whole record, not just that row.
        if (!ok || z == 0)
            return std::nullopt;
        j.zeilen.push_back(z);
    }
    return j;
}

QString rueckwegJournalDatei(RunContext& context)
{
    return tables::dataPath(context) + QStringLiteral("RUECKWEG.LAUF");
}

bool rueckwegAnlegen(RunContext& context, QWidget* owner, const QString& datei,
                     const std::vector<DbfZeile>& gewaehlt)
{
    RueckwegJournal j{datei, {}};
    // Stored are record numbers, not positions in the list, because the later run builds its list
    // anew.
    for (const DbfZeile& z : gewaehlt)
        j.zeilen.push_back(z.recno);
    return DATEI_ERSETZEN(context, owner, j.text(), rueckwegJournalDatei(context));
}

bool rueckwegWeg(RunContext& context, QWidget* owner)
{
    xbase::FileStepFailure fehler;
    if (dateiEntfernen(rueckwegJournalDatei(context), "wayback", &fehler))
        return true;
    context.ui().error(owner, QStringLiteral("Fehler"), dateiSchrittText(fehler));
    return false;
}

bool rueckwegNachholen(RunContext& context, QWidget* owner, groups::Services& gruppen)
{
    const QString datei = rueckwegJournalDatei(context);
    if (!QFileInfo::exists(datei))
        return true;
    QFile f(datei);
    // A file that cannot be opened and one with the wrong content end alike, without a value; the
    // file is left in place.
    const std::optional<RueckwegJournal> j =
        f.open(QIODevice::ReadOnly) ? RueckwegJournal::lesen(f.readAll()) : std::nullopt;
    if (!j) {
        context.ui().error(owner, QStringLiteral("Fehler"),
                           QStringLiteral("Die Datei ") + datei +
                               QStringLiteral(" einer abgebrochenen Rückführung kann nicht "
                                              "gelesen werden."));
        return false;
    }
    const QString anfang = QStringLiteral("Die Rückführung aus ") + j->datei +
                           QStringLiteral(" wurde nicht zu Ende geführt");
    const QString titel = QStringLiteral("Rückführung nicht abgeschlossen");
    // The record stays while the tables cannot be taken over now: the next start tries again.
    const auto spaeter = [&](const QString& warum) {
        context.ui().information(owner, titel,
                                 anfang + QStringLiteral(": ") + warum + kCrLf +
                                     QStringLiteral("Die Tabellen der zurückgeführten Prüflinge "
                                                    "bleiben bis dahin in der Auslagerung; der "
                                                    "nächste Programmstart übernimmt sie."));
        // The record is not touched on this path, and the false goes straight out through "return
        // spaeter(...)".
        return false;
    };
    // The candidate table first: another workstation's run that has it now (its "Index neu",
    // a pack, a reorganisation, an import) is a cause that passes, named as such.
    const QString tabelle = tables::tableFile(context, QStringLiteral("PRUEFUNG"));
    std::unique_ptr<tables::Db> db = context.engine().open(tabelle, tables::Share::Shared, true);
    if (!db || !db->isOpen()) {
        // Fetched directly after the failed open, before the next call gets the context.
        const QString fehler = context.engine().lastError();
        const QString anderswo = tables::tabelleAnderswoInArbeit(context, tabelle);
        return spaeter(QStringLiteral("die Prüflingsdatenbank ") + tabelle +
                       (anderswo.isEmpty()
                            ? QStringLiteral(" kann nicht gelesen werden.") + kCrLf + fehler
                            : QStringLiteral(" ist gerade belegt.") + kCrLf + anderswo));
    }
    // The chosen rows of the file as the import lists them, and whether each one's record
    // stands in the candidate table.
    if (const QString anderswo = tables::tabelleAnderswoInArbeit(context, j->datei);
        !anderswo.isEmpty())
        return spaeter(QStringLiteral("die Datei ist gerade belegt.") + kCrLf + anderswo);
    DbfImport m{context};
    m.dateiWahl(owner, j->datei);
    m.rb1();
    std::vector<DbfZeile> zeilen;
    // The rows keep the order of the import's list. If 3, 17 and 20 were recorded and 20 is no
    // longer listed, 3 and 17 go on; the question below comes only when no row is left.
    for (const DbfZeile& z : m.gewaehlt())
        if (std::find(j->zeilen.begin(), j->zeilen.end(), z.recno) != j->zeilen.end())
            zeilen.push_back(z);
    std::unique_ptr<tables::Db> quelle =
        context.engine().open(j->datei, tables::Share::Shared, true);
    if (!quelle || !quelle->isOpen() || zeilen.empty()) {
        const QString fehler = quelle ? QString() : context.engine().lastError();
        db->closeUnchanged(); // only read
        // A file that stays unreadable (its folder removed, the file changed) would be named at
        // every start: the user decides whether the next start tries again.
        QStringList nummern;
        for (const uint32_t z : j->zeilen)
            nummern << QString::number(z);
        if (context.ui().askYesNo(
                owner, titel,
                anfang +
                    QStringLiteral(": die Datei kann nicht gelesen werden oder enthält die "
                                   "gewählten Zeilen nicht mehr.") +
                    (fehler.isEmpty() ? QString() : kCrLf + fehler) + kCrLf + kCrLf +
                    QStringLiteral("Die Prüflinge der Zeilen ") +
                    nummern.join(QStringLiteral(", ")) +
                    QStringLiteral(" dieser Datei, soweit sie zurückgeführt wurden, stehen "
                                   "ohne ihre Tabellen im Datenpfad; die Tabellen liegen in der "
                                   "Auslagerung.") +
                    kCrLf + kCrLf +
                    QStringLiteral("Soll der nächste Programmstart die Tabellen erneut zu "
                                   "übernehmen versuchen?") +
                    kCrLf +
                    QStringLiteral("(Nein: die Rückführung wird aufgegeben, die Tabellen "
                                   "bleiben in der Auslagerung.)"),
                ui::Reply::Yes))
            return false;
        // After a No the result is true once the record is gone, although no table was taken over:
        // true means that nothing is pending.
        return rueckwegWeg(context, owner);
    }
    // One pass collects the identities of the stored candidates, so each chosen row needs just one
    // lookup. Deleted records are left out, and their rows count as not imported.
    QSet<QString> daheim;
    for (uint32_t r = 1; r <= db->recordCount(); ++r)
        if (db->goTo(r) && !db->deleted())
            daheim.insert(satzKennung(*db));
    db->closeUnchanged(); // only read
    std::vector<bool> genommen;
    // Runs parallel to zeilen, one entry per row in the same order, as TABELLENUEBERNAHME reads
    // both by the same index. A row that cannot be reached in the file counts as not taken.
    for (const DbfZeile& z : zeilen)
        genommen.push_back(quelle->goTo(z.recno) && daheim.contains(satzKennung(*quelle)));
    quelle->closeUnchanged(); // only read
    const QString protokoll = context.tempFolder() + QStringLiteral("Prot_Dat_IMP_") +
                              jetzt().toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                              QStringLiteral(".TXT");
    if (!WRITE_STREAM(context, owner, protokollAnsi(anfang + QLatin1Char('.') + kCrLf), protokoll,
                      true, true))
        return false; // told by the write's own box; the next start tries again
    context.ui().information(owner, QStringLiteral("Rückführung nicht abgeschlossen"),
                             anfang + QStringLiteral(": die Tabellen der zurückgeführten Prüflinge "
                                                     "werden jetzt übernommen."));
    // Tables already in the target are skipped there, so a repeated try adds only those still
    // lacking. A No to its question does not set abbruch, so the record is then removed and later
    // starts do not ask again.
    const TabellenErgebnis t =
        TABELLENUEBERNAHME(context, owner, j->datei, zeilen, genommen, protokoll, gruppen);
    if (t.abbruch)
        return false;
    // Removed before the closing box, so a program ended while that box waits does not repeat the
    // take-over.
    const bool weg = rueckwegWeg(context, owner);
    context.ui().information(owner, QStringLiteral("Rückführung abgeschlossen"),
                             tabellenSchluss(t) + QStringLiteral("Protokoll: ") + protokoll);
    return weg;
}

} // namespace edk::imports
