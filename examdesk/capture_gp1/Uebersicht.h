// The summary panel "Prüfung" of the Teil-1 capture window as a pure function: one group row
// (weighted points, maximum, share in percent, own percentage "NB%", grade, warning "X") from the
// page's result, then the total row "Schnitt" and the credited Teil-1 points.
//
// Cells by name (the window's fixed texts):
//   group n row: "Punkte" TXT13+n, "max." TXT29+n, "%" TXTn, "NB%" TXT39+n, "Note" TXT7+n,
//                "X" TXT19+n
//   total:       TXT19, TXT35, TXT6 (three decimals), TXT45, TXT13; credit TXT7
#pragma once

#include "examdesk/capture/Steuerzustand.h"

#include <QString>
#include <map>

namespace edk::gp1
{

struct Uebersicht {
    std::map<QString, QString> zellen; // caption by cell name
    std::map<QString, Pinsel> pinsel;  // backgrounds that changed ("X" cells)
};

// The new panel after the page of group `nGruppe` reported `cPunkte` (its adjusted points on the
// 300 scale) and `cProzent` with the weight `nGewicht`. `wichtungT1` is the caption of TXT52.
Uebersicht panelUPDATE(Uebersicht panel, const QString& cPunkte, const QString& cProzent,
                       int nGruppe, double nGewicht, const QString& wichtungT1, bool displayNull);

// Cell names of the group rows (1..5).
QString punkteZelle(int group);
QString maxZelle(int group);
QString noteZelle(int group);

} // namespace edk::gp1
