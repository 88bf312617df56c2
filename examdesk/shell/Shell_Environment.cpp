/*
 * Keeps the settings of a LocalShellEnvironment in an INI file, opened anew for each read or
 * write, so the object holds only the file name between calls. Reading and writing enter the same
 * group, so a written value is found again under its name.
 */
#include "examdesk/shell/Shell_Environment.h"

#include <QCoreApplication>
#include <QSettings>

namespace edk::shell
{

namespace
{
// The settings key of the program: the values live in the group "INIFolder".
constexpr auto kGroup = "INIFolder";

std::unique_ptr<QSettings> openSettings(const QString& file)
{
    // Without a file name, reads and writes go to the current user's own INI file, so a test must
    // pass one.
    if (file.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("KARNO"), QStringLiteral("Torvex"));
    return std::make_unique<QSettings>(file, QSettings::IniFormat);
}
} // namespace

LocalShellEnvironment::LocalShellEnvironment(QString settingsFile)
    : settingsFile_(std::move(settingsFile))
{
    programDir = withSeparator(QCoreApplication::applicationDirPath());
}

QString LocalShellEnvironment::readSetting(const QString& name) const
{
    auto s = openSettings(settingsFile_);
    s->beginGroup(QLatin1String(kGroup));
    return s->value(name).toString().trimmed();
}

void LocalShellEnvironment::writeSettings(const SettingValues& values)
{
    auto s = openSettings(settingsFile_);
    s->beginGroup(QLatin1String(kGroup));
    for (const auto& [name, value] : values)
        s->setValue(name, value);
    s->endGroup();
    s->sync();
}

QString withSeparator(const QString& path)
{
    // An empty path stays empty, since a lone "/" would mean the root folder.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('/');
}

} // namespace edk::shell
