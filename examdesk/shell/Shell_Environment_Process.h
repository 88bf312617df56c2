// The environment of the running program: the shell reads the values of the run context it is
// handed (paths, settings) and reads and writes the settings store.
#pragma once

#include "examdesk/shell/Shell_Environment.h"

namespace edk
{
class RunContext;
}

namespace edk::shell
{

class ProcessShellEnvironment : public ShellEnvironment
{
  public:
    // `context` is not owned and must outlive the environment.
    explicit ProcessShellEnvironment(edk::RunContext& context) : context_(context) {}

    QString programFolder() const override;
    QString dataPath() const override;
    QString installPath() const override;
    QString tempPath() const override;
    QString textProgram() const override;
    QString tableProgram() const override;
    bool windowLimitOff() const override;
    bool ntxDriver() const override;
    QString readSetting(const QString& name) const override;
    void writeSettings(const SettingValues& values) override;

  private:
    edk::RunContext& context_;
};

} // namespace edk::shell
