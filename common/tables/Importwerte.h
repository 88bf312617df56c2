// The one check of the values that come into a table from another program's file, made by every
// import (CSV, DBF, points, chamber software, ODAV, xHandwerk) and by the copy of a switched data
// path's tables back into the installation's, before anything of the row is stored: a value
// arrives as written or its row stays out with a finding. Nothing is cut, replaced or dropped on
// the way.
//
// The check knows a field by the table's own definition: a character field holds one line, a
// memo field may hold several. A value is refused for
// - a line break (CR, LF, the Unicode line and paragraph separators) in a one-line field;
// - a control character (the C0 and C1 ranges and DEL; in a memo field all but CR, LF and TAB);
// - a character that stood for no character of the file's encoding (U+FFFD; a reader decodes a
//   byte its code page leaves undefined to it);
// - a character the table's code page has no place for;
// - more characters than a character field holds (trailing blanks do not count);
// - an exam number (PNR, PNR_G) that is not of the form the program gives one: digits, with at
//   most one capital letter in front (the prefix of the xHandwerk numbering);
// - in a number field, a text that is no number, or a number whose digits the field cannot keep
//   (zahlBefund);
// - in a date field, a text that names no date (edk::importDatum: "2004-06-1O" with the letter
//   O is none), or a date before 1900 as another program's date field holds it;
// - in the birth-date field, a date outside the birth-date rule (edk::geburtsdatumBefund, today
//   as the check was made: a run reads the day once).
// Each finding names the reason and shows the value with the code of every character that cannot
// be shown ("Steuer, Stella[0x01]", edk::gezeigterWert); an over-long value is shown as far as
// the field holds it.
//
// The exports use the same rule for what they write (ausgabeBefund): a stored value with a control
// character is named, never written into another program's file.
#pragma once

#include "common/foundation/Importzeile.h"
#include "common/tables/Funktionen_Datei.h"
#include "platform/system/codepage.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace tables
{

// True for an exam number of the form the program gives (see above); an empty one is none.
bool pruefnummerForm(const QString& nummer);

// The finding of a reference a file's reader could not resolve ("&xxe;"): such a text is never
// stored as a value.
QString verweisBefund(const QString& verweis);

class Importwerte
{
  public:
    // `felder`: the definition of the table the values go into; `codepage`: its code page.
    Importwerte(Structure felder, sys::CodePage codepage);

    // Why `wert` cannot go into the field `feld` as it is written ("Zeilenumbruch (Zeichen 0x0D)
    // in einem einzeiligen Feld >Hof 2[0x0D][0x0A]Hinterhaus<"); empty when it can, and for a
    // field the table does not have. Names the first reason the value meets.
    QString befund(const QString& feld, const QString& wert) const;
    // The same for a field of this table's definition (as feld() gives it), without asking for
    // it by name.
    QString befund(const StructField& feld, const QString& wert) const;

    // Why the date `d` (as another program's date field holds it, or as a reader read it from a
    // text) cannot go into the date field `feld`: a date before 1900, or a birth date outside the
    // rule. Empty when it can, for the null date and for a field of another type.
    QString datumBefund(const StructField& feld, const QDate& d) const;

    // The day the birth-date rule counts from (today when the check was made).
    const QDate& heute() const { return heute_; }

    // The findings of a row's values (field, value), each as "Feld NAME: " + its finding.
    QStringList zeile(const std::vector<std::pair<QString, QString>>& werte) const;

    // The field of that name (any case), or nullptr.
    const StructField* feld(const QString& name) const;

  private:
    Structure felder_;
    sys::CodePage codepage_;
    QDate heute_;
    // The position of each field by its upper-case name, while every name is ASCII.
    QHash<QString, int> stellen_;
    bool nurAsciiNamen_ = true;
};

// Why a number cannot go into the number field `feld` (N or F) as it is written; empty when it
// can. A text is a number when it is digits with at most one "." or "," and a sign in front (an
// empty text is no value and stays 0). Refused are a text that is no number ("1.234,5"), more
// places after the separator than the field keeps unless those are zeros ("7,6" in an integer
// field, which the field would round to 8), three places after the separator in an integer field
// (a thousands separator: "1.000" is not read as 1), and more digits than the field is wide.
QString zahlBefund(const StructField& feld, const QString& text);
// The same for a number of another program's number field: its places after the point that the
// field would round away, or more digits than the field is wide.
QString zahlBefund(const StructField& feld, double wert);

// "Feld NAME: " + finding, the form a row's protocol line names a value in.
QString feldBefund(const QString& feld, const QString& befund);

// Why a stored value may not be written into an export file: it holds a control character (in a
// one-line field, `mehrzeilig` false, a line break too). Empty when it may be written.
QString ausgabeBefund(const QString& wert, bool mehrzeilig = false);
// The findings of the one-line values (field, stored text) an export would write for a record,
// each as "Feld NAME: " + its finding, joined by "; "; empty when every one may be written.
QString ausgabeBefunde(const std::vector<std::pair<QString, QString>>& werte);

} // namespace tables
