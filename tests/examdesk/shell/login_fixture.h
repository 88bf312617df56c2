// Shared set-up of the login tests: settings files, data path and program folder in a temporary
// folder, a scripted UI, and a main window over the environment of the test's run context (so
// that the rights a login sets are the rights the menu reads).
#pragma once

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/shell/Empty_Menu.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "examdesk/shell/Shell_Environment_Process.h"
#include "examdesk/shell/Standard_Shell.h"
#include "examdesk/support/program_commands.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace logintest
{

struct NoOpener : edk::shell::ShellOpener {
    bool openUrl(const QUrl&) override { return true; }
    bool startDetached(const QString&, const QStringList&, const QString&) override { return true; }
};

class LoginTest : public ::testing::Test
{
  protected:
    testsupport::TempDir root;
    ui::ScopedUi ui;
    edk::shell::ProcessShellEnvironment env{testsupport::context()};
    NoOpener opener;
    std::unique_ptr<edk::shell::STANDARDSHELLWINDOW> shell;
    QString dataPath;

    void SetUp() override
    {
        registry::setLocations(root.file(QStringLiteral("user.ini")),
                               root.file(QStringLiteral("machine.ini")));
        dataPath = root.file(QStringLiteral("DATEN/"));
        QDir().mkpath(dataPath);
        QDir().mkpath(root.file(QStringLiteral("prog")));
        tables::setDataPath(testsupport::context(), dataPath);
        testsupport::context().PROGRAMMPFAD = root.file(QStringLiteral("prog/"));
        testsupport::context().STANDARDTREIBER = QStringLiteral("DBFCDX");
        testsupport::context().RECHTESTRING = QStringLiteral("J ");
        testsupport::context().BENUTZERNAME.clear();
        testsupport::context().ENDE_OHNE_ABFRAGE = false;
        testsupport::context().settings().PWStart = true;
        shell =
            std::make_unique<edk::shell::STANDARDSHELLWINDOW>(testsupport::context(), env, &opener);
        testsupport::wireProgramCommands(*shell);
        shell->setAttribute(Qt::WA_DontShowOnScreen);
    }

    void TearDown() override
    {
        shell.reset();
        registry::setLocations(QString(), QString());
    }

    QString tableFile() const { return dataPath + QStringLiteral("ZUGANG.DBF"); }

    // Creates the user table and stores the users in order; rights as four "J"/"N" letters.
    struct NewUser {
        const char* name;
        const char* password;
        const char* rights;
    };
    void makeUsers(std::initializer_list<NewUser> users)
    {
        ASSERT_TRUE(
            testsupport::context().engine().create(tableFile(), tables::DBSTRUC_ZUGANG(), true));
        for (const NewUser& u : users) {
            bool boxes[4];
            for (int i = 0; i < 4; ++i)
                boxes[i] = u.rights[i] == 'J';
            ASSERT_TRUE(edk::shell::zugang::saveUser(testsupport::context(), nullptr, 0, {},
                                                     QString::fromUtf8(u.name),
                                                     QString::fromUtf8(u.password), boxes))
                << u.name;
        }
    }

    // The user table as Debian's dbfread reads it: {"fields": {name: length}, "records":
    // [{field: the stored text, blanks kept}]} (deleted records left out).
    QJsonObject readWithDbfread() const
    {
        const QString script = QStringLiteral(
            "import sys, json\n"
            "from dbfread import DBF\n"
            "t = DBF(sys.argv[1], raw=True)\n"
            "out = {'fields': {f.name: f.length for f in t.fields}, 'records': []}\n"
            "for r in t:\n"
            "    out['records'].append({k: v.decode('cp1252') for k, v in r.items()})\n"
            "print(json.dumps(out))\n");
        QString output;
        const int rc = testsupport::runProgram(
            testsupport::systemPython(), {QStringLiteral("-c"), script, tableFile()}, &output);
        EXPECT_EQ(rc, 0) << output.toStdString();
        return QJsonDocument::fromJson(output.toUtf8()).object();
    }
};

} // namespace logintest
