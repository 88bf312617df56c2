/*
 * Keeps the records of one repeater's chain together when a whole file is taken into a new table.
 * DbfKetten::lesen notes the chain of each record, zurueck() records which chains must stay out,
 * dbfKettenZurueck marks their remaining records as deleted, and dbfVorgaengerNeu works out the
 * links of the records that are left. All of this relies on the record numbers of the unpacked
 * table, so the pack may only come after the last step, and the new links are written after it.
 * The text functions build the protocol lines.
 */
#include "examdesk/imports/dbf/Dbfimport_Ketten.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/foundation/Importzeile.h"
#include "common/tables/Kettenverweise.h"
#include "common/tables/Pruefnummern.h"

#include <map>

namespace edk::imports
{

// With `alle` 3, 7, 9 and `abgelehnt` 7 the text names records 3, 7, 9 as the chain and ends in
// "Datensatz 7 ist abgelehnt". `warum` is appended directly, so it must bring its own leading
// blank.
QString folgeText(const QString& avnr, const QStringList& alle, const QStringList& abgelehnt,
                  const QString& warum)
{
    return QStringLiteral("die Wiederholer-Folge der Datensätze ") +
           alle.join(QStringLiteral(", ")) + QStringLiteral(" (AVNummer ") + gezeigterWert(avnr) +
           QStringLiteral(") wird nur ganz übernommen, Datensatz ") +
           abgelehnt.join(QStringLiteral(", ")) + warum;
}

QString ketteBleibtText(int zeile, const QString& avnr, const QString& name, const QString& folge)
{
    return QStringLiteral("Datensatz ") + QString::number(zeile) + QStringLiteral(", AVNummer ") +
           gezeigterWert(avnr) + QStringLiteral(" ** ") + gezeigterWert(name) +
           QStringLiteral(" nicht zugefügt: ") + folge +
           QStringLiteral(". Die Folge bleibt mit ihren Tabellen in der Auslagerung.");
}

QString vorgaengerFehltText(uint32_t vor)
{
    return QStringLiteral("Der vorherige Satz ") + QString::number(vor) +
           QStringLiteral(" der Datei ist nicht im Datenbestand, der Verweis auf ihn wurde "
                          "gelöscht.") +
           kCrLf;
}

QString kettenVorgaengerFehltText(const QString& avnr, const QString& tindex)
{
    return QStringLiteral("Zum Wiederholer-Satz (AVNummer ") + gezeigterWert(avnr.trimmed()) +
           (tindex.trimmed().isEmpty()
                ? QString()
                : QStringLiteral(", Zeitindex ") + gezeigterWert(tindex.trimmed())) +
           QStringLiteral(") ist kein vorheriger Satz seiner Folge im Datenbestand, der Verweis "
                          "wurde gelöscht.") +
           kCrLf;
}

std::optional<DbfKetten> DbfKetten::lesen(tables::Db& t)
{
    DbfKetten k;
    const bool felder = t.hasField(QStringLiteral("AVNR")) && t.hasField(QStringLiteral("TINDEX"));
    for (uint32_t i = 1; i <= t.recordCount(); ++i) {
        if (!t.goTo(i))
            return std::nullopt;
        // A record without a key also gets an entry, an empty one, because the index has to stay
        // record number minus 1. If AVNR or TINDEX is missing from the table, no record belongs to
        // a chain.
        k.kette.push_back(felder ? tables::kettenSchluessel(t.str(QStringLiteral("AVNR")),
                                                            t.str(QStringLiteral("TINDEX")))
                                 : QString());
        // Records already marked as deleted count too, so a chain of two with one held back is
        // still a chain of two.
        if (!k.kette.back().isEmpty())
            ++k.zeilen[k.kette.back()];
    }
    return k;
}

void DbfKetten::zurueck(uint32_t satz)
{
    if (satz == 0 || satz > kette.size())
        return;
    const QString& k = kette[satz - 1];
    // A chain of one record is not entered: holding back that record already keeps the whole chain
    // out.
    if (!k.isEmpty() && zeilen.value(k) > 1)
        bleiben.insert(k);
}

bool DbfKetten::bleibt(uint32_t satz) const
{
    return satz >= 1 && satz <= kette.size() && !kette[satz - 1].isEmpty() &&
           bleiben.contains(kette[satz - 1]);
}

int dbfKettenZurueck(tables::Db& t, const DbfKetten& ketten, const Protokollieren& schreiben)
{
    if (ketten.bleiben.isEmpty())
        return 0;
    // Per chain that stays: its records, and those held back themselves before.
    std::map<QString, std::pair<QStringList, QStringList>> folgen;
    // A first pass of its own, because each protocol line names the whole chain, later records
    // included, and because the second pass sets deletion marks that could no longer be told from
    // the earlier ones.
    for (uint32_t i = 1; i <= t.recordCount(); ++i) {
        if (!ketten.bleibt(i))
            continue;
        if (!t.goTo(i))
            return -1;
        auto& [alle, abgelehnt] = folgen[ketten.kette[i - 1]];
        alle << QString::number(i);
        if (t.deleted())
            abgelehnt << QString::number(i);
    }
    int zurueck = 0;
    for (uint32_t i = 1; i <= t.recordCount(); ++i) {
        if (!ketten.bleibt(i))
            continue;
        if (!t.goTo(i))
            return -1;
        // Only records newly marked here are counted, as the caller adds this number to those held
        // back before. For chain 3, 7, 9 with 7 already deleted, 3 and 9 are marked and the result
        // is 2, yet all three get a protocol line.
        if (!t.deleted()) {
            if (!t.deleteRecord())
                return -1;
            ++zurueck;
        }
        const auto& [alle, abgelehnt] = folgen[ketten.kette[i - 1]];
        const QString avnr = t.str(QStringLiteral("AVNR")).trimmed();
        if (!schreiben(ketteBleibtText(int(i), avnr, t.str(QStringLiteral("NAME")).trimmed(),
                                       folgeText(avnr, alle, abgelehnt)) +
                       kCrLf))
            return -1;
    }
    return zurueck;
}

std::optional<std::vector<std::optional<uint32_t>>>
dbfVorgaengerNeu(tables::Db& t, const Protokollieren& schreiben)
{
    const uint32_t n = t.recordCount();
    // Each record's number after the pack (0: it goes).
    std::vector<uint32_t> nachher(size_t(n) + 1, 0);
    // Counts the records that stay: of five records with 2 deleted, 1, 3, 4 and 5 become 1, 2, 3
    // and 4. Must run before the pack, which removes the deletion marks it reads.
    uint32_t bleibt = 0;
    for (uint32_t i = 1; i <= n; ++i) {
        if (!t.goTo(i))
            return std::nullopt;
        if (!t.deleted())
            nachher[i] = ++bleibt;
    }
    // Indexed by the record number after the pack, so entry 0 stays unused.
    std::vector<std::optional<uint32_t>> neu(size_t(bleibt) + 1);
    // Without the field there is no link to write; the empty entries say so, and this is not a
    // failure.
    if (!t.hasField(QStringLiteral("VRECNO")))
        return neu;
    // The chains of the records that stay.
    const std::optional<tables::Ketten> ketten = tables::Ketten::lesen(t);
    if (!ketten)
        return std::nullopt;
    for (uint32_t i = 1; i <= n; ++i) {
        if (!nachher[i])
            continue;
        if (!t.goTo(i))
            return std::nullopt;
        // The number from the file only tells that the record is a repeat; its value is not used
        // to find the predecessor.
        if (!(t.num(QStringLiteral("VRECNO")) >= 1))
            continue;
        const QString avnr = t.str(QStringLiteral("AVNR")),
                      tindex = t.str(QStringLiteral("TINDEX"));
        // Translates the predecessor's present number into the one after the pack. With record 2
        // of five deleted, a repeat in 4 that follows 3 gets neu[3] = 2. Entry 0 of `nachher` is
        // 0, so a predecessor of 0 gives link 0.
        const uint32_t satz = nachher[ketten->vorgaenger(avnr, tindex, i)];
        // A 0 is stored as a value and not left empty: the caller skips empty entries, and the
        // number from the file would then remain in VRECNO.
        neu[nachher[i]] = satz;
        if (!satz && !schreiben(QStringLiteral("Datensatz ") + QString::number(i) +
                                QStringLiteral(", AVNummer ") + gezeigterWert(avnr.trimmed()) +
                                QStringLiteral(" ** ") +
                                gezeigterWert(t.str(QStringLiteral("NAME")).trimmed()) +
                                QStringLiteral(": ") + kettenVorgaengerFehltText(avnr, tindex)))
            return std::nullopt;
    }
    return neu;
}

} // namespace edk::imports
