/*
 * Tests the proposed path on disk and falls back to home, keeping the last name.
 */
#include "platform/ui/start_folder.h"

#include <QDir>
#include <QFileInfo>

namespace ui
{

QString dialogStartFolder(const QString& dir)
{
    const QString named = QDir::fromNativeSeparators(dir.trimmed());
    if (!named.isEmpty()) {
        const QFileInfo info(named);
        if (info.isAbsolute() && info.isDir())
            return dir;
        if (info.isAbsolute() && !named.endsWith(QLatin1Char('/')) && info.absoluteDir().exists())
            return dir;
    }
    const QString home = QDir::homePath();
    // Without a slash lastIndexOf gives -1, so "x.txt" is kept whole; "sub/" leaves no name.
    const QString name = named.mid(named.lastIndexOf(QLatin1Char('/')) + 1);
    return name.isEmpty() ? home : home + QLatin1Char('/') + name;
}

} // namespace ui
