// The page set-up of a run: the printer, the paper and the margins the user chose with the
// printer set-up ("Drucker Setup"). It holds for every list of the run, whatever the output
// (printer, file, preview), and is stored nowhere: the next run starts again from the system's
// default printer, A4 portrait and the margins of the settings.
#pragma once

#include "common/foundation/PageMargins.h"

#include <QString>

namespace edk
{

struct PageSetup {
    QString printer;  // empty: the system's default printer
    int width = 2100; // paper as it lies (orientation applied), tenths of a millimetre
    int height = 2970;
    PageMargins margins; // tenths of a millimetre

    bool operator==(const PageSetup&) const = default;
};

} // namespace edk
