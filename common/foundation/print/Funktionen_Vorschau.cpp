#include "common/foundation/print/Funktionen_Vorschau.h"
#include "platform/printkit/preview.h"

namespace edk
{

bool VORSCHAU_ANMELDEN()
{
    return printkit::registerPreview() == printkit::Ok;
}

bool VORSCHAU_ABMELDEN()
{
    return printkit::unregisterPreview() == printkit::Ok;
}

} // namespace edk
