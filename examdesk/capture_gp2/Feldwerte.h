// Field writes of the Teil-2 capture: what a save or the manual Teil-1 value writes into the
// candidate's record, computed first as a list (tested without a table) and then applied to the
// open, locked record in order.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <vector>

namespace edk::gp2
{

struct Feldwert {
    QString feld;
    QString text{};       // character fields
    bool logisch = false; // true: a logical field with value `wert`
    bool wert = false;
};
using Feldwerte = std::vector<Feldwert>;

// Applies the writes to the current record of `db` (the caller holds the record lock), decides
// its pass flag OK from the record as they leave it (bestehenFestlegen) and flushes it. False
// when a write or the flush failed: the record then holds its old values, the flag among them.
[[nodiscard]] bool schreibe(tables::Db& db, const Feldwerte& werte);

// The first text field whose value is longer than the field of `db`; empty when all fit.
QString zuLang(const tables::Db& db, const Feldwerte& werte);

// The value written for `feld`, or a null text when the list does not write it.
QString geschrieben(const Feldwerte& werte, const QString& feld);

} // namespace edk::gp2
