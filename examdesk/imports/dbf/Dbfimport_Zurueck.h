// Checks of the DBF import run on the file it reads: how many records it holds, whether the
// data path has room for it, and the rows of a file taken over whole (into a new table that
// replaces the target) that stay out: each is marked as deleted in the new table and named in
// the protocol; the caller packs the table. Those give the number of records taken out, -1 when
// a table could not be read or written.
#pragma once

#include "common/foundation/RunContext.h"
#include "common/tables/Tabellen_Engine.h"
#include "examdesk/imports/Dbf_Zeichensatz.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace edk::imports
{

struct DbfKetten;

// Writes one protocol entry; false when the protocol failed (the run ends).
using Protokollieren = std::function<bool(const QString&)>;

// The record numbers of the records of the DBF file `datei` not marked as deleted, in order;
// nothing when it cannot be read.
std::optional<std::vector<uint32_t>> dbfSichtbareNummern(RunContext& context, const QString& datei);
// How many they are; -1 when it cannot be read.
long long dbfSichtbareSaetze(RunContext& context, const QString& datei);
// After a failed write: the reason when the data path's disk has less room left than the copy
// of `datei` (table and memo file) needs, else empty.
QString dbfKeinPlatz(RunContext& context, const QString& datei);

// A record of the new table `t` whose exam number an earlier record holds in its period (the
// records of one chain do not count against each other). `ketten`: the chains of its records;
// a record held back puts its chain out (DbfKetten::zurueck), and the records of a chain that
// is out hold no numbers from there on.
int dbfDoppelteNummernZurueck(tables::Db& t, DbfKetten& ketten, const Protokollieren& schreiben);

// The fields of the file `datei` that a table of the fields `ziel` holds in another type or
// width: the whole-file append leaves them blank and dbfTexteZurueck converts them. Empty when
// the file cannot be read (the append then refuses what it cannot take).
// The text fields of the file `datei` that the table `ziel` has as text fields: dbfTexteZurueck
// looks at their values record by record, so the whole-file append takes them as the fields hold
// them. Empty when the file cannot be read.
QStringList dbfTextfelder(RunContext& context, const QString& datei, tables::Db& ziel);

QStringList dbfUmzuwandeln(RunContext& context, const QString& datei,
                           const tables::Structure& ziel);

// The texts of the new table `t` (the records of the file `datei`, in order) read by the file's
// code page (`leseCodepage`: the engine's reading, `zeichensatz`: the file's): a record with a
// text that would not arrive as written (the check of every import, Importwerte.h), or with a
// value in another type than the table's field that names no value of that type
// (common/grading/Feldwerte.h), or with a note that cannot be read as it was written (behind the
// end of a cut memo file, cut off: tables::Quelltexte), stays out; the others get their texts as
// the file holds them and their converted values. `kandidaten`: a candidate file (else an examiner
// file), for the names.
int dbfTexteZurueck(RunContext& context, tables::Db& t, const QString& datei, bool kandidaten,
                    sys::CodePage leseCodepage, const DbfZeichensatz& zeichensatz,
                    const Protokollieren& schreiben);

} // namespace edk::imports
