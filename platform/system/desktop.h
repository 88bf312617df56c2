// Hands a document, folder or web link to the desktop (the user's default application).
// The path or link is passed as one argument; nothing is interpreted by a shell.
#pragma once

#include <QString>

namespace sys
{

// Opens a local file or folder (a path) or a link ("http://", "https://", "mailto:", ...).
// True when the desktop accepted it.
bool openWithDesktop(const QString& pathOrLink);

} // namespace sys
