// The rows of certdesk's candidate list and how they are loaded and sorted, without widgets.
//
// A load reads the candidates of one period and part through the index "INNR" (JAHR + PNR, part
// 1) or "INNRG2" (JAHR_G + PNR_G, Teil 2) of the data path, from the first record of the period
// to the first record of another period, so the rest of the table is not read. Every record of
// the period counts as a candidate ("Prüflinge"); a record of the installation's trade area whose
// result (PP, Teil 2: PP_G) is above 0 is printable and becomes a row. Records marked as deleted
// are counted and listed like any other. Without the index file the whole table is read and the
// rows are put into exam-number order.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace edk
{
class RunContext;
}

namespace edk::certdesk
{

// One row: the seven elements the print run reads (`ALIST_`); the texts as stored in the record
// (the list shows them trimmed).
struct Listenzeile {
    QString jahr;      // 1 JAHR / JAHR_G
    QString pnr;       // 2 PNR / PNR_G
    QString name;      // 3 NAME
    QString gruppe;    // 4 PGRP / PGRP_G
    QString wh;        // 5 second character of WH (repetition number)
    QString teil;      // 6 first character of WH (part repeated)
    uint32_t satz = 0; // 7 record number in PRUEFUNG
};
using Zeilen = std::vector<Listenzeile>;

struct Ladeergebnis {
    bool geoeffnet = false; // PRUEFUNG could be opened and read in exam-number order
    int prueflinge = 0;     // records of the period
    Zeilen zeilen;          // printable rows, exam-number order
};

// Reads the period's rows (OPENDB "PRUEFUNG", closed again). `jeSatz` is called with the running
// candidate count after each record of the period.
Ladeergebnis ladeZeilen(edk::RunContext& context, const QString& zeitraum, bool teil2,
                        const QString& beruf, const std::function<void(int)>& jeSatz = {});

// The columns the list sorts by; the others do not sort.
enum class Sortierspalte { Jahr, PrNr, Name, Gruppe, Keine };
// Sorts ascending by the column, rows with equal keys keeping their order: "Jahr" and "Name" as
// text, "PrüfNr." by number (9 before 10), "Gruppe" by group then name as text.
void sortiere(Zeilen& zeilen, Sortierspalte spalte);

} // namespace edk::certdesk
