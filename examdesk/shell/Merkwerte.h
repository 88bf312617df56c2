// What windows of examdesk remember for each other during one run: the routing-sheet check box
// that the print window and the task-table window share, the text last searched in the
// candidate window, the points text left last in a points field (the "+" key types it) and the
// live recomputation switch of the capture windows.
//
// The composition root owns one object per run and hands it only to the windows that remember
// (through their constructors or their area's services); a test builds its own.
#pragma once

#include <QString>

namespace edk::shell
{

struct Merkwerte {
    bool CHK6_MERKER = true; // check box CHK6 of the routing-sheet print and batch capture
    QString SLE12_SUCHTEXT;  // text of the candidate search window's field SLE12
    QString LETZTER_WERT;    // task tables: the points text left last ("+" types it)
    // Recompute a capture page after every changed field.
    bool IMMER_RECHNEN = true;
};

} // namespace edk::shell
