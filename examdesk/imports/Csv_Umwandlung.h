// The conversion step of the CSV import run: the window's records turned into typed values by
// the field types of the candidate table, ready for the preview's check; and the two small rules
// the run reads rows with (the repeat code of a row, the chain prefix of a personal number).
#pragma once

#include "common/tables/Funktionen_Datei.h"
#include "examdesk/imports/Import_Vorschau.h"

#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

namespace edk::imports
{

class CsvImport;

// A converted row: field names (one per linked column whose field the table knows) and values.
struct CsvUmwandlung {
    QStringList felder;
    CsvZeilen zeilen;
    std::vector<QString> wiederholer; // repeat code per row ("" when none)
};

// Converts the window's records by the fields of `struktur` (the candidate table's). A number
// whose digits its field cannot keep stays the text it is, for the preview to hold back.
// The run's cancel request (`m.abbruch`) is tested before every record.
CsvUmwandlung csvUmwandeln(const CsvImport& m, const tables::Structure& struktur);

// The repeat code of a WH value in a Teil 2 import ("" when none).
QString wiederholerKennung(const QVariant& wh, bool teil2);

// The chain prefix of a stored PERSNR for gathering a candidate's records: a well-formed
// personal number of the imports (F/C/D/O/X ... "_" + three characters) gives the number without
// its last three characters; any other non-empty number itself (matched exactly); empty none.
struct Kette {
    QString text;
    bool praefix = false; // true: "begins with"; false: exactly equal
};
Kette kettenPraefix(const QString& persnr);

} // namespace edk::imports
