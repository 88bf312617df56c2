#include "common/foundation/print/Druckereinrichtung.h"

#include "common/foundation/MainWindowServices.h"
#include "platform/ui/ui.h"

#include <QPrintDialog>
#include <QPrinter>

namespace edk
{

PageSetup currentPageSetup(const RunContext& context)
{
    if (const std::optional<PageSetup>& setup = context.mainWindow().pageSetup())
        return *setup;
    PageSetup setup;
    setup.margins = context.settings().margins;
    return setup;
}

printkit::PaperLayout paperOf(const PageSetup& setup)
{
    const PageMargins& m = setup.margins;
    return {setup.width, setup.height, m.LSR, m.OSR, m.RSR, m.USR};
}

void takePaper(PageSetup& setup, const printkit::PaperLayout& paper)
{
    setup.width = paper.width;
    setup.height = paper.height;
    setup.margins.LSR = paper.left;
    setup.margins.OSR = paper.top;
    setup.margins.RSR = paper.right;
    setup.margins.USR = paper.bottom;
}

void applyPageSetup(const PageSetup& setup, QPrinter& printer)
{
    if (!setup.printer.isEmpty())
        printer.setPrinterName(setup.printer);
    printkit::applyPaper(paperOf(setup), printer);
}

PageSetup pageSetupOf(const QPrinter& printer)
{
    PageSetup setup;
    if (printer.outputFormat() == QPrinter::NativeFormat)
        setup.printer = printer.printerName();
    takePaper(setup, printkit::paperOf(printer));
    return setup;
}

bool DRUCKEREINRICHTUNG(RunContext& context, QPrinter& printer, QWidget* parent)
{
    applyPageSetup(currentPageSetup(context), printer);
    QPrintDialog dialog(&printer, parent);
    if (context.ui().exec(dialog) != QDialog::Accepted)
        return false;
    context.mainWindow().setPageSetup(pageSetupOf(printer));
    return true;
}

} // namespace edk
