// The repeat links (VRECNO) of records that travel: into a file of their own, back from one, or
// into another order. A link is a record number, good only in the table it was written for; so
// where records are copied, the link is either carried along by the copy's own numbering
// (VerweiseDerKopie) or found again by the chain the record belongs to (Ketten): the records of
// one AVNR and one time-index stem (tables::kettenSchluessel), ordered by the attempt number
// after the stem and then by record number. A link that cannot be found so is 0, never a number
// taken over blindly.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace tables
{

// The attempt number after a time index's stem ("…_03" -> 3); -1 when it has none.
int kettenPlatz(const QString& tindex);

// The chains of a candidate table.
class Ketten
{
  public:
    // The chains of the records of `db` not marked as deleted; nothing when a record cannot be
    // read. The record pointer is left where it stood.
    static std::optional<Ketten> lesen(Db& db);
    // Record `satz` with this AVNR and time index belongs to the table (a record appended).
    void eintragen(uint32_t satz, const QString& avnr, const QString& tindex);
    // The record of the chain of (`avnr`, `tindex`) that comes right before record `satz` of it
    // (the greatest attempt number below its own, then the greatest record number below its
    // own); 0 when there is none or the record belongs to no chain. A record not in the table
    // yet asks with kNeu: every member of its attempt number or below comes before it.
    static constexpr uint32_t kNeu = std::numeric_limits<uint32_t>::max();
    uint32_t vorgaenger(const QString& avnr, const QString& tindex, uint32_t satz) const;

  private:
    struct Glied {
        int platz;
        uint32_t satz;
    };
    QHash<QString, std::vector<Glied>> ketten_;
};

// Sets the link of every record of `db` (opened alone) that has one (VRECNO 1 or more) to the
// record right before it in its chain (Ketten::vorgaenger), 0 where there is none; `verloren` is
// told of each record whose link is dropped so (with the value it had) and may stop the run by
// false. Only values that differ are written. False when a record could not be read or written
// (db.lastError()) or `verloren` stopped it.
bool kettenVerweiseSetzen(Db& db, const std::function<bool(uint32_t satz, double war)>& verloren);

// The links of records copied from a table into a file of their own: the file's record of the
// same predecessor, 0 where the predecessor was not copied.
class VerweiseDerKopie
{
  public:
    // Record `quelle` of the table went into the file as its record `ziel`.
    void kopiert(uint32_t quelle, uint32_t ziel) { ziel_.insert(quelle, ziel); }
    // Writes the link of every copied record of `datei` (which still holds the table's value)
    // in the file's numbering. A value that names no record of the table (below 1, or above
    // `saetze`, its record count) is left as it is. False (datei.lastError()) when a record could
    // not be read or written.
    bool schreiben(Db& datei, uint32_t saetze = std::numeric_limits<uint32_t>::max()) const;

  private:
    QHash<uint32_t, uint32_t> ziel_;
};

} // namespace tables
