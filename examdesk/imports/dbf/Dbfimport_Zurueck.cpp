/*
 * Looks at the source file of a DBF import before and after it is copied whole into the new table.
 * Beforehand, dbfTextfelder and dbfUmzuwandeln list the fields that need treatment record by
 * record. Afterwards, dbfTexteZurueck walks file and table side by side and corrects texts and
 * values, while dbfDoppelteNummernZurueck compares exam numbers within the table alone. Both mark
 * a refused record as deleted instead of removing it, so the record numbers hold still until the
 * caller packs.
 */
#include "examdesk/imports/dbf/Dbfimport_Zurueck.h"
#include "examdesk/imports/dbf/Dbfimport_Ketten.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Feldwerte.h"
#include "common/tables/Importwerte.h"
#include "common/tables/Pruefnummern.h"
#include "common/tables/Quelltexte.h"
#include "common/tables/Tabellen_Kontext.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <utility>
#include <vector>

namespace edk::imports
{

QString dbfKeinPlatz(RunContext& context, const QString& datei)
{
    const QStorageInfo platz(tables::dataPath(context));
    const QFileInfo quellDatei(datei);
    qint64 bedarf = quellDatei.size();
    // completeBaseName() drops only the last extension, so "a.b.dbf" leads to "a.b.fpt". A name
    // that does not exist adds nothing, because QFileInfo::size() is 0 for a missing file.
    for (const char* e : {".FPT", ".DBT", ".fpt", ".dbt"})
        bedarf += QFileInfo(quellDatei.path() + QLatin1Char('/') + quellDatei.completeBaseName() +
                            QLatin1String(e))
                      .size();
    if (!platz.isValid() || platz.bytesAvailable() >= bedarf)
        return {};
    return QStringLiteral("Auf dem Laufwerk des Datenpfads ist nicht genügend Speicherplatz "
                          "frei (frei: ") +
           QString::number(platz.bytesAvailable() / 1024) + QStringLiteral(" KB, benötigt: ") +
           QString::number(bedarf / 1024) + QStringLiteral(" KB).");
}

std::optional<std::vector<uint32_t>> dbfSichtbareNummern(RunContext& context, const QString& datei)
{
    std::unique_ptr<tables::Db> q = context.engine().open(datei, tables::Share::Exclusive, true);
    if (!q || !q->isOpen())
        return std::nullopt;
    std::vector<uint32_t> nummern;
    // Record numbers start at 1 and gaps stay: of five records with 2 and 4 deleted, the result is
    // 1, 3, 5.
    for (uint32_t i = 1; i <= q->recordCount(); ++i)
        if (q->goTo(i) && !q->deleted())
            nummern.push_back(i);
    return nummern;
}

long long dbfSichtbareSaetze(RunContext& context, const QString& datei)
{
    const std::optional<std::vector<uint32_t>> nummern = dbfSichtbareNummern(context, datei);
    // A file without visible records gives 0, which stays distinct from -1 for an unreadable one.
    return nummern ? (long long)nummern->size() : -1;
}

int dbfDoppelteNummernZurueck(tables::Db& t, DbfKetten& ketten, const Protokollieren& schreiben)
{
    // Filled in record order, so the first holder of a number keeps it and the later one goes: if
    // records 3 and 7 clash, 7 is marked and counted.
    tables::Pruefnummern nummern;
    int zurueck = 0;
    for (uint32_t i = 1; i <= t.recordCount(); ++i) {
        if (!t.goTo(i))
            return -1;
        if (t.deleted()) {
            // A record already marked, for instance by dbfTexteZurueck, puts its chain out too,
            // but is not added to the count.
            ketten.zurueck(i);
            continue;
        }
        // Such a record does not reach nehmen(), so its number is not held against later records.
        if (ketten.bleibt(i))
            continue;
        tables::Pruefnummer n = tables::Pruefnummer::ausSatz(t);
        n.wer = QStringLiteral("Datensatz ") + QString::number(i) + QStringLiteral(" (") +
                t.str("NAME").trimmed() + QLatin1Char(')');
        const QString befund = nummern.nehmen(n, i);
        if (befund.isEmpty())
            continue;
        if (!t.deleteRecord())
            return -1;
        ++zurueck;
        ketten.zurueck(i);
        if (!schreiben(QStringLiteral("Datensatz ") + QString::number(i) +
                       QStringLiteral(", AVNummer ") + t.str("AVNR").trimmed() +
                       QStringLiteral(" ** ") + t.str("NAME").trimmed() +
                       QStringLiteral(" nicht zugefügt: ") + befund))
            return -1;
    }
    return zurueck;
}

QStringList dbfUmzuwandeln(RunContext& context, const QString& datei, const tables::Structure& ziel)
{
    std::unique_ptr<tables::Db> q = context.engine().open(datei, tables::Share::Exclusive, true);
    QStringList namen;
    if (!q || !q->isOpen())
        return namen;
    for (const feldwerte::Typwechsel& w : feldwerte::typwechsel(*q, ziel))
        namen << w.ziel.name;
    q->closeUnchanged(); // read only
    return namen;
}

namespace
{

// The text fields of a file of the fields `datei` that the table `pruefung` checks for has as
// text fields (a text into a field of another type is converted, and checked there).
QStringList textfelder(const tables::Structure& datei, const tables::Importwerte& pruefung)
{
    QStringList out;
    for (const tables::StructField& f : datei)
        if (const tables::StructField* z = pruefung.feld(f.name);
            (f.type == 'C' || f.type == 'M') && z && (z->type == 'C' || z->type == 'M'))
            out << f.name;
    return out;
}

} // namespace

QStringList dbfTextfelder(RunContext& context, const QString& datei, tables::Db& ziel)
{
    std::unique_ptr<tables::Db> q = context.engine().open(datei, tables::Share::Exclusive, true);
    if (!q || !q->isOpen())
        return {};
    const QStringList out =
        textfelder(q->structure(), tables::Importwerte(ziel.structure(), ziel.codePage()));
    q->closeUnchanged(); // read only
    return out;
}

int dbfTexteZurueck(RunContext& context, tables::Db& t, const QString& datei, bool kandidaten,
                    sys::CodePage leseCodepage, const DbfZeichensatz& zeichensatz,
                    const Protokollieren& schreiben)
{
    std::unique_ptr<tables::Db> q = context.engine().open(datei, tables::Share::Exclusive, true);
    if (!q || !q->isOpen())
        return -1;
    const tables::Importwerte pruefung(t.structure(), t.codePage());
    // The same choice that dbfTextfelder makes for the append, so the fields taken over as they
    // are held are the ones corrected here.
    const QStringList felder = textfelder(q->structure(), pruefung);
    // Notes are read as notes: one that cannot be read as written holds its record back.
    const tables::Quelltexte quelltexte(*q);
    // A field the file holds in another type than the table is converted by the rules of every
    // import: the table's append leaves it blank.
    const std::vector<feldwerte::Typwechsel> wechsel = feldwerte::typwechsel(*q, t.structure());
    // The dates the append copied as they are pass the date rule of every reader.
    const std::vector<feldwerte::Typwechsel> daten = feldwerte::datumsfelder(*q, t.structure());
    int zurueck = 0;
    uint32_t i = 0;
    for (uint32_t j = 1; j <= q->recordCount(); ++j) {
        if (!q->goTo(j))
            return -1;
        if (q->deleted())
            continue;
        // t holds only the undeleted records of the file, so i can fall behind j: if record 2 of
        // the file is deleted, its record 3 is record 2 of t. A table that has no such record ends
        // the check with -1.
        if (!t.goTo(++i))
            return -1;
        // Findings of all fields are gathered before anything is written, so that one protocol
        // entry gives every reason for the record.
        QString befund;
        std::vector<std::pair<QString, QString>> neu; // field, text as the file holds it
        for (const QString& f : felder) {
            QString unlesbar;
            const QString gelesen = quelltexte.text(f, unlesbar);
            const QString text = dbfText(gelesen, leseCodepage, zeichensatz);
            // The first test that objects decides for the field: a text that could not be read is
            // not judged further, and pruefung sees the converted text only when the character set
            // raised no objection.
            if (!unlesbar.isEmpty()) {
                befund += QLatin1Char(' ') + unlesbar;
            } else if (const QString z = dbfTextBefund(zeichensatz, gelesen, leseCodepage);
                       !z.isEmpty()) {
                befund += QLatin1Char(' ') + tables::feldBefund(f, z);
            } else if (const QString b = pruefung.befund(f, text); !b.isEmpty()) {
                befund += QLatin1Char(' ') + tables::feldBefund(f, b);
            } else if (text != gelesen) {
                // Only a text that changed in the conversion needs writing; an unchanged one
                // already stands in t as the engine read it.
                neu.emplace_back(f, text);
            }
        }
        std::vector<std::pair<tables::StructField, QVariant>> umgewandelt;
        for (const QString& b : feldwerte::umwandeln(*q, wechsel, umgewandelt))
            befund += QLatin1Char(' ') + b;
        for (const QString& b : feldwerte::datumsBefunde(*q, daten, umgewandelt, pruefung))
            befund += QLatin1Char(' ') + b;
        // A single finding is enough that neither texts nor converted values are written; the
        // record is then marked as the append left it.
        if (befund.isEmpty()) {
            for (const auto& [f, text] : neu)
                if (!t.putStr(f, text))
                    return -1;
            for (const auto& [f, wert] : umgewandelt)
                if (!feldwerte::feldSchreiben(t, f, wert))
                    return -1;
            continue;
        }
        if (!t.deleteRecord())
            return -1;
        ++zurueck;
        // The name is taken from the file and converted here, since the texts of a refused record
        // were not corrected in t. The number in the entry is i, the place in the new table, not
        // j.
        const QString wer =
            kandidaten
                ? QStringLiteral(", AVNummer ") + gezeigterWert(q->str("AVNR").trimmed()) +
                      QStringLiteral(" ** ") +
                      gezeigterWert(dbfText(q->str("NAME").trimmed(), leseCodepage, zeichensatz))
                : QStringLiteral(" ** ") +
                      gezeigterWert(dbfText(q->str("PRNAME").trimmed(), leseCodepage, zeichensatz));
        if (!schreiben(QStringLiteral("Datensatz ") + QString::number(i) + wer +
                       QStringLiteral(" nicht zugefügt:") + befund + kCrLf))
            return -1;
    }
    return zurueck;
}

} // namespace edk::imports
