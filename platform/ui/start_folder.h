// Where a file or folder dialog opens. The caller names the folder its kind of file lives in (a
// setting, the data path), possibly with a proposed file name or pattern; a folder that is
// missing, empty or relative would make the dialog open in the process's working folder, which
// is the program's own folder: it opens in the user's home instead.
#pragma once

#include <QString>

namespace ui
{

// `dir` unchanged when it is an existing folder, or an absolute file name or pattern in an
// existing folder; otherwise the user's home, with the file name or pattern of `dir` (its part
// after the last separator) appended when it has one.
QString dialogStartFolder(const QString& dir);

} // namespace ui
