#include "common/foundation/print/Druckereinrichtung.h"

#include "common/foundation/MainWindowServices.h"
#include "platform/ui/ui.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <cmath>

namespace edk
{

namespace
{
int tenths(double millimetres)
{
    return static_cast<int>(std::lround(millimetres * 10));
}
} // namespace

PageSetup currentPageSetup(const RunContext& context)
{
    if (const std::optional<PageSetup>& setup = context.mainWindow().pageSetup())
        return *setup;
    PageSetup setup;
    setup.margins = context.settings().margins;
    return setup;
}

void applyPageSetup(const PageSetup& setup, QPrinter& printer)
{
    if (!setup.printer.isEmpty())
        printer.setPrinterName(setup.printer);
    const bool landscape = setup.width > setup.height;
    const QSizeF portrait(std::min(setup.width, setup.height) / 10.0,
                          std::max(setup.width, setup.height) / 10.0);
    const QPageLayout layout(
        QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
        landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(setup.margins.LSR / 10.0, setup.margins.OSR / 10.0, setup.margins.RSR / 10.0,
                  setup.margins.USR / 10.0),
        QPageLayout::Millimeter);
    printer.setPageLayout(layout);
}

PageSetup pageSetupOf(const QPrinter& printer)
{
    PageSetup setup;
    if (printer.outputFormat() == QPrinter::NativeFormat)
        setup.printer = printer.printerName();
    const QPageLayout layout = printer.pageLayout();
    const QSizeF size = layout.pageSize().size(QPageSize::Millimeter);
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    const int shortSide = tenths(std::min(size.width(), size.height()));
    const int longSide = tenths(std::max(size.width(), size.height()));
    setup.width = landscape ? longSide : shortSide;
    setup.height = landscape ? shortSide : longSide;
    const QMarginsF m = layout.margins(QPageLayout::Millimeter);
    setup.margins.LSR = tenths(m.left());
    setup.margins.OSR = tenths(m.top());
    setup.margins.RSR = tenths(m.right());
    setup.margins.USR = tenths(m.bottom());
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
