// The program's index files against what their names say.
//
// Each of the program's index files holds the one order its name names (Reindex.h: the orders
// and the imports' INPERSNR): a CDX file one tag of that name, either format that order's key,
// without a FOR condition, ascending, every record. A copy of another order's file under the
// name (a member who copied INNAME.CDX to INNR.CDX) agrees with the records by its own key, yet
// every seek by the name's key finds nothing in it, and every write keeps the wrong key current.
// A file under two names (a hard link) is one file: a rebuild in place under one name would
// write the other order's file as well. Such a file is never attached: the start rebuilds it
// under its own name (a second name is taken off first) or refuses it in a box that names it.
#pragma once

#include "common/tables/Reindex.h"

#include <QString>
#include <QStringList>

namespace tables
{

// The order the program defines for an index file by its name (the file name without folder
// and extension, in any letter case): one of indexOrders() or the imports' INPERSNR; null for
// any other name.
const IndexOrder* definedOrderOf(const QString& path);

// The other names of the regular file at `path` in its folder (hard links to it), as paths;
// empty for a file under one name and for anything that cannot be looked at.
QStringList otherNamesOf(const QString& path);

// Whether the regular file at `path` has a second name (a hard link), in its folder or elsewhere.
bool hasSecondName(const QString& path);

// Why the index file at `path`, named after one of the program's orders, may not be used as that
// order: a German sentence that names the file and what it holds instead (another tag, key, FOR
// condition, direction or uniqueness), or its second name. Empty when it may be used, when the
// name is none of the program's, and when the file is missing or cannot be read (the open says
// why then).
QString indexFileMismatch(const QString& path);

} // namespace tables
