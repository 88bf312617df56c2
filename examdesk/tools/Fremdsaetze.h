// The table browser's append of another DBF file's records, checked as every import checks what
// comes in (common/tables/Importwerte.h): before anything is appended, each record of the file
// that is not marked as deleted is read and its texts are checked against the fields of the
// table they go into (matched by name, as the append matches them). A record with a value that
// would not arrive as written (a line break or control character in a one-line field, more than
// the field holds, a character the table's code page has no place for) is held back and named
// with its record number, field and reason; the others are appended.
//
// When records are held back, the file's records first go into a table of the target's
// structure in the program's temp folder, the held-back ones are marked as deleted there, and
// the rest are appended from it; that table is removed afterwards. Without one held back the
// file is appended directly.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace edk
{
class RunContext;
}

namespace edk::tools
{

struct Fremdpruefung {
    bool gelesen = false;       // the file could be opened and read
    uint32_t saetze = 0;        // its records not marked as deleted
    std::vector<uint32_t> ohne; // places (1-based, among those records) held back
    // One entry per record held back: its name ("Satz >3<") and its findings.
    std::vector<std::pair<QString, QString>> befunde;
};

// Checks the records of `quelle` for the table `ziel` (its fields and code page).
Fremdpruefung fremdeSaetzePruefen(RunContext& context, tables::Db& ziel, const QString& quelle);

// Appends the records of `quelle` to `ziel` except those `pruefung` holds back. The number of
// records appended, or -1 with `grund` set.
long long fremdeSaetzeAnhaengen(RunContext& context, tables::Db& ziel, const QString& quelle,
                                const Fremdpruefung& pruefung, QString& grund);

} // namespace edk::tools
