#include "common/foundation/print/PrintSettings.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/AUSGABE.h"

namespace edk
{

PrintSettings printSettings(const edk::RunContext& context)
{
    const Settings& s = context.settings();
    PrintSettings p;
    if (!s.SName.trimmed().isEmpty())
        p.SName = s.SName.trimmed();
    p.margins = s.margins;
    if (const std::optional<PageSetup>& setup = context.mainWindow().pageSetup()) {
        p.margins = setup->margins;
        p.paperWidth = setup->width;
        p.paperHeight = setup->height;
    }
    p.SG1 = s.SG1;
    p.SG2 = s.SG2;
    p.SG3 = s.SG3;
    return p;
}

PrintSettings listPrintSettings(const edk::RunContext& context, int layoutWidth)
{
    PrintSettings p = printSettings(context);
    p.SName = QStringLiteral("ARIAL");
    p.fitToWidth(layoutWidth);
    return p;
}

void PrintSettings::fitToWidth(int layoutWidth)
{
    scale = 1;
    if (layoutWidth > 0 && usableWidth() < layoutWidth)
        scale = double(usableWidth()) / layoutWidth;
}

Druckseite pageValues(const PrintSettings& settings, int fontHeight, int lineHeight)
{
    return {fontHeight, static_cast<int>(settings.usableHeight() / settings.scale) - lineHeight,
            static_cast<int>(settings.usableWidth() / settings.scale)};
}

std::int32_t beginListPage(AUSGABE& doc, const PrintSettings& settings)
{
    const std::int32_t results[] = {
        doc.SEITE_NEUE_SEITE(),
        settings.paperWidth == 2100 && settings.paperHeight == 2970
            ? doc.SEITE_WAEHLE_PAPIERFORMAT(9, 1)
            : doc.SEITE_WAEHLE_PAPIERFORMAT_FREI(static_cast<std::uint32_t>(settings.paperWidth),
                                                 static_cast<std::uint32_t>(settings.paperHeight),
                                                 settings.paperWidth > settings.paperHeight ? 2
                                                                                            : 1),
        doc.SEITE_SETZE_RAENDER(settings.margins.LSR, settings.margins.OSR, settings.margins.RSR,
                                settings.margins.USR),
        settings.scale != 1 ? doc.SEITE_SETZE_MASSSTAB(settings.scale) : 0,
    };
    for (const std::int32_t r : results)
        if (r > 0)
            return r;
    return 0;
}

} // namespace edk
