// The candidate list of the candidate database window as plain functions: which records of
// PRUEFUNG a filter lets through, the eleven-element row of a record, the sort keys of the
// column headers and the rules that refuse a pick. The window only shows what these return.
#pragma once

#include "common/tables/Berufe.h"
#include "examdesk/candidates/Pruefling_Schnittstellen.h"

#include <QString>
#include <cstdint>
#include <vector>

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

// Column positions of a list row (1-based, as the header clicks count them).
enum Spalte { kAlpha = 1, kJahr, kPrnr, kName, kPgrp, kWh, kTeil, kOk, kAvnr, kBeruf, kRecno };

struct ListenFilter {
    bool part2 = false;
    bool nurBeruf = false;        // CHK12: only the installation's trade area
    QString beruf{};              // the code compared with BERUF (the setting Beruf)
    bool nurWiederholer = false;  // CHK9
    bool gesperrteZeigen = false; // CHK13
    QString zeitraum{};           // "", a year "2024" or a period "2024WI"
    QString gruppe{};             // SLE12
};

// The period filter of a period mode (1 none, 2 the year, 3 year + half-year).
QString zeitraumFilter(int periodMode, int year, const QString& half);

// True when the record the table stands on passes every test of the filter.
bool passt(tables::Db& db, const ListenFilter& f);
// The row of the record the table stands on.
ListenZeile listenZeile(const RunContext& context, tables::Db& db, bool part2);
// The row shown when nothing matched.
ListenZeile platzhalterZeile();
using tables::berufName; // the trade area's name (common/tables/Berufe.h)

struct ListenErgebnis {
    bool ok = false;     // false: PRUEFUNG could not be opened (OPENDB told the user)
    uint32_t gesamt = 0; // records in the table, deleted ones included
    std::vector<ListenZeile> zeilen;
};
// Reads PRUEFUNG in the order of INNR (Teil 1) or INNRG2 (Teil 2) and keeps the passing rows.
ListenErgebnis listeAufbauen(RunContext& context, const ListenFilter& f);

// "12   " -> "00012": the value of the leading digits, zero-padded to the text's length.
QString gepolsterteZahl(const QString& text);
// Sorts by the key of a header click (column 1..11); "Beruf" and unknown columns keep the order.
void sortiereListe(std::vector<ListenZeile>& rows, int column);

// The refusal of a pick for an owner kind ("GP1", "GP2", other), the list's part and the row's
// period; the last failing rule's message wins. Empty when the pick may go on.
QString pickVerweigerung(const QString& ownerKind, bool part2, const QString& jahr,
                         const QString& zeitGP1, const QString& zeitGP2);

} // namespace edk::candidates
