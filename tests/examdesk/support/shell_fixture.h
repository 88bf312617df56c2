// Shared set-up of the shell tests: a main window over a temporary program folder, data path,
// installation path, temp path and settings file, with a recording opener and a scripted UI.
// Where the test executable links the whole program (EDK_TEST_WHOLE_PROGRAM), the main window
// carries the program's command table; elsewhere the shell's own commands only.
#pragma once

#include "examdesk/shell/Empty_Menu.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/support/shell_context.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"
#ifdef EDK_TEST_WHOLE_PROGRAM
#include "examdesk/support/program_commands.h"
#endif

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace shelltest
{

struct RecordingOpener : edk::shell::ShellOpener {
    QList<QUrl> urls;
    struct Start {
        QString program;
        QStringList args;
        QString folder;
    };
    QList<Start> starts;
    bool succeed = true;

    bool openUrl(const QUrl& url) override
    {
        urls << url;
        return succeed;
    }
    bool startDetached(const QString& program, const QStringList& args,
                       const QString& folder) override
    {
        starts << Start{program, args, folder};
        return succeed;
    }
};

inline void writeFile(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ShellTest : public ::testing::Test
{
  protected:
    testsupport::TempDir root;
    std::unique_ptr<testsupport::ShellContext> env;
    RecordingOpener opener;
    ui::ScopedUi ui;
    std::unique_ptr<edk::shell::STANDARDSHELLWINDOW> shell;

    QString dir(const QString& name) const
    {
        return root.path() + QLatin1Char('/') + name + QLatin1Char('/');
    }

    void SetUp() override
    {
        env = std::make_unique<testsupport::ShellContext>(
            testsupport::context(), root.file(QStringLiteral("settings.ini")));
        for (const char* d : {"program", "DATEN", "DATEN_inst", "temp"})
            QDir().mkpath(dir(QString::fromLatin1(d)));
        env->programDir = dir(QStringLiteral("program"));
        env->data = dir(QStringLiteral("DATEN"));
        env->install = env->data;
        env->temp = dir(QStringLiteral("temp"));
        env->apply();
    }

    void makeShell()
    {
        env->apply();
        shell = std::make_unique<edk::shell::STANDARDSHELLWINDOW>(testsupport::context(), &opener);
#ifdef EDK_TEST_WHOLE_PROGRAM
        testsupport::wireProgramCommands(*shell);
#endif
        shell->setAttribute(Qt::WA_DontShowOnScreen);
    }

    // Gives every menu command a handler that does nothing, so that only rights and locks grey.
    void fillHandlers()
    {
        for (const auto& item : shell->menu().ITEMS())
            if (!shell->hasHandler(item.number))
                shell->setHandler(item.number, [] {});
    }

    QString setting(const QString& name) const
    {
        return edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), {},
                                      name, false);
    }
};

} // namespace shelltest
