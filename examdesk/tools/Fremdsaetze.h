// The table browser's append of another DBF file's records, checked as every import checks what
// comes in (common/tables/Importwerte.h): before anything is appended, each record of the file
// that is not marked as deleted is read and its texts are checked against the fields of the
// table they go into (matched by name, as the append matches them). A record with a value that
// would not arrive as written (a line break or control character in a one-line field, more than
// the field holds, a character the table's code page has no place for) is held back and named
// with its record number, field and reason; the others are appended.
//
// A field of another type than the target's (a text into a number, date or logical field, as a
// spreadsheet writes every field as text), or a number field of another width or places, is
// converted by the rules every import uses (common/grading/Feldwerte.h); a value that names no
// value of the target's type, or a number with digits the target's field cannot keep, holds its
// record back. A note that cannot be read as it was written (its block behind the end of a cut
// memo file, lost, cut off) holds its record back, named, instead of arriving empty or in part.
// Every record is checked before the first is appended. Into a table with exam
// numbers, a record whose number is taken in its period (by a stored candidate, unless the table is
// emptied first, or by an earlier record of the file) is held back as every import holds it back
// (common/tables/Pruefnummern.h).
//
// Records appended to the candidate table get what every new candidate record gets when the
// file leaves it blank: a personal number and, as the first of a chain, a time index.
//
// When records are held back, values converted or new records given their fields, the file's
// records first go into a table of the target's structure in the program's temp folder, the
// converted values are written there, the held-back ones are marked as deleted, and the rest are
// appended from it; that table is removed afterwards. Otherwise the file is appended directly.
#pragma once

#include "common/tables/Tabellen_Engine.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace edk
{
class RunContext;
}

namespace edk::tools
{

struct Fremdpruefung {
    bool gelesen = false; // the file could be opened and read
    uint32_t saetze = 0;  // its records not marked as deleted
    // Its header's record count and the whole records that stand in the file behind it (a
    // writer that ended before its count, a file cut together by another tool): no reader that
    // goes by the count sees them, so the file is refused whole rather than appended in part.
    uint32_t gezaehlt = 0;
    uint32_t hinterDerZahl = 0;
    std::vector<uint32_t> ohne; // places (1-based, among those records) held back
    // One entry per record held back: its name ("Satz >3<") and its findings.
    std::vector<std::pair<QString, QString>> befunde;
    // The fields whose values are converted here (the append leaves them blank), and the
    // converted values of the records appended (by place, as in `ohne`).
    QStringList umzuwandeln;
    // The text fields whose values are checked here record by record (the append takes them as
    // the fields hold them: a record whose text would not arrive as written is held back).
    QStringList texte;
    std::vector<std::pair<uint32_t, std::vector<std::pair<tables::StructField, QVariant>>>>
        umgewandelt;
};

// Checks the records of `quelle` for the table `ziel` (its fields and code page, and the exam
// numbers it holds unless `leeren`: the table is emptied before the append).
Fremdpruefung fremdeSaetzePruefen(RunContext& context, tables::Db& ziel, const QString& quelle,
                                  bool leeren);

// Appends the records of `quelle` to `ziel` except those `pruefung` holds back. The number of
// records appended, or -1 with `grund` set.
long long fremdeSaetzeAnhaengen(RunContext& context, tables::Db& ziel, const QString& quelle,
                                const Fremdpruefung& pruefung, QString& grund);

} // namespace edk::tools
