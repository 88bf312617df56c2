// Small helpers every record operation of the candidate window shares: attaching the index
// files of PRUEFUNG, the key forms the indexes hold, period identifiers and number texts.
#pragma once

#include "common/tables/Ordnungssuche.h"

#include <QString>

namespace edk
{
class RunContext;
}

namespace edk::candidates
{

// Attaches every index file of PRUEFUNG that exists in the data path (INAVNR, INNAME, INNR,
// INNRG2, INTIND and the imports' INPERSNR), so that every write keeps all of them current.
// A lookup through them (tables::suche) tells an order that is missing or refused from a key
// that is not there.
tables::Ordnungen indexeAnhaengen(const RunContext& context, tables::Db& db);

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
