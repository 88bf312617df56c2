// The points import run: takes the examiner points and task tables of the marked rows of an
// outsourced copy of the candidate table back into the candidate table PRUEFUNG, and ends with
// the protocol "Prot_Ausl_IMP.txt" in the temp path, shown and then opened.
//
// For each marked source record the candidate's record is found through the INAVNR order (seek
// "begins with", then a walk over exactly equal AVNR) and must agree in WH and in the period and
// number of every flagged Teil. Only the flagged Teile are taken over: an "_T1" copy never
// touches Teil 2 and the reverse. Each write holds the record lock (LOCK "R"), re-reads and
// compares the record first; a lock given up or a refused write is noted and not counted.
// A row whose flagged parts hold a value the capture windows refuse (an examiner entry that is not
// up to three digits of at most 100, a percentage above 100, a part result above its part weight)
// is named in the protocol with its field and value and nothing of it is taken over, its task
// tables included. A part whose value would not go into its field as it is (the check of every
// import, common/tables/Importwerte.h: a control character, more than the field holds) is named
// and not taken over.
// Task tables are copied from the copy's folder into the period folders of the data path under
// a temporary name and then renamed over the target, so that a failed copy leaves the old table.
#pragma once

#include "common/tables/Satzstand.h"
#include "examdesk/imports/Dbf_Zeichensatz.h"
#include "examdesk/imports/Laufumfeld.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace edk::imports
{

struct PunkteLaufEingabe {
    QString datei;                // the listed file (full path)
    QString teil;                 // its part text ("... Teil1 ...", "... Teil2 ...")
    std::vector<uint32_t> saetze; // record numbers of the marked rows, in list order
    // The listing's decision on the file's code page (PunkteImport::zeichensatz); a run that was
    // handed none weighs nothing.
    DbfZeichensatz zeichensatz{};
    // The marked records as they were listed (PunkteImport::markierteStaende), in the order of
    // `saetze`; the run takes them as listed or nothing (Gelistete_Saetze.h).
    std::vector<tables::Satzstand> staende{};
};

struct PunkteLaufErgebnis {
    bool gelaufen = false;    // the run reached its end (the protocol was attempted)
    bool geschrieben = false; // the protocol file was written
    QString protokoll;        // the protocol text
    int gefunden = 0, geaendert = 0, eintraegeT1 = 0, eintraegeT2 = 0;
    int tabellenT1 = 0, tabellenT2 = 0;
    int abgelehnt = 0; // rows refused for a value the capture refuses (nothing of them taken),
                       // or with a part kept out for a value that would not arrive as written
    uint32_t quellSaetze = 0;
};

// The run. `geaendert` is told the number of changed records after each matched row.
PunkteLaufErgebnis PUNKTEIMPORT_LAUF(RunContext& context, QWidget* owner,
                                     const PunkteLaufEingabe& eingabe, groups::Services& gruppen,
                                     const std::function<void(int)>& geaendert = {});

// The file name of the protocol in the temp path.
inline const char* kPunkteProtokoll = "Prot_Ausl_IMP.txt";

} // namespace edk::imports
