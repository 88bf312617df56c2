// The carrier field G5_G (100 characters) and the frozen requirement counts ANFORD (9).
//
// G5_G: 1-4 take-over flags of a repeat ("1" = area kept), 5-65 left as stored, 66-68 Teil-1
// weight 3/0, 69-75 credited Teil-1 points 7/2 (capture window) or 7/3 (manual value), 76 the
// Teil-1 grade, 77-100 blank. The first 65 characters always come from the stored field padded
// to its width, so that a fresh (blank) record gets its tail at 66 too.
//
// ANFORD: position n (1-5) the requirement count of Teil-1 group n, 5+i (6-9) that of Teil-2
// area i. A count is written only into a blank position and then stays. A count of 0 is stored as
// "0" (never as an empty text, which would shift the later positions).
#pragma once

#include <QString>

namespace edk
{

// The new G5_G: first 65 stored characters, weight 3/0, credit 7/`decimals`, grade.
QString g5gSchwanz(const QString& stored, double wichtungT1, double credit, int decimals,
                   const QString& grade);

// The Teil-1 tail read back: weight (66, 3), credit (69, 7), grade (76, 1, trimmed).
struct G5gWerte {
    double wichtungT1 = 0;
    double anrechnung = 0;
    QString note;
};
G5gWerte g5gLesen(const QString& field);

// Take-over flag of Teil-2 area i (1-4): "1" at position i.
bool g5gUebernommen(const QString& field, int area);

// The requirement-count text for ANFORD: the count as one digit ("0" for none).
QString anforderungsziffer(const QString& count);

// The stored ANFORD (padded to 9) with `digit` put at `pos` when that position is blank; a
// non-blank position is kept. `changed` tells whether the field changed.
QString anfordEinsetzen(const QString& stored, int pos, const QString& digit,
                        bool* changed = nullptr);

// The count stored at `pos` (empty text when blank).
QString anfordLesen(const QString& field, int pos);

} // namespace edk
