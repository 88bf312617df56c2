/*
 * Turns a period and a number into one comparable key and keeps, for each of the two parts, a
 * multimap from key to holders and a vector from record number to that record's key. The first
 * check or note fills both from the table; later notes update them without reading it again. A
 * check looks up the row's key and passes over the holders that do not count against it, while a
 * note uses the vector to find the key a record gives up. The two structures have to change
 * together, or a number stays taken after its record has dropped it.
 */
#include "common/tables/Pruefnummern.h"

#include "common/foundation/Funktionen_Diverse.h"
#include "common/tables/Ordnungssuche.h"

#include <algorithm>
#include <array>

namespace tables
{

QString pruefnummerSchluessel(const QString& periode, const QString& nummer)
{
    const QString p = periode.trimmed().toUpper();
    QString n = nummer.trimmed().toUpper();
    if (p.isEmpty() || n.isEmpty())
        return {};
    const bool ziffern = std::all_of(n.cbegin(), n.cend(), [](QChar c) { return c.isDigit(); });
    if (ziffern) {
        // Stops one short of the end so that a number of nothing but zeros keeps its last digit:
        // "007" becomes "7" and "000" becomes "0", while "0A7" is not all digits and stays as it
        // is.
        qsizetype i = 0;
        while (i + 1 < n.size() && n[i] == QLatin1Char('0'))
            ++i;
        n = n.mid(i);
    }
    return p + QLatin1Char('|') + n;
}

QString kettenStamm(const QString& tindex)
{
    return tindex.left(22);
}

QString kettenSchluessel(const QString& avnr, const QString& tindex)
{
    const QString a = avnr.trimmed(), stamm = kettenStamm(tindex).trimmed();
    if (a.isEmpty() || stamm.isEmpty())
        return {};
    return a + QLatin1Char('|') + stamm;
}

Pruefnummer Pruefnummer::ausSatz(Db& db)
{
    auto feld = [&](const char* name) {
        // A field the table lacks reads as empty, which leads to an empty key, and an empty key is
        // neither checked nor entered.
        const QString f = QString::fromLatin1(name);
        return db.hasField(f) ? db.str(f).trimmed() : QString();
    };
    return {feld("JAHR"),
            feld("PNR"),
            feld("JAHR_G"),
            feld("PNR_G"),
            QStringLiteral("Satz ") + QString::number(db.recno()) + QStringLiteral(" (") +
                feld("NAME") + QLatin1Char(')'),
            kettenSchluessel(feld("AVNR"), feld("TINDEX"))};
}

QString Pruefnummern::Halter::genannt() const
{
    return gespeichert ? QStringLiteral("Satz ") + QString::number(recno) + QStringLiteral(" (") +
                             wer + QLatin1Char(')')
                       : wer;
}

void Pruefnummern::eintragen(int teil, const QString& key, const Halter& h)
{
    if (key.isEmpty())
        return;
    belegt_[teil].emplace(key, h); // the first holder stays the one named (equal_range order)
    if (h.recno)
        schluesselVon(teil, h.recno) = key;
}

QString& Pruefnummern::schluesselVon(int teil, uint32_t recno)
{
    // The record number is the index itself, so slot 0 stays unused. Records appended during the
    // run lie past the end, and doubling keeps them cheap: with 101 slots, record 101 grows the
    // vector to 202. Growth invalidates references returned earlier.
    std::vector<QString>& v = vonSatz_[teil];
    if (recno >= v.size())
        v.resize(std::max<size_t>(size_t(recno) + 1, v.size() * 2));
    return v[recno];
}

void Pruefnummern::lesen()
{
    // Set before the reading, so that a null table or a read that breaks off is not tried again by
    // the next call.
    gelesen_ = true;
    if (!db_)
        return;
    const uint32_t zurueck = db_->recno();
    const uint32_t anzahl = db_->recordCount();
    for (int teil = 0; teil < 2; ++teil) {
        belegt_[teil].reserve(anzahl);
        vonSatz_[teil].resize(size_t(anzahl) + 1);
    }
    {
        // One pass over the table that writes nothing: its records are read in windows, their
        // fields by position (as Pruefnummer::ausSatz reads them by name).
        const std::unique_ptr<Db::Pass> pass = db_->readPass();
        int stelle[7];
        for (int k = 0; k < 7; ++k)
            stelle[k] = db_->fieldPos(QString::fromLatin1(
                std::array{"JAHR", "PNR", "JAHR_G", "PNR_G", "NAME", "AVNR", "TINDEX"}[k]));
        const auto feld = [&](int k) {
            return stelle[k] >= 0 ? db_->strAt(stelle[k]).trimmed() : QString();
        };
        for (uint32_t i = 1; i <= anzahl; ++i) {
            // A record that cannot be read may hold any number: nothing is free then.
            if (!db_->goTo(i)) {
                // Holders entered before this record stay in the maps, but pruefen looks at
                // unlesbar_ first, so the partial set decides nothing.
                unlesbar_ = satzNichtLesbarText(*db_, i);
                break;
            }
            if (db_->deleted())
                continue;
            // The name only: the text that names the record is made when a finding needs it.
            const Halter h{i, feld(4), true, kettenSchluessel(feld(5), feld(6))};
            eintragen(0, pruefnummerSchluessel(feld(0), feld(1)), h);
            eintragen(1, pruefnummerSchluessel(feld(2), feld(3)), h);
        }
    }
    // Runs once the pass has gone out of scope; a pointer that stood outside the records is left
    // alone.
    if (zurueck >= 1 && zurueck <= anzahl)
        db_->goTo(zurueck);
}

QString Pruefnummern::pruefen(const Pruefnummer& row, uint32_t eigener)
{
    lesenEinmal();
    if (!unlesbar_.isEmpty())
        return unlesbar_ + edk::kCrLf;
    const QString keys[2] = {pruefnummerSchluessel(row.jahr, row.pnr),
                             pruefnummerSchluessel(row.jahrG, row.pnrG)};
    const QString nummern[2] = {row.pnr.trimmed(), row.pnrG.trimmed()};
    const QString perioden[2] = {row.jahr.trimmed(), row.jahrG.trimmed()};
    QString befund;
    for (int teil = 0; teil < 2; ++teil) {
        if (keys[teil].isEmpty())
            continue;
        // The first holder that is neither the record the row updates nor of the row's chain.
        const auto [von, bis] = belegt_[teil].equal_range(keys[teil]);
        // With eigener 0 no holder is passed over as the row's own, and a row without a chain is
        // measured against every holder. With eigener 12 and holders 12 and 40, the finding names
        // 40 unless it shares the row's chain.
        const auto it = std::find_if(von, bis, [&](const auto& h) {
            return !(eigener && h.second.recno == eigener) &&
                   (row.kette.isEmpty() || h.second.kette != row.kette);
        });
        if (it == bis)
            continue;
        befund += QStringLiteral("Prüfnummer Teil %1 >").arg(teil + 1) + nummern[teil] +
                  QStringLiteral("< ist im Zeitraum ") + perioden[teil] +
                  QStringLiteral(" schon vergeben an ") + it->second.genannt() + QLatin1Char('.') +
                  edk::kCrLf;
    }
    return befund;
}

void Pruefnummern::merken(const Pruefnummer& row, uint32_t recno)
{
    lesenEinmal();
    const QString keys[2] = {pruefnummerSchluessel(row.jahr, row.pnr),
                             pruefnummerSchluessel(row.jahrG, row.pnrG)};
    for (int teil = 0; teil < 2; ++teil) {
        if (recno) {
            // The record's former number of this part is free again.
            QString& alt = schluesselVon(teil, recno);
            // Only a changed key is given up: when record 12 goes from "2024|7" to "2024|8", its
            // entry under the old key goes and other holders there stay. A number that is now
            // empty frees the old key too, and nothing replaces it.
            if (!alt.isEmpty() && alt != keys[teil]) {
                const auto [von, bis] = belegt_[teil].equal_range(alt);
                if (const auto h = std::find_if(
                        von, bis, [&](const auto& x) { return x.second.recno == recno; });
                    h != bis)
                    belegt_[teil].erase(h);
                alt.clear();
            }
        }
        if (keys[teil].isEmpty())
            continue;
        const auto [von, bis] = belegt_[teil].equal_range(keys[teil]);
        if (recno && std::any_of(von, bis, [&](const auto& x) { return x.second.recno == recno; }))
            continue; // the record holds it already
        // A row noted first with record 0 and again once it is stored has its entry rewritten in
        // place; a second entry would leave a holder without a record behind, which would later
        // count against the record itself if it has no chain.
        if (const auto it = std::find_if(
                von, bis,
                [&](const auto& x) { return x.second.recno == 0 && x.second.kette == row.kette; });
            it != bis && recno) {
            it->second = {recno, row.wer, false, row.kette}; // the row has its record now
            schluesselVon(teil, recno) = keys[teil];
        } else {
            eintragen(teil, keys[teil], {recno, row.wer, false, row.kette});
        }
    }
}

} // namespace tables
