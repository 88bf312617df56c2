/*
 * Renews the record numbers held in VRECNO in two independent ways. kettenVerweiseSetzen first
 * reads the table into Ketten, then walks it again and asks vorgaenger for each link;
 * VerweiseDerKopie translates old numbers through the pairs that kopiert collected. Both write and
 * flush record by record, so a run that ends with false keeps the links already changed.
 */
#include "common/tables/Kettenverweise.h"

#include "common/tables/Pruefnummern.h"

namespace tables
{

namespace
{
const QString kVrecno = QStringLiteral("VRECNO");
const QString kAvnr = QStringLiteral("AVNR");
const QString kTindex = QStringLiteral("TINDEX");

// The record number a link value names; 0 for none.
uint32_t satzVon(double wert)
{
    // The range is tested before the cast, since converting a double outside it is undefined; NaN
    // fails the test too and gives 0.
    return wert >= 1 && wert <= 4294967295.0 ? uint32_t(wert) : 0;
}
} // namespace

int kettenPlatz(const QString& tindex)
{
    const QString rest = tindex.mid(kettenStamm(tindex).size()).trimmed();
    if (!rest.startsWith(QLatin1Char('_')))
        return -1;
    bool ok = false;
    const int n = rest.mid(1).toInt(&ok);
    return ok && n >= 0 ? n : -1;
}

std::optional<Ketten> Ketten::lesen(Db& db)
{
    Ketten k;
    // Missing fields give empty chains, not a failure: vorgaenger then answers 0 throughout.
    if (!db.hasField(kAvnr) || !db.hasField(kTindex))
        return k;
    const uint32_t stand = db.recno();
    const uint32_t n = db.recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!db.goTo(r))
            return std::nullopt;
        if (!db.deleted())
            k.eintragen(r, db.str(kAvnr), db.str(kTindex));
    }
    if (stand >= 1 && stand <= n)
        (void)db.goTo(stand);
    return k;
}

void Ketten::eintragen(uint32_t satz, const QString& avnr, const QString& tindex)
{
    const QString schluessel = kettenSchluessel(avnr, tindex);
    // Records without a key are left out, so that they do not form one common chain.
    if (!schluessel.isEmpty())
        ketten_[schluessel].push_back({kettenPlatz(tindex), satz});
}

uint32_t Ketten::vorgaenger(const QString& avnr, const QString& tindex, uint32_t satz) const
{
    const auto it = ketten_.constFind(kettenSchluessel(avnr, tindex));
    if (it == ketten_.constEnd())
        return 0;
    const int platz = kettenPlatz(tindex);
    const auto vor = [](const Glied& a, const Glied& b) {
        return a.platz < b.platz || (a.platz == b.platz && a.satz < b.satz);
    };
    const Glied selbst{platz, satz};
    const Glied* best = nullptr;
    // The members are not kept sorted, hence the full scan. With (attempt, record) members (1,10),
    // (2,14) and (2,20), record 20 gets 14, and a new record of attempt 2 gets 20.
    for (const Glied& g : *it)
        if (vor(g, selbst) && (!best || vor(*best, g)))
            best = &g;
    return best ? best->satz : 0;
}

bool kettenVerweiseSetzen(Db& db, const std::function<bool(uint32_t satz, double war)>& verloren)
{
    if (!db.hasField(kVrecno))
        return true;
    const std::optional<Ketten> ketten = Ketten::lesen(db);
    if (!ketten)
        return false;
    const uint32_t n = db.recordCount();
    for (uint32_t r = 1; r <= n; ++r) {
        if (!db.goTo(r))
            return false;
        const double war = db.num(kVrecno);
        if (db.deleted() || !(war >= 1))
            continue;
        const uint32_t vor = ketten->vorgaenger(db.str(kAvnr), db.str(kTindex), r);
        if (double(vor) != war && !(db.putNum(kVrecno, double(vor)) && db.flush()))
            return false;
        // The callback runs after the 0 is written, so stopping here does not bring this record's
        // link back.
        if (vor == 0 && verloren && !verloren(r, war))
            return false;
    }
    return true;
}

bool VerweiseDerKopie::schreiben(Db& datei, uint32_t saetze) const
{
    if (!datei.hasField(kVrecno))
        return true;
    // Run this once per copy: a second pass would take the new numbers for the table's. With 5
    // copied to 1 and 9 to 2, a link 5 in record 2 becomes 1, and a link 7 becomes 0.
    for (auto it = ziel_.constBegin(); it != ziel_.constEnd(); ++it) {
        if (!datei.goTo(it.value()))
            return false;
        const double war = datei.num(kVrecno);
        if (satzVon(war) == 0 || satzVon(war) > saetze)
            continue; // names no record
        const uint32_t wird = ziel_.value(satzVon(war), 0);
        if (war != double(wird) && !(datei.putNum(kVrecno, double(wird)) && datei.flush()))
            return false;
    }
    return true;
}

} // namespace tables
