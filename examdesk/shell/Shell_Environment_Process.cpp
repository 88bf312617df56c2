#include "examdesk/shell/Shell_Environment_Process.h"

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"

namespace edk::shell
{

namespace
{
const QString kUserHive = QStringLiteral("HKCU");
} // namespace

QString ProcessShellEnvironment::programFolder() const
{
    return withSeparator(edk::run().PROGRAMMPFAD);
}
QString ProcessShellEnvironment::dataPath() const
{
    return withSeparator(settings().UserPath);
}
QString ProcessShellEnvironment::installPath() const
{
    return withSeparator(settings().InstallPath.trimmed());
}
QString ProcessShellEnvironment::tempPath() const
{
    return withSeparator(edk::run().TEMPPFAD);
}
QString ProcessShellEnvironment::textProgram() const
{
    return settings().TextProg.trimmed();
}
QString ProcessShellEnvironment::tableProgram() const
{
    return settings().TabellenProg.trimmed();
}
bool ProcessShellEnvironment::windowLimitOff() const
{
    return settings().WndMove;
}
bool ProcessShellEnvironment::ntxDriver() const
{
    return edk::run().STANDARDTREIBER.compare(QLatin1String("DBFNTX"), Qt::CaseInsensitive) == 0;
}
QString ProcessShellEnvironment::rights() const
{
    return edk::run().RECHTESTRING;
}
bool ProcessShellEnvironment::endWithoutQuestions() const
{
    return edk::run().ENDE_OHNE_ABFRAGE;
}
void ProcessShellEnvironment::setEndWithoutQuestions(bool on)
{
    edk::run().ENDE_OHNE_ABFRAGE = on;
}
bool ProcessShellEnvironment::dataChanged() const
{
    return edk::run().DATEN_GEAENDERT;
}

QString ProcessShellEnvironment::readSetting(const QString& name) const
{
    return GETREG_EINZELWERT(nullptr, kUserHive, QString(), name, false);
}

void ProcessShellEnvironment::writeSettings(const SettingValues& values)
{
    RegWerte list;
    list.reserve(values.size());
    for (const auto& [name, value] : values)
        list.push_back({name, value});
    SAVEREGISTRY(nullptr, kUserHive, QString(), list, false);
}

} // namespace edk::shell
