/*
 * Answers the main window from the run context, asking it at each call and caching nothing here.
 * Folders pass through withSeparator, while the two program paths are only trimmed because they
 * name files. Single settings bypass the context's settings and go through the registry functions
 * under the user hive.
 */
#include "examdesk/shell/Shell_Environment_Process.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/RunContext.h"

namespace edk::shell
{

namespace
{
const QString kUserHive = QStringLiteral("HKCU");
} // namespace

QString ProcessShellEnvironment::programFolder() const
{
    return withSeparator(context_.PROGRAMMPFAD);
}
QString ProcessShellEnvironment::dataPath() const
{
    return withSeparator(context_.settings().UserPath);
}
QString ProcessShellEnvironment::installPath() const
{
    // Trimming comes first: "C:/Data/ " would otherwise end in a blank and become "C:/Data/ /".
    return withSeparator(context_.settings().InstallPath.trimmed());
}
QString ProcessShellEnvironment::tempPath() const
{
    return withSeparator(context_.tempFolder());
}
QString ProcessShellEnvironment::textProgram() const
{
    return context_.settings().TextProg.trimmed();
}
QString ProcessShellEnvironment::tableProgram() const
{
    return context_.settings().TabellenProg.trimmed();
}
bool ProcessShellEnvironment::windowLimitOff() const
{
    return context_.settings().WndMove;
}
bool ProcessShellEnvironment::ntxDriver() const
{
    // Case is ignored, and every other driver name, even an empty one, counts as CDX/FPT.
    return context_.STANDARDTREIBER.compare(QLatin1String("DBFNTX"), Qt::CaseInsensitive) == 0;
}

QString ProcessShellEnvironment::readSetting(const QString& name) const
{
    return GETREG_EINZELWERT(context_, nullptr, kUserHive, QString(), name, false);
}

void ProcessShellEnvironment::writeSettings(const SettingValues& values)
{
    RegWerte list;
    list.reserve(values.size());
    // Keeps the caller's order, as the interface promises.
    for (const auto& [name, value] : values)
        list.push_back({name, value});
    SAVEREGISTRY(context_, nullptr, kUserHive, QString(), list, false);
}

} // namespace edk::shell
