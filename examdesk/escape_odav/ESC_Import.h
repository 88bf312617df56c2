// The import run of the chamber software's tables: every training contract of PHLLROLL is
// matched with a candidate of PRUEFUNG by its AV number; a missing candidate is appended, a known
// one brought up to date, a repeat candidate collected for the repeat-examination dialog. Every
// step goes into the protocol "Prot_ESCAPE_IMP_yyyymmdd_hhmmss.TXT" in the temp path. A contract
// whose exam number (the file's, the automatic or the stored one) another record or an earlier
// contract holds in its period is held back and named, as every import does.
//
// The PH tables are read into memory once (first record per key, as the chamber software keys
// them) and closed; the AV-number and person-number lookups of PRUEFUNG are kept in memory for
// the run, so the run makes no index files of its own and leaves none behind. The candidate
// table's own index files are attached, so every write keeps them current; INAVNR is rebuilt
// only when the table can be opened exclusively. Each write takes the record lock, writes and
// unlocks at once.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace edk
{
class CancelToken;
class RunContext;
} // namespace edk

namespace edk::candidates
{
class Services;
}

namespace edk::escape
{

struct EscImportAuftrag {
    QString ordner;  // exchange folder with trailing separator
    QString kreis;   // as shown in the window
    QString art;     // kind of examination; containing "GESELLE": Teil 2
    QString jahr;    // year shown
    QString periode; // season shown
    bool autoNr = true;
    int start = 1;
    int autoStellen = 2;
    bool nrEscape = true;
    int nrStellen = 2;
    bool gruppe = true;
    int gruppeStellen = 1;
    QString zusatz; // INNUNG of every written candidate; empty: emptied when the run's question
                    // is answered Yes, else left as stored
};

struct EscImportErgebnis {
    bool gestartet = false; // the protocol was created
    int gelesen = 0;
    int zugefuegt = 0;
    int nichtGeschrieben = 0; // records whose writes did not all reach the table (named)
    int wiederholerZugefuegt = 0;
    int zurueckgehalten = 0; // contracts held back (named): no name, a date or text refused, a
                             // taken exam number
    QString protokoll;       // full path (CDATEI_)
};

// One repeat candidate handed to the repeat-examination window: record number in PRUEFUNG,
// examination number, P_NUMMER and WIEDERHOLE, all as text.
struct EscWiederholer {
    QString recno, pnr, pNummer, wiederholung;
};

// The run (PSHOK of the import window). With an empty additional text it first asks whether
// INNUNG of the written candidates is to be emptied (default No: INNUNG keeps its value).
// `fenster` is the import window: its owner gets UPDATE, it owns the repeat dialogs. `laeuft` is
// set while the record loop runs (LTURN_). Each repeater goes to the repeat-examination dialog of
// `dienste`; without one, every repeater is reported as "nicht aufgerufen". After the repeat
// dialogs the open candidate list is reloaded in the imported part through `dienste` (without
// one, a list that offers a plain SETUP gets it). `abbruch` is the window's cancel request; the
// record loop takes back one from before and the run takes it back at its end (without a token
// the run has one of its own).
EscImportErgebnis ESCAPEIMPORTLAUF(RunContext& context, QWidget* fenster, const EscImportAuftrag& a,
                                   bool* laeuft = nullptr, candidates::Services* dienste = nullptr,
                                   CancelToken* abbruch = nullptr);

} // namespace edk::escape
