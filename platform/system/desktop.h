// Hands a document, folder or web link to the desktop (the user's default application).
// The path or link is passed as one argument; nothing is interpreted by a shell.
#pragma once

#include <QString>
#include <functional>

namespace sys
{

// Opens a local file or folder (a path) or a link ("http://", "https://", "mailto:", ...) with
// the desktop's opener `xdg-open` (found on the search path), which gets the local path or the
// link as its one argument. True when the opener ended with status 0, or still runs after
// `waitMs` milliseconds (some desktops keep it running while the viewer is open); false when it
// is missing, does not start or ends with another status (no program for the file's type). The
// wait runs the event loop, so the windows stay painted. An opener still running after the wait
// that later ends with another status (a slow lookup that found no program) calls `lateFailure`
// then. The opener runs in a session of its own: a program that needs a terminal gets a terminal
// window of the desktop, or fails when there is none, and never takes over the console this
// program was started from; what the opener writes is not shown.
constexpr int kDesktopWaitMs = 3000;
bool openWithDesktop(const QString& pathOrLink, int waitMs = kDesktopWaitMs,
                     std::function<void()> lateFailure = {});

} // namespace sys
