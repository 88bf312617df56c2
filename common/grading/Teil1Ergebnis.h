// Whether a candidate record holds a result of Teil 1, and which groups keep it from one. The
// whole examination is decided only with a result of Teil 1: the Teil-2 capture, its save, the
// stored pass flag, the result list and the certificate run all ask here.
#pragma once

#include "common/grading/Tabellenzugang.h"

#include <QList>
#include <QString>

namespace edk
{

// True when the record holds a result of Teil 1: its credit PP is filled (a value typed by hand,
// 0 among them, counts). The Teil-1 capture leaves PP empty while a group has no points. Without
// a result of Teil 1 the whole examination is not decided: no pass flag is stored as passed, and
// no print or certificate shows a final result.
bool teil1Ergebnis(const Satz& candidate);
// The same test on the stored text of PP alone.
bool teil1Ergebnis(const QString& ppText);

// The groups of Teil 1 (1 to 5) whose stored record holds no points, where some other group's
// does: the groups that keep Teil 1 without a result. Empty when no group or every group holds
// points.
QList<int> teil1GruppenOhnePunkte(const Satz& candidate);

// The line that names those groups ("In der GP1 hat die Gruppe 5 keine Punkte."); empty when
// teil1GruppenOhnePunkte is.
QString teil1GruppenOhnePunkteText(const Satz& candidate);

// The line every place uses that shows no whole result for want of Teil 1.
QString ohneTeil1KeinGesamtergebnis();

} // namespace edk
