// The value lists of the certificate (DRUCK_ZEUGNIS) and the minutes (DRUCK_NIEDERSCHRIFT):
// each list is a pure function of the candidate record, the candidate's result matrix, the part,
// the pass flag and the trade area. The bookmark names and their order are the whole interface
// between the program and the users' templates; every bookmark a template holds receives exactly
// the text built here.
//
// Number forms used by the lists (matrix cells are read with the decimal comma):
//   cell       the matrix cell unchanged
//   2 decimals exactly two decimals ("86,50"); zero gives ""
//   whole      up to two decimals, trailing zeros dropped ("75", "72,5"); zero gives ""
//   rounded    rounded to two decimals and always written with two ("0,00" for zero)
// Zero never shows as "0" in certdesk (the setting DisplayNull is not read).
//
// Values joined from several fields (salutation and name, trade text, address and company
// blocks) join the parts that are not empty with one blank or one line break: an empty part
// leaves no double blank and no empty line, and a block ends without a line break.
#pragma once

#include "certdesk/Textmarken.h"
#include "common/grading/Matrix.h"
#include "common/grading/Tabellenzugang.h"

#include <QString>
#include <QStringList>

namespace edk::certdesk
{

// Everything a value list is made from.
struct Formulardaten {
    const Satz& satz;             // the candidate record (PRUEFUNG)
    const Ergebnismatrix& matrix; // AUSGABEMATRIX of the candidate for the part
    bool teil2 = false;           // LGP_: Teil 2 (the part box ticked)
    bool bestanden = false;       // LBESTANDEN_: Teil 2 and the candidate's OK flag
    QString beruf;                // the setting Beruf, "1".."8"
    QStringList berufNamen;       // trade-area names by record number (code n = entry n - 1)
};

// The certificate's pairs: the Teil-2 form for teil2 (passed or failed variant), else Teil 1.
Werteliste zeugnisWerte(const Formulardaten& d);
// The minutes' pairs: the common head, then the Teil-2 or the Teil-1 form.
Werteliste niederschriftWerte(const Formulardaten& d);

// The period text of a period field: "Sommer 2024" / "Winter 2024".
QString zeitraumText(const QString& jahr);
// The repeat text of the field WH: " " when empty, else e.g. "1. Wiederholungsprüfung Teil 1
// und 2" for "31".
QString wiederholungText(const QString& wh);

// The period of the weighting table the window's controls name: year and "WI" or "SO".
QString matrixZeitraum(int jahr, bool winter);

// The message a run has for a candidate whose template lacked bookmarks: caption, text and the
// candidate's name (trimmed), so that a candidate is named once however many gaps its form had.
struct Fehlmeldung {
    QString caption;
    QString text;
    QString name;
};
Fehlmeldung zeugnisFehlmeldung(const QString& name);
Fehlmeldung niederschriftFehlmeldung(const QString& name);
Fehlmeldung formularFehlmeldung(const QString& name);

} // namespace edk::certdesk
