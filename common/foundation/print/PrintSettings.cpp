#include "common/foundation/print/PrintSettings.h"
#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/RunContext.h"
#include "common/foundation/print/AUSGABE.h"

namespace edk
{

PrintSettings printSettings(edk::RunContext& context)
{
    const Settings& s = context.settings();
    PrintSettings p;
    if (!s.SName.trimmed().isEmpty())
        p.SName = s.SName.trimmed();
    p.OSR = s.OSR;
    p.USR = s.USR;
    p.LSR = s.LSR;
    p.RSR = s.RSR;
    p.SG1 = s.SG1;
    p.SG2 = s.SG2;
    p.SG3 = s.SG3;
    return p;
}

Druckseite pageValues(const PrintSettings& settings, int fontHeight, int lineHeight)
{
    return {fontHeight, settings.usableHeight() - lineHeight, settings.usableWidth()};
}

std::int32_t beginListPage(AUSGABE& doc, const PrintSettings& settings)
{
    const std::int32_t results[] = {
        doc.SEITE_NEUE_SEITE(),
        doc.SEITE_WAEHLE_PAPIERFORMAT(9, 1),
        doc.SEITE_SETZE_RAENDER(settings.LSR, settings.OSR, settings.RSR, settings.USR),
    };
    for (const std::int32_t r : results)
        if (r > 0)
            return r;
    return 0;
}

} // namespace edk
