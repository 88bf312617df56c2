// The whole-table runs of the tools window: removal of doubly entered candidates, the list of
// candidates without contract number, moving out finished examinations, the protocol of
// uncalculated results and the deletion of periods no longer needed. Each checks the right of
// the tools command itself, so a run reached from the candidate window is checked too.
#pragma once

#include "examdesk/tools/Werkzeug_Auswahl.h"

#include <QString>
#include <cstdint>
#include <vector>

class QWidget;

namespace edk::candidates
{
class PrueflingsListe;
}

namespace edk
{
class CancelToken;
class RunContext;
} // namespace edk

namespace edk::groups
{
class Services;
}

namespace edk::tools
{

// Removes the later records of candidates entered twice (same trimmed AVNR), after asking for
// each one. True when the run ended normally.
bool doppelteLoeschen(RunContext& context, QWidget* owner);
// Fills the candidate window's list with the candidates without contract number; true when the
// tools window is to end.
bool listeOhneAvnr(RunContext& context, QWidget* owner, candidates::PrueflingsListe& besitzer);
// The folder choice of the move-out ("Export-Pfad für die Prüflinge auswählen"), starting in
// `start` (empty: ImExportPath). The chosen folder ends in a separator and becomes ImExportPath;
// empty when nothing was chosen.
QString FOLDER(RunContext& context, QWidget* owner, const QString& start);
// The runs below take back a request `abbruch` holds from before and stop before their next
// record once it is raised.
//
// Moves finished examinations up to the chosen period out into a folder of their own.
bool auslagern(RunContext& context, groups::Services& groups, QWidget* owner,
               const Pruefungswahl& wahl, CancelToken& abbruch);
// True when the chosen examination lies within the last two years, which are never moved out.
bool auslagernZuNeu(const Pruefungswahl& wahl);
// Writes the protocol of listed candidates with incomplete points or missing results; a group
// definition that cannot be read raises `abbruch` and ends the run after that candidate.
bool protokollOhneErgebnis(RunContext& context, QWidget* owner, const Pruefungswahl& wahl,
                           const std::vector<uint32_t>& liste, CancelToken& abbruch);
// Deletes the candidates and the period folders up to and including the chosen period.
bool zeitraeumeLoeschen(RunContext& context, QWidget* owner, const Pruefungswahl& wahl,
                        CancelToken& abbruch);

} // namespace edk::tools
