#include "common/foundation/print/PrintSettings.h"
#include "common/foundation/print/AUSGABE.h"

namespace edk
{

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
