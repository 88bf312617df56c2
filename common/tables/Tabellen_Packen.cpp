/*
 * Chooses the kind of pack from the open table's fields, not its name.
 */
#include "common/tables/Tabellen_Packen.h"

#include "common/tables/Tabellen_Engine.h"

namespace tables
{

bool packen(Db& db)
{
    const QString link = QStringLiteral("VRECNO");
    return db.hasField(link) ? db.packLinked(link) : db.pack();
}

} // namespace tables
