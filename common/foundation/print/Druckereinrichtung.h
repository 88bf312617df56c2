// The printer set-up ("Drucker Setup", F11): the system's printer dialog on the main window's
// printing device, opened with the run's current page set-up. What the user confirms there (the
// printer, the paper with its orientation, the margins) becomes the run's page set-up, which every
// list of the run then prints with, on the printer, into a file and in the preview. The main
// window's services hold it (MainWindowServices::pageSetup).
#pragma once

#include "common/foundation/PageSetup.h"
#include "common/foundation/RunContext.h"
#include "platform/printkit/paper_layout.h"

class QPrinter;
class QWidget;

namespace edk
{

// The page set-up the run's lists print with now: the user's, else the system's default printer
// on A4 portrait with the settings' margins.
PageSetup currentPageSetup(const RunContext& context);

// The paper and margins of the set-up in the print kit's terms, and back into a set-up (its
// printer stays).
printkit::PaperLayout paperOf(const PageSetup& setup);
void takePaper(PageSetup& setup, const printkit::PaperLayout& paper);

// Gives the printing device the printer, paper and margins of `setup`.
void applyPageSetup(const PageSetup& setup, QPrinter& printer);
// The printer, paper (as it lies) and margins of the printing device, in tenths of a millimetre;
// a device that writes a file names no printer.
PageSetup pageSetupOf(const QPrinter& printer);

// Shows the printer dialog on `printer` (through the run's message-box layer) with the run's
// current page set-up; on OK its choice becomes the run's page set-up. True on OK.
bool DRUCKEREINRICHTUNG(RunContext& context, QPrinter& printer, QWidget* parent);

} // namespace edk
