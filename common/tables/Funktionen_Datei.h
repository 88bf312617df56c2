// Table definitions of the data path: one structure list per table, the single source of truth
// for the layout of the candidate, examiner, trade-area, default-group, user and template tables
// and of a period's weighting table. Creation, structure check and reorganisation work from these
// lists.
#pragma once

#include <QString>
#include <vector>

namespace tables
{

// One field of a structure list: name (upper case, at most 10 characters), type letter
// (C text, D date, L logical, M memo, N number), length and decimals.
struct StructField {
    QString name;
    char type = 'C';
    int length = 0;
    int decimals = 0;

    bool operator==(const StructField&) const = default;
};

using Structure = std::vector<StructField>;

// Every call builds the list afresh; callers may keep or change it.
Structure DBSTRUC_PRUEFUNG(); // 62 fields, the only table with a memo field (NOTIZ)
Structure DBSTRUC_PRUEFER();  // 3 fields
Structure DBSTRUC_BERUFE();   // 4 fields
Structure DBSTRUC_PARAM();    // 4 fields
Structure DBSTRUC_ZUGANG();   // 3 fields
Structure DBSTRUC_WICHTUNG(); // 96 fields of a period's weighting table
// certdesk's template list: BEGRIFF C50, DATEI C30, FACHB C1, ART C2, POS C2 (no memo, no
// index; an OEM table like the others but ZUGANG).
Structure DBSTRUC_VORLAGEN();

// The definition that belongs to a table name: exactly one of the six names above, else any
// name that contains "WICHTUNG" (a weighting table). Empty list and false for any other name.
bool definitionFor(const QString& tableName, Structure& out);

// The built-in rows of the default-group table: part, group number, designation, weight.
struct ParamRow {
    const char* teil;
    const char* folge;
    const char* bez;
    const char* wicht;
};
const std::vector<ParamRow>& builtInParamRows();

} // namespace tables
