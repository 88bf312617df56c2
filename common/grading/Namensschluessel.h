// The name key under which the examiner and candidate name indexes sort and search.
#pragma once

#include <QString>

namespace edk
{

// The name key of the examiner index: trimmed, upper case of the table's code page (as the
// index expression UPPER does: umlauts become capitals, "ß" stays).
QString namensschluessel(const QString& name);

} // namespace edk
