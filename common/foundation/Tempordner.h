// The program's own temporary folder, shared by examdesk and certdesk.
//
// Protocols, result exports and working tables hold candidates' names and grades. They are kept
// in a folder of the user's own, <user cache folder>/KARNO/temp/ ($XDG_CACHE_HOME, else
// ~/.cache; the user's runtime folder $XDG_RUNTIME_DIR when no cache folder can be made), which
// only the user may enter (mode 0700). The system's shared temporary folder (/tmp) is never the
// program's temp folder itself: a setting that names it is replaced by the own folder.
#pragma once

#include <QString>

namespace edk
{

// The own temporary folder with a trailing '/': created with mode 0700 when missing, set to
// 0700 when it exists. Empty when it can be made nowhere.
QString eigenerTempOrdner();

// Makes `folder` and every missing folder above it, each one it makes with mode 0700 (only the
// user may enter); folders that exist are left as they are. True when `folder` is a folder
// afterwards. A temp folder that the settings name but that is gone comes back this way.
bool eigenenOrdnerAnlegen(const QString& folder);

// True when `folder` names the system's shared temporary folder itself ("/tmp", "/tmp/", with or
// without blanks around it).
bool gemeinsamerTempOrdner(const QString& folder);

// True when the file `fileName` lies directly in the temp folder `tempOrdner` (a folder path
// with or without trailing separator; false for an empty one).
bool imTempOrdner(const QString& tempOrdner, const QString& fileName);

} // namespace edk
