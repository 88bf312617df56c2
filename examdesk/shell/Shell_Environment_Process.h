// The environment of the running program: the shell reads and writes the process-wide values
// and the settings store that the start-up fills (edk::settings(), the globals of the
// foundation), so that what other windows set (for example the end flag) is what the shell sees.
#pragma once

#include "examdesk/shell/Shell_Environment.h"

namespace edk::shell
{

class ProcessShellEnvironment : public ShellEnvironment
{
  public:
    QString programFolder() const override;
    QString dataPath() const override;
    QString installPath() const override;
    QString tempPath() const override;
    QString textProgram() const override;
    QString tableProgram() const override;
    bool windowLimitOff() const override;
    bool ntxDriver() const override;
    QString rights() const override;
    bool endWithoutQuestions() const override;
    void setEndWithoutQuestions(bool on) override;
    bool dataChanged() const override;
    QString readSetting(const QString& name) const override;
    void writeSettings(const SettingValues& values) override;
};

} // namespace edk::shell
