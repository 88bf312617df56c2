// Shared set-up of the login tests: settings files, data path and program folder in a temporary
// folder, a scripted UI, and a main window over the environment of the test's run context (so
// that the rights a login sets are the rights the menu reads); its commands are the program's
// where the test executable links the whole program (EDK_TEST_WHOLE_PROGRAM).
#pragma once

#include "common/foundation/Funktionen_REG.h"
#include "common/foundation/Globals.h"
#include "common/foundation/MainWindowServices.h"
#include "common/tables/Funktionen_Datei.h"
#include "common/tables/Tabellen_Engine.h"
#include "common/tables/Tabellen_Kontext.h"
#include "examdesk/shell/Empty_Menu.h"
#include "examdesk/shell/Login_Benutzer.h"
#include "examdesk/shell/Standard_Shell.h"
#include "platform/registry/registry.h"
#include "platform/ui/scripted_ui.h"
#include "support/run_context.h"
#include "support/temp_env.h"
#ifdef EDK_TEST_WHOLE_PROGRAM
#include "examdesk/support/program_commands.h"
#endif

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sodium.h>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace logintest
{

// True when `pw` (a PW field as stored) is a bound entry that libsodium itself verifies for this
// name, rights and password: "$bound1" followed by the Argon2id string of the name (15
// characters), a zero byte, the rights (10 characters), a zero byte and the password.
inline bool boundVerifies(const QString& pw, const char* name, const char* rights,
                          const QByteArray& password)
{
    const QByteArray s = pw.trimmed().toLatin1();
    if (!s.startsWith("$bound1$argon2id$"))
        return false;
    const QByteArray hash = s.mid(7);
    const QByteArray in = QString::fromUtf8(name).leftJustified(15).toUtf8() + '\0' +
                          QString::fromLatin1(rights).leftJustified(10).toUtf8() + '\0' + password;
    return crypto_pwhash_str_verify(hash.constData(), in.constData(), size_t(in.size())) == 0;
}

struct NoOpener : edk::shell::ShellOpener {
    bool openUrl(const QUrl&) override { return true; }
    bool startDetached(const QString&, const QStringList&, const QString&) override { return true; }
};

class LoginTest : public ::testing::Test
{
  protected:
    testsupport::TempDir root;
    ui::ScopedUi ui;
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
        testsupport::context().mainWindow().askClosingQuestions();
        testsupport::context().settings().PWStart = true;
        shell = std::make_unique<edk::shell::STANDARDSHELLWINDOW>(testsupport::context(), &opener);
#ifdef EDK_TEST_WHOLE_PROGRAM
        testsupport::wireProgramCommands(*shell);
#endif
        shell->setAttribute(Qt::WA_DontShowOnScreen);
    }

    void TearDown() override
    {
        shell.reset();
        registry::setLocations(QString(), QString());
    }

    QString tableFile() const
    {
        return dataPath + QStringLiteral("ZUGANG.DBF");
    }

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
