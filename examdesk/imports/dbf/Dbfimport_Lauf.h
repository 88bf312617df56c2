// The DBF import run into PRUEFUNG or PRUEFER (the take-over of the candidates' task tables that
// follows it is Dbfimport_Tabellen.h, the replacement of the whole target Dbfimport_Zieltausch.h).
//
// The run. The chosen source records are read completely before the first write, so a damaged
// source changes nothing. Row by row, every record is appended and filled under the file lock of
// the shared target with every index file of the target attached; values are converted to the
// target field's type, and a value that cannot be converted is named in the row's entry. A row
// with a text that would not arrive as written (the check of every import,
// common/tables/Importwerte.h: a line break or control character in a one-line field, more than
// the field holds, an exam number that is not one) is held back and named, on both roads, and so
// is a row with a note that cannot be read as written (tables::Quelltexte: behind the end of a cut
// memo file). A repeater chain's rows (Dbfimport_Zeilensaetze.h) go in whole or stay out whole:
// when one of them is refused or its write fails, the rows of it written before are taken back
// (marked as deleted), none brings its tables, and a record that cannot be taken back is named with
// what is left, in the protocol and in a box. A candidate row whose group fields hold an examiner
// entry the capture windows refuse is named in the protocol with its fields and values and not
// taken (into a table that replaces the target, the run then ends with the target as it was).
// Duplicates: candidates by trimmed AVNR with equal WH, periods and numbers; examiners by exactly
// equal name. The whole file is taken only into a new table under a temporary name, which replaces
// the target (asked for at run time) only after its record count checks; any failure leaves the
// target as it was. The target is held exclusively from the check that nobody else uses it until
// the swap is done, so no other workstation can write into the table that the swap sets aside.
#pragma once

#include "examdesk/imports/Laufumfeld.h"
#include "examdesk/imports/dbf/Dbfimport.h"

#include <QString>
#include <functional>
#include <vector>

namespace edk::imports
{

struct DbfLaufEingabe {
    QString datei;
    bool kandidaten = true;
    bool alle = false;   // RB1
    bool leeren = false; // CHK1
    std::vector<DbfZeile> gewaehlt;
    // The listing's decision on the file's code page (DbfImport::zeichensatz); a run that was
    // handed none weighs nothing.
    DbfZeichensatz zeichensatz{};
};

struct DbfLaufErgebnis {
    bool beendet = false;   // the run reached its end (re-index and closing box)
    bool abgelehnt = false; // the user declined the replacement of the table: nothing was done
    bool leer = false;      // the file held no record to take (or none was chosen): nothing done
    int gefunden = 0, importiert = 0, teil1 = 0, teil2 = 0;
    QString protokoll;
};

// What the run does after it replaced the candidate table. The program asks the main window, found
// from the owner chain, whether all task tables go too (TABELLENLOESCH); tests hand in their own.
using TabellenLoeschen = std::function<void(QWidget* owner)>;
void hauptfensterTabellenLoeschen(QWidget* owner);

// The import run; `gruppen` names the candidates' task tables for their take-over.
DbfLaufErgebnis
DBFIMPORT_LAUF(RunContext& context, QWidget* owner, const DbfLaufEingabe& eingabe,
               groups::Services& gruppen,
               const TabellenLoeschen& tabellenLoeschen = hauptfensterTabellenLoeschen);

} // namespace edk::imports
