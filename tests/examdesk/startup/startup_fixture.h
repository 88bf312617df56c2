// Shared set-up of the start-up tests: the settings of both hives in a temporary folder, a
// program folder and a user data folder of their own, a scripted UI answering every box, and an
// application object whose main window is closed as soon as it is shown.
#pragma once

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/startup/App.h"
#include "examdesk/startup/Composition.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace startuptest
{

class StartupTest : public ::testing::Test
{
  protected:
    testsupport::TempDir root;
    ui::ScopedUi ui;
    QString programDir;
    QByteArray oldDataHome;

    // The desktop opener of the program's main window (null: the desktop's own), and what the
    // user does in the shown main window before it is closed (a step that ends the program
    // itself leaves nothing to close).
    edk::shell::ShellOpener* opener = nullptr;
    std::function<void(edk::shell::STANDARDSHELLWINDOW&)> whileShown;

    // What the last START saw.
    bool shown = false;
    QString shownCaption;
    bool shownVisible = false;

    QString dir(const QString& name) const
    {
        return root.path() + QLatin1Char('/') + name + QLatin1Char('/');
    }

    void SetUp() override
    {
        registry::setLocations(root.file(QStringLiteral("user.ini")),
                               root.file(QStringLiteral("machine.ini")));
        programDir = dir(QStringLiteral("program"));
        QDir().mkpath(programDir);
        oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", root.file(QStringLiteral("userdata")).toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", oldDataHome);
        registry::setLocations(QString(), QString());
    }

    static void set(const char* name, const QString& value)
    {
        ASSERT_TRUE(edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"),
                                            QString(), QString::fromLatin1(name), value));
    }
    static QString get(const char* name)
    {
        return edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"),
                                      QString(), QString::fromLatin1(name), false);
    }

    // The settings an installer writes for `dataPath`, without update checks and start hints.
    void installed(const QString& dataPath)
    {
        set("InstallPath", dataPath);
        set("Setup", QStringLiteral("23/11/20"));
        set("UpdateInfo", QStringLiteral("FALSE"));
        set("StartInfo", QStringLiteral("FALSE"));
    }

    // One whole run of the program; returns the step that ended it (0: the window was shown).
    int start(const std::function<bool(edk::shell::STANDARDSHELLWINDOW&)>& login = {})
    {
        shown = false;
        edk::startup::Composition composition(testsupport::context());
        edk::startup::APP app(composition);
        app.programFolder = programDir;
        app.pauseMs = 0;
        app.loginStep = login;
        app.opener = opener;
        app.onShown = [this](edk::shell::STANDARDSHELLWINDOW& shell) {
            shown = true;
            shownCaption = shell.windowTitle();
            shownVisible = shell.isVisible();
            if (whileShown)
                whileShown(shell);
            if (shell.isVisible())
                shell.close(); // the closing question is answered Yes by the scripted UI
        };
        app.START();
        return app.endedAtStep();
    }

    QString boxes() { return ui.get().log().join(QStringLiteral("\n")); }

    // A workstation's own settings file `name`, written by hand (`lines` below [INIFolder]), in
    // use from now on, with an empty machine file beside it.
    void settingsFile(const QString& name, const QStringList& lines)
    {
        const QString file = root.file(name + QStringLiteral(".ini"));
        QFile::remove(file);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        f.write("[INIFolder]\n");
        for (const QString& l : lines)
            f.write((l + QLatin1Char('\n')).toUtf8());
        f.close();
        registry::setLocations(file, root.file(name + QStringLiteral("-machine.ini")));
    }
};

inline void touch(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

} // namespace startuptest
