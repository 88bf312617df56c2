// What the main window needs from the rest of the process: paths and a few settings. The rights of
// the run are read from the run context, as everywhere else. The start-up provides the run
// context's values; tests hand in a LocalShellEnvironment whose paths and settings file live in a
// temporary folder.
//
// Paths returned here end with a separator ("/"), so that a file name can be appended directly.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace edk::shell
{

using SettingValues = std::vector<std::pair<QString, QString>>;

class ShellEnvironment
{
  public:
    virtual ~ShellEnvironment() = default;

    virtual QString programFolder() const = 0; // folder of the executable
    virtual QString dataPath() const = 0;      // the data path in use (UserPath)
    virtual QString installPath() const = 0;   // the installation's data path (InstallPath)
    virtual QString tempPath() const = 0;      // writable temporary folder of the program
    virtual QString textProgram() const = 0;   // TextProg: full path or empty
    virtual QString tableProgram() const = 0;  // TabellenProg: full path or empty
    virtual bool windowLimitOff() const = 0;   // WndMove: true = windows may leave the screen
    virtual bool ntxDriver() const = 0;        // true: NTX indexes/DBT memos, else CDX/FPT

    // One value of the user's settings key, trimmed; empty when missing. Never shows a message.
    virtual QString readSetting(const QString& name) const = 0;
    // Writes the values in the given order to the user's settings key; failures stay silent.
    virtual void writeSettings(const SettingValues& values) = 0;
};

// An environment whose values are plain fields and whose settings live in one INI file. Used by
// the tests; the running program hands in a ProcessShellEnvironment over its run context.
class LocalShellEnvironment : public ShellEnvironment
{
  public:
    explicit LocalShellEnvironment(QString settingsFile = {});

    QString programDir;
    QString data;
    QString install;
    QString temp;
    QString textProg;
    QString tableProg;
    bool wndMove = true;
    bool ntx = false;

    QString programFolder() const override { return programDir; }
    QString dataPath() const override { return data; }
    QString installPath() const override { return install; }
    QString tempPath() const override { return temp; }
    QString textProgram() const override { return textProg; }
    QString tableProgram() const override { return tableProg; }
    bool windowLimitOff() const override { return wndMove; }
    bool ntxDriver() const override { return ntx; }
    QString readSetting(const QString& name) const override;
    void writeSettings(const SettingValues& values) override;

    QString settingsFile() const { return settingsFile_; }

  private:
    QString settingsFile_;
};

// Appends a "/" unless the text is empty or already ends with a separator.
QString withSeparator(const QString& path);

} // namespace edk::shell
