// A repeater's chain on the DBF import's way back, on both roads (row by row, the whole file).
//
// The records of one chain (tables::kettenSchluessel: one AVNR and time-index stem, one person's
// attempts) come back whole or stay out whole: a chain of more than one row with a refused row
// stays out with every row, named row by row in the protocol, and its task tables stay in the
// move-out folder. A repeat (VRECNO not 0) is linked to the record of its chain that comes right
// before it (tables::Ketten), found by the chain, never by the number in the file (a file may
// have been written with the numbers of another table); where the predecessor is nowhere, the
// link is 0, named in the protocol. Here: the protocol lines both roads write, and the whole-file
// road's steps on the new table (the row-by-row road checks its rows before it writes them).
#pragma once

#include "common/tables/Tabellen_Engine.h"
#include "examdesk/imports/dbf/Dbfimport_Zurueck.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

namespace edk::imports
{

// The words that name a chain that stays out whole: its rows `alle` (AVNR `avnr`, trimmed) and its
// refused rows `abgelehnt`, followed by `warum` (" ist abgelehnt" where a check refused them).
QString folgeText(const QString& avnr, const QStringList& alle, const QStringList& abgelehnt,
                  const QString& warum = QStringLiteral(" ist abgelehnt"));
// The protocol line of row `zeile` (its AVNR and name, trimmed) of a chain that stays out whole,
// named by `folge` (folgeText); without its line end.
QString ketteBleibtText(int zeile, const QString& avnr, const QString& name, const QString& folge);

// The protocol line of a repeat whose predecessor, record `vor` of the file, is in the data path
// nowhere: its link is dropped. Ends in CR LF.
QString vorgaengerFehltText(uint32_t vor);
// The protocol line of a repeat (AVNR `avnr`, time index `tindex`) whose chain has no record
// before it, in the file or in the data path: its link is dropped. Ends in CR LF.
QString kettenVorgaengerFehltText(const QString& avnr, const QString& tindex);

// The chains of the records of a new table filled with a whole file, as the whole-file road
// checks them in record order.
struct DbfKetten {
    std::vector<QString> kette; // per record (index: record number - 1); empty: none
    QHash<QString, int> zeilen; // records per chain
    // The chains of more than one record in which a record is held back: none of their records
    // goes in, and from the first held-back one on their records hold no exam numbers.
    QSet<QString> bleiben;

    // The chains of the records of `t`; nothing when a record cannot be read.
    static std::optional<DbfKetten> lesen(tables::Db& t);
    // Record `satz` is held back: its chain of more than one record stays out.
    void zurueck(uint32_t satz);
    // Whether record `satz` belongs to a chain that stays out.
    bool bleibt(uint32_t satz) const;
};

// Every record of `t` of a chain that stays out (`ketten.bleiben`) is marked as deleted, and each
// of the chain's records named with the chain in the protocol. The number of records taken out
// here, -1 when a record could not be read or marked, or the protocol failed.
int dbfKettenZurueck(tables::Db& t, const DbfKetten& ketten, const Protokollieren& schreiben);

// The VRECNO of each repeat of `t` that stays (not marked as deleted), as its record number
// after the pack: the record of its chain that stays and comes right before it; 0, named in the
// protocol, where there is none. Per record number after the pack, the value to write (nothing:
// the record is no repeat); nothing at all when a record could not be read or the protocol
// failed.
std::optional<std::vector<std::optional<uint32_t>>>
dbfVorgaengerNeu(tables::Db& t, const Protokollieren& schreiben);

} // namespace edk::imports
