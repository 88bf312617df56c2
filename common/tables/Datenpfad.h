// Check of the data path before any table is touched: the folder exists and holds the folder of
// the current period, a file can be written in it, the main table is there; and the check of
// the data folder's own name (it must begin with "DATEN").
#pragma once

#include "common/foundation/RunContext.h"
#include <QString>

class QWidget;

namespace tables
{

// True when the program may go on; false after a fatal message ("Abbruch des Programms").
bool PRUEFDATENPFAD(edk::RunContext& context, QWidget* owner, const QString& path,
                    const QString& file = {});
// True when the last folder's name begins with "DATEN" in any case; otherwise the "Fehler" box.
bool PRUEFDATENPFADNAME(edk::RunContext& context, QWidget* owner, const QString& path);

} // namespace tables
