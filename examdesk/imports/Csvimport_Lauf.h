// The CSV import run ("Aus&führen"): checks the links, converts every record into typed values,
// lets the user keep rows in the preview (IMPORT_WND), and appends new candidates to PRUEFUNG or
// updates the ones it finds by AVNR, with a protocol in the temp path (CP1252, CR LF).
//
// Writes. A new record is appended and filled while the file lock is held, so that no blank
// record is left when something fails (a field that cannot be written marks the record deleted
// again). An existing record is changed only under its record lock, re-read first: a field that
// another workstation changed since the comparison is not overwritten and the protocol says so.
// Under the file lock the AVNR is sought once more, so two workstations importing the same rows
// do not both append the candidate. A row whose text would not arrive as written (longer than its
// field among them) is held back by the preview, so no text of the file is cut.
//
// A row whose lookup could not be made (the AVNR order, or the PERSNR order through which the
// candidate's chain is read, cannot be read; another program's lock after the question whether to
// try again) stops the run at that row: a box and the protocol name the index file, and no
// candidate is added because nobody could look for him.
//
// The working index over PERSNR is built per run in the temp path and removed at the end of the
// run, so concurrent imports never share or delete each other's file.
//
// The repeat-examination dialog and the reload of the candidate window go through the candidates
// area's services; without them the run skips both steps (noted in the program log).
#pragma once

#include "examdesk/imports/Csv_Umwandlung.h"

#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <vector>

class QWidget;

namespace edk
{
class RunContext;
}
namespace edk::candidates
{
class Services;
}

namespace edk::imports
{

// The outcome of a run.
struct CsvLaufErgebnis {
    bool gestartet = false;  // links sufficed and the preview was confirmed
    bool protokoll = false;  // the protocol head was written
    int gewaehlt = 0;        // rows chosen in the preview for the run
    int bearbeitet = 0;      // rows taken up by the loop
    int zugefuegt = 0;       // new records
    int geaendert = 0;       // stored records whose values the run completed or changed
    int wiederholer = 0;     // repeat dialogs completed
    int warteschlange = 0;   // rows queued for the repeat dialog
    int doppelteNummern = 0; // rows held back: an exam number taken in its period
};

// PSHOK. `fenster` is the import window: owner of the preview (it receives the kept rows through
// CSVDATEN into `adatendb`) and of every box. `anzeigen` is called after the window's state
// changed (locked, unlocked). Every queued repeater goes to the repeat-examination dialog of
// `dienste` (record number text, PNR_G, PERSNR, Teil 1/2); without one, it is skipped. After the
// repeaters, an open candidate window (the owner of `fenster`) is reloaded in the imported part.
CsvLaufErgebnis CSVIMPORT_LAUF(RunContext& context, QWidget* fenster, CsvImport& m,
                               CsvZeilen& adatendb, const std::function<void()>& anzeigen = {},
                               candidates::Services* dienste = nullptr);

// The run's last step (Csvimport_Wiederholer.cpp): opens the repeat dialog of `dienste` for every
// entry of `warteschlange` (record number text, PNR_G, PERSNR) in Teil 2 (`teil2`) or Teil 1,
// appends to the protocol `protokoll`, reloads an open candidate window and tells the counts;
// `gelesen` is the rows the run read. Without `dienste` every entry is skipped (noted in the
// program log). Returns the repeaters stored.
int wiederholerDialoge(RunContext& context, QWidget* w, candidates::Services* dienste, bool teil2,
                       const QString& protokoll, int gelesen,
                       const std::vector<std::array<QString, 3>>& warteschlange);

} // namespace edk::imports
