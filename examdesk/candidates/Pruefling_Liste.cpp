/*
 * Builds and sorts the candidate list from PRUEFUNG. A record is read into Satzwerte, tested
 * against the filter by passtWerte and turned into a row of texts by zeileAus; listeAufbauen does
 * this for the whole table, while passt and listenZeile apply the same steps to the record the
 * table stands on. Sorting works on the finished rows through separate text keys. The column
 * constants count from 1, the cells from 0, hence the "- 1" at each direct access.
 */
#include "examdesk/candidates/Pruefling_Liste.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/grading/Ergebnis.h"
#include "common/grading/Tabellenadapter.h"
#include "common/grading/Teil1Ergebnis.h"
#include "common/tables/Berufe.h"
#include "common/tables/Satzfolge.h"
#include "common/tables/Tabellen_Kontext.h"
#include "common/tables/Tabellen_Zugriff.h"

namespace edk::candidates
{

namespace
{
QString teilFeld(const char* field, bool part2)
{
    return QLatin1String(field) + (part2 ? QStringLiteral("_G") : QString());
}
} // namespace

// Mode 2 yields the bare year, mode 3 the year plus the last two characters of half: 2023 and a
// half ending in "WI" give "2023WI". Other modes yield an empty text, which passtWerte takes as no
// restriction.
QString zeitraumFilter(int periodMode, int year, const QString& half)
{
    if (periodMode == 2)
        return QString::number(year);
    if (periodMode == 3)
        return QString::number(year) + half.right(2);
    return {};
}

namespace
{
// The fields of one record that the list reads, each read once.
struct Satzwerte {
    QString beruf, wh, jahr, pnr, pgrp, name, avnr;
    // ok stays false in a part 1 list, because the stored result is then not evaluated.
    bool zu1, zu2, ok;
    Satzwerte(tables::Db& db, bool part2)
        : beruf(db.str(QStringLiteral("BERUF"))), wh(db.str(QStringLiteral("WH"))),
          jahr(db.str(teilFeld("JAHR", part2))), pnr(db.str(teilFeld("PNR", part2))),
          // The name without the blanks that pad the field: a padded name is wider than its
          // column and would be cut off.
          pgrp(db.str(teilFeld("PGRP", part2))), name(db.str(QStringLiteral("NAME")).trimmed()),
          avnr(db.str(QStringLiteral("AVNR"))), zu1(db.log(QStringLiteral("ZU1"))),
          zu2(db.log(QStringLiteral("ZU2"))),
          // Passed as every print says it: decided from the stored parts, not the flag OK.
          ok(part2 && gespeichertBestanden(DbSatz(db)))
    {
    }
};

bool passtWerte(const Satzwerte& w, const ListenFilter& f)
{
    // BERUF is compared untrimmed, so the filter must hold the code in its stored form.
    if (f.nurBeruf && w.beruf != f.beruf)
        return false;
    if (f.nurWiederholer && leadingNumber(w.wh) == 0)
        return false;
    // A record counts as locked when both flags are set; one alone does not hide it.
    if (!f.gesperrteZeigen && w.zu1 && w.zu2)
        return false;
    // A filter of "2024" matches "2024SO" and "2024WI" through the first four characters, while
    // "2024WI" needs the full period.
    if (!f.zeitraum.isEmpty() && w.jahr != f.zeitraum && w.jahr.left(4) != f.zeitraum)
        return false;
    const QString gruppe = f.gruppe.trimmed();
    return gruppe.isEmpty() || gruppe == w.pgrp.trimmed();
}

// The order of the cells must agree with the column constants and with the eleven cells of
// platzhalterZeile, since sorting, export and pick-up address them by position.
ListenZeile zeileAus(const RunContext& context, const Satzwerte& w, uint32_t recno)
{
    const QString avnr = w.avnr.trimmed();
    return {w.name.left(3),
            w.jahr,
            w.pnr,
            w.name,
            w.pgrp,
            w.wh.right(1),
            w.wh.left(1),
            w.ok ? QStringLiteral("OK") : QString(),
            w.zu1 && w.zu2 ? QStringLiteral("* ") + avnr : avnr,
            berufName(context, w.beruf),
            QString::number(recno)};
}

void nimm(const RunContext& context, tables::Db& db, const ListenFilter& f,
          std::vector<ListenZeile>& out)
{
    if (db.deleted())
        return;
    const Satzwerte w(db, f.part2);
    if (passtWerte(w, f))
        out.push_back(zeileAus(context, w, db.recno()));
}
} // namespace

bool passt(tables::Db& db, const ListenFilter& f)
{
    return !db.deleted() && passtWerte(Satzwerte(db, f.part2), f);
}

// Applies no filter and does not look at the deletion mark; a caller that needs either asks passt
// first.
ListenZeile listenZeile(const RunContext& context, tables::Db& db, bool part2)
{
    return zeileAus(context, Satzwerte(db, part2), db.recno());
}

ListenZeile platzhalterZeile()
{
    ListenZeile z;
    for (int i = 1; i <= 11; ++i)
        z << QString();
    z[kName - 1] = QStringLiteral("kein Eintrag");
    // Record number 0 marks the row as no record: the list print and the export both skip it.
    z[kRecno - 1] = QStringLiteral("0");
    return z;
}

ListenErgebnis listeAufbauen(RunContext& context, const ListenFilter& f)
{
    ListenErgebnis r;
    r.zeilen.reserve(4096);
    if (!tables::OPENDB(context, QStringLiteral("PRUEFUNG")))
        return r;
    tables::Db& db = *context.runTables().SERVER_PRUEFUNG;
    r.ok = true;
    // Counts the records the filter drops as well, and serves as the upper bound of the walk.
    r.gesamt = db.recordCount();
    // The records are read once in record order and then put into the order of INNR / INNRG2
    // (period, then exam number, equal keys by record number): the same order as a walk
    // through the index, without its page-by-page positioning.
    for (uint32_t n = 1; n <= r.gesamt; ++n)
        if (db.goTo(n))
            nimm(context, db, f, r.zeilen);
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(r.zeilen.size());
    for (size_t i = 0; i < r.zeilen.size(); ++i)
        keys.emplace_back(r.zeilen[i][kJahr - 1] + r.zeilen[i][kPrnr - 1], i);
    // The rows were collected by ascending record number, so a stable sort leaves equal keys in
    // that order.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<ListenZeile> sorted;
    sorted.reserve(keys.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(r.zeilen[k.second]));
    r.zeilen = std::move(sorted);
    db.closeUnchanged();
    return r;
}

// Makes text comparison follow numeric order: the leading digits are padded with zeros to the full
// width of the text, blanks included. "12a " becomes "0012", " 7 " becomes "007", and text without
// leading digits becomes all zeros. Cells of one column need equal widths for this to hold.
QString gepolsterteZahl(const QString& text)
{
    const QString t = text.trimmed();
    int n = 0;
    while (n < t.size() && t.at(n).isDigit())
        ++n;
    const QString digits = n ? QString::number(t.left(n).toLongLong()) : QStringLiteral("0");
    // Truncation matters for an empty text: its width of 0 turns the "0" back into an empty key.
    return digits.rightJustified(text.size(), QLatin1Char('0'), true);
}

void sortiereListe(std::vector<ListenZeile>& rows, int column)
{
    if (rows.size() < 2)
        return;
    auto cell = [](const ListenZeile& z, int c) { return z.value(c - 1); };
    std::function<QString(const ListenZeile&)> key;
    bool descending = false;
    switch (column) {
    case kJahr:
        key = [&](const ListenZeile& z) {
            return cell(z, kJahr) + gepolsterteZahl(cell(z, kPrnr));
        };
        break;
    case kPrnr:
        key = [&](const ListenZeile& z) { return gepolsterteZahl(cell(z, kPrnr)); };
        break;
    case kName:
        // The name ends in a character below the blank, so that a name sorts before its
        // longer forms ("Berg" before "Berg, Anna"), as the padded field did.
        key = [&](const ListenZeile& z) {
            // The padded record number puts equal names in record order: 12 as "0000012" comes
            // before 100 as "0000100".
            return cell(z, kName) + QChar(1) + cell(z, kRecno).rightJustified(7, QLatin1Char('0'));
        };
        break;
    case kPgrp:
        key = [&](const ListenZeile& z) {
            return gepolsterteZahl(cell(z, kPgrp)) + cell(z, kName);
        };
        break;
    case kWh:
    case kTeil:
    case kAvnr:
        key = [&, column](const ListenZeile& z) { return cell(z, column); };
        break;
    case kOk:
        key = [&](const ListenZeile& z) { return cell(z, kOk); };
        // "OK" is greater than the empty text, so descending order puts the passed candidates
        // first.
        descending = true;
        break;
    default:
        return;
    }
    // Each key is built once; the rows are then ordered by their keys.
    std::vector<std::pair<QString, size_t>> keys;
    keys.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(key(rows[i]), i);
    tables::ASORTEXACT<std::pair<QString, size_t>>(
        keys, 1, -1, [descending](const auto& a, const auto& b) {
            // Swapping the operands, rather than negating the result, keeps equal keys unordered
            // both ways, as a sort comparison requires.
            return descending ? b.first < a.first : a.first < b.first;
        });
    std::vector<ListenZeile> sorted;
    sorted.reserve(rows.size());
    for (const auto& k : keys)
        sorted.push_back(std::move(rows[k.second]));
    rows = std::move(sorted);
}

// An empty result permits the pick, as does an ownerKind other than GP1 and GP2. The period check
// comes second and replaces the message about the wrong part. Years are compared as text: a limit
// of "2023" refuses "2022SO" but accepts "2023SO", because a text that begins with the limit is
// not smaller than it.
QString pickVerweigerung(const QString& ownerKind, bool part2, const QString& jahr,
                         const QString& zeitGP1, const QString& zeitGP2)
{
    QString msg;
    if (ownerKind == QLatin1String("GP1")) {
        if (part2)
            msg = QStringLiteral("Sie riefen die Suche aus dem GP1-Erfassungsfenster auf.\r\nSie "
                                 "können dann nicht mit einem GP2-Prüfling zurückkehren !");
        if (zeitGP1.left(4) > jahr)
            msg = QStringLiteral("Der Prüfling hat einen nicht zulässigen Prüfzeitraum !\r\nÄndern "
                                 "Sie die untere Grenze für GP1 in den Systemeinstellungen.");
    }
    if (ownerKind == QLatin1String("GP2")) {
        if (!part2)
            msg = QStringLiteral("Sie riefen die Suche aus dem GP2-Erfassungsfenster auf.\r\nSie "
                                 "können dann nicht mit einem GP1-Prüfling zurückkehren !");
        if (zeitGP2.left(4) > jahr)
            msg = QStringLiteral("Der Prüfling hat einen nicht zulässigen Prüfzeitraum !\r\nÄndern "
                                 "Sie die untere Grenze für GP2 in den Systemeinstellungen.");
    }
    return msg;
}

} // namespace edk::candidates
