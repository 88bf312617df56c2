// Small helpers every record operation of the candidate window shares: attaching the index
// files of PRUEFUNG, the key forms the indexes hold, period identifiers and number texts.
#pragma once

#include <QString>
#include <map>

namespace tables
{
class Db;
}

namespace edk
{
class RunContext;
}

namespace edk::candidates
{

// Attaches every index file of PRUEFUNG that exists in the data path (INAVNR, INNAME, INNR,
// INNRG2, INTIND and the imports' INPERSNR), so that every write keeps all of them current.
// Returns the order number of each attached file by its name.
std::map<QString, int> indexeAnhaengen(const RunContext& context, tables::Db& db);
// Seeks `key` in the order `name`; false when that index is not attached or nothing matched.
bool suche(tables::Db& db, const std::map<QString, int>& orders, const QString& name,
           const QString& key);

// Upper case as the index expression Upper(NAME) makes it: byte-wise in the table's code page
// (umlauts upper-cased, "ß" kept), not Unicode's "SS".
QString indexUpper(const QString& text);

// "2024WI" from a year and the winter box.
QString zeitraumKennung(int year, bool winter);
// The numeric value of a stored number text (decimal comma or point); 0 for none.
double zahlWert(const QString& text);
// The record the table stands on is locked in Teil 1 and Teil 2.
bool beideGesperrt(tables::Db& db);

} // namespace edk::candidates
