// The save of the Teil-2 capture window: the writes into the candidate's record (examiners, the
// packed area records, the weighted examiner sums slot by slot, the frozen requirement counts,
// the Teil-2 credit, the pass flag, the trade area) and the table steps around them (capture
// right, open, closed Teil 2, record lock, write, unlock, close).
//
// Areas that a repeater keeps from the earlier attempt ("1" at position i of G5_G) keep their
// record, their GGW_G slot and their ANFORD digit.
#pragma once

#include "common/grading/Ergebnis.h"
#include "common/grading/Tabellenzugang.h"
#include "common/tables/Satzstand.h"
#include "examdesk/capture/Steuerzustand.h"
#include "examdesk/capture_gp2/Feldwerte.h"

#include <QString>
#include <array>
#include <functional>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::gp2
{

class Bereichsseite;

// The writes of the save in their order. `fenster` holds the examiner boxes CBEX1-3 and the
// result panel's captions. The pass flag OK is none of them: schreibe() decides it from the
// record as they leave it.
Feldwerte satzGP2(RunContext& context, const Satz& stored,
                  const std::array<const Bereichsseite*, 4>& seiten, const Steuerzustand& fenster);

enum class Speicherung {
    Geschrieben,
    KeinRecht,
    NichtGeoeffnet,
    Abgeschlossen,
    Gesperrt,
    Geaendert,
    Fehler
};

// The fields of the loaded record that a Teil-2 save (and the manual Teil-1 value) compares
// under the lock: what the window shows and computes from, the closing mark and the identity.
tables::Satzstand ladestandGP2(tables::Db& db);

// Opens PRUEFUNG, goes to the record of `geladen`, refuses a closed Teil 2 (ZU2, with its
// notice), locks the record, refuses a record changed elsewhere since `geladen` was taken (with
// its box, Speicherung::Geaendert), applies `werte` computed on the record as stored (none of
// them when one does not fit its field), takes `geladen` again, unlocks and closes the table.
Speicherung speichernGP2(RunContext& context, QWidget* owner, tables::Satzstand& geladen,
                         const std::function<Feldwerte(const Satz&)>& werte);

} // namespace edk::gp2
