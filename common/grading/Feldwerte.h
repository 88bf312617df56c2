// A value of another program's table converted to the type of the field it goes into, by the
// rules every import uses: the DBF import and the table browser's append of another DBF file.
// A text is read as a date (dd.mm.yyyy or the other forms XSTRING2DATE knows), a number (digits
// with at most one "." or ","; only one whose digits the number field keeps, tables::zahlBefund,
// as for a number of another number field), or a logical ("T", "TRUE", "J", "JA", "Y", "YES", "1",
// "WAHR" are true; "F", "FALSE", "N", "NEIN", "NO", "0", "FALSCH", "?" and a blank are false, in
// any letter case); a date, number or logical goes into a text field as "yyyyMMdd", plain digits,
// "T"/"F". A text that names no date, number or logical is refused, never stored as something else.
#pragma once

#include "common/tables/Importwerte.h"
#include "common/tables/Tabellen_Engine.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace edk::feldwerte
{

// The QString a text value holds, read in place: a run asks for the text of every field of
// every row several times, and QVariant::toString converts a copy each time. nullptr for a value
// of any other type.
inline const QString* textIn(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? static_cast<const QString*>(v.constData()) : nullptr;
}

// The latest day a date written with a two-digit year may name in that field: today for the
// birth date (nobody is born in the future), none for other dates (the run-wide 1990 rule).
// A text is read as a date by the reader of every import (edk::importDatum): "10. 06.2004" and a
// day before 1900 name no date.
QDate spaetesterTag(const QString& feld);

// A source value converted to the target field; false (with `v` untouched) when it cannot be.
bool umwandeln(const QVariant& q, const tables::StructField& f, QVariant& v);

// The value of the field `f` at position `pos` (Db::fieldPos) of the current record, by the
// field's type: a QDate, a double, a bool or the text as stored.
QVariant lesen(tables::Db& db, const tables::StructField& f, int pos);

// Writes `v` into the field: a QDate, double or bool by its type, a text converted to the
// field's type (character fields cut to their width: the imports have held back every row whose
// text is longer, common/tables/Importwerte.h, so only a value of the program's own is ever cut).
bool feldSchreiben(tables::Db& db, const tables::StructField& f, const QVariant& v);

// A field that a table's append copies by name but cannot take as it is: the file holds it in
// another type than the table (a spreadsheet's text in a number, date or logical field), or as a
// number of another width or places (a value may have digits the table's field cannot keep).
struct Typwechsel {
    tables::StructField ziel, quelle;
    int pos = -1; // of the source field (Db::fieldPos)
};
// The fields of the open file `quelle` whose values an append into a table of the fields `ziel`
// must convert (matched by name, in any case, as the append matches them).
std::vector<Typwechsel> typwechsel(tables::Db& quelle, const tables::Structure& ziel);
// The values of those fields in the current record of `quelle`, converted (into `neu`); the
// findings ("Feld AM: Wert >31.02.2025< passt nicht in ein Feld vom Typ D") of those that name no
// value of their field's type. A field of a type the rules do not read takes only a blank; a
// blank date stays blank in a field of any type.
QStringList umwandeln(tables::Db& quelle, const std::vector<Typwechsel>& wechsel,
                      std::vector<std::pair<tables::StructField, QVariant>>& neu);

// The date fields of `quelle` that an append copies as they are into date fields of a table of
// the fields `ziel` (matched by name, in any case).
std::vector<Typwechsel> datumsfelder(tables::Db& quelle, const tables::Structure& ziel);
// The findings of the dates the current record of `quelle` brings into the date fields of the
// table `pruefung` checks, by the rule every reader holds a date to (Importwerte::datumBefund: a
// day before 1900, a birth date outside the birth-date rule): those of `felder` (datumsfelder),
// and those converted from another type (`neu`, as umwandeln gave them).
QStringList datumsBefunde(tables::Db& quelle, const std::vector<Typwechsel>& felder,
                          const std::vector<std::pair<tables::StructField, QVariant>>& neu,
                          const tables::Importwerte& pruefung);

} // namespace edk::feldwerte
