// The CSV import run ("Aus&führen"): checks the links, converts every record into typed values,
// lets the user keep rows in the preview (IMPORT_WND), and appends new candidates to PRUEFUNG or
// updates the ones it finds by AVNR, with a protocol in the temp path (CP1252, CR LF).
//
// Writes. A new record is appended and filled while the file lock is held, so that no blank
// record is left when something fails (a field that cannot be written marks the record deleted
// again). An existing record is changed only under its record lock, re-read first: a field that
// another workstation changed since the comparison is not overwritten and the protocol says so.
// Under the file lock the AVNR is sought once more, so two workstations importing the same rows
// do not both append the candidate. Every text is cut to its field's width before it is written.
//
// The working index over PERSNR is built per run in the temp path and removed at the end of the
// run, so concurrent imports never share or delete each other's file.
//
// Windows of other feature areas are reached through the hooks of csvLaufHaken(); an empty hook
// skips its step (noted in the program log).
#pragma once

#include "examdesk/imports/Import_Vorschau.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class QWidget;

namespace edk::candidates
{
class Services;
}

namespace edk::imports
{

class CsvImport;

struct CsvLaufHaken {
    // True when the candidate window "Such_wnd" is open (the main window's GETCHILD).
    std::function<bool(QWidget* owner)> suchFensterOffen;
    // Reloads the open candidate window's list for the Teil: SETUP(true, , , teil2, false) on
    // the owner of `owner` (the candidate window that opened the interface chooser).
    std::function<void(QWidget* owner, bool teil2)> suchListeNeu;
};
CsvLaufHaken& csvLaufHaken();

// A converted row: field names (one per linked column whose field the table knows) and values.
struct CsvUmwandlung {
    QStringList felder;
    CsvZeilen zeilen;
    std::vector<QString> wiederholer; // repeat code per row ("" when none)
};

// Converts the window's records by the field types of `struktur` (name -> type letter).
// `abbruch` is tested before every record.
CsvUmwandlung csvUmwandeln(const CsvImport& m, const std::vector<std::pair<QString, char>>& typen);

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

// The outcome of a run.
struct CsvLaufErgebnis {
    bool gestartet = false; // links sufficed and the preview was confirmed
    bool protokoll = false; // the protocol head was written
    int bearbeitet = 0;     // rows taken up by the loop
    int zugefuegt = 0;      // new records
    int wiederholer = 0;    // repeat dialogs completed
    int warteschlange = 0;  // rows queued for the repeat dialog
};

// PSHOK. `fenster` is the import window: owner of the preview (it receives the kept rows through
// CSVDATEN into `adatendb`) and of every box. `anzeigen` is called after the window's state
// changed (locked, unlocked). Every queued repeater goes to the repeat-examination dialog of
// `dienste` (record number text, PNR_G, PERSNR, Teil 1/2); without one, it is skipped.
CsvLaufErgebnis CSVIMPORT_LAUF(QWidget* fenster, CsvImport& m, CsvZeilen& adatendb,
                               const std::function<void()>& anzeigen = {},
                               candidates::Services* dienste = nullptr);

} // namespace edk::imports
