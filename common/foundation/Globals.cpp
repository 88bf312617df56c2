/*
 * The setting is read afresh on each call and without a box, so a missing or unreadable one
 * silently gives the built-in text.
 */
#include "common/foundation/Globals.h"

#include "common/foundation/Funktionen_REG.h"

namespace edk
{

const QString kStandardSchluessel = QStringLiteral("Kq7#Tv9!xZ2&mR");

QString SCHLUESSELTEXT(edk::RunContext& context)
{
    const QString set = GETREG_EINZELWERT(context, nullptr, QStringLiteral("HKCU"), QString(),
                                          QStringLiteral("Schluesseltext"), false);
    return set.isEmpty() ? kStandardSchluessel : set;
}

} // namespace edk
