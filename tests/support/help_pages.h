// The help pages of the source tree laid into a test's program folder ("<folder>Hilfe/"), as the
// build lays them beside the programs.
#pragma once

#include "common/foundation/help/HelpBook.h"

#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport
{

// The source folder of the help pages, with a trailing '/'.
inline QString helpSource()
{
    return QStringLiteral(EDK_SOURCE_DIR "/resources/help/");
}

// Copies the pages into `programFolder` + "Hilfe/"; returns that folder.
inline QString installHelp(const QString& programFolder)
{
    const QString target = QDir(programFolder).filePath(edk::kHelpFolderName) + QLatin1Char('/');
    QDir().mkpath(target);
    for (const QString& f : QDir(helpSource()).entryList({"*.html", "*.css"}, QDir::Files))
        QFile::copy(helpSource() + f, target + f);
    return target;
}

} // namespace testsupport
