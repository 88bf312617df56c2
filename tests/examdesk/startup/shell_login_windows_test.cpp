// The login and the user administration as the program uses them: the first start with the
// login switched on, the login dialog's tries, the rights a login puts on the menu, the rights
// checks of the commands, and the administration window's rules on which record it changes.
#include "common/foundation/MainWindowServices.h"
#include "common/foundation/RunContext.h"
#include "examdesk/shell/login_fixture.h"
#include "examdesk/support/program_commands.h"
#include "support/forwarding_db.h"
#include "support/run_context.h"

#include "common/tables/Tabellen_Struktur.h"
#include "examdesk/shell/Funktionen_Menue.h"
#include "examdesk/shell/Login.h"
#include "examdesk/shell/Window_PASSW.h"
#include "examdesk/shell/Window_ZUGANG.h"
#include "ui_PASSW_WND.h"
#include "ui_ZUGANG_WND.h"

#include <QAction>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using namespace edk::shell;
using logintest::LoginTest;

namespace
{

// A handler for the login dialog that types a name and a password and presses Enter.
std::function<int(QDialog&)> typeLogin(const QString& name, const QString& password)
{
    return [name, password](QDialog& d) {
        auto& p = dynamic_cast<PASSW_WND&>(d);
        p.form().SLE1->setText(name);
        p.form().SLE2->setText(password);
        QTest::keyClick(&p, Qt::Key_Return);
        if (p.isVisible() || !p.loggedIn())
            p.PSHCANCEL();
        return p.result();
    };
}

std::function<int(QDialog&)> cancelDialog()
{
    return [](QDialog& d) {
        d.reject();
        return d.result();
    };
}

bool enabled(STANDARDSHELLWINDOW& shell, int command)
{
    return shell.menu().action(command)->isEnabled();
}

} // namespace

TEST_F(LoginTest, FirstStartWithoutUserTableCreatesTheAdministratorThenLogsIn)
{
    ui->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<ZUGANG_WND&>(d);
        // The first user is offered as the administrator; it cannot be saved without a password.
        EXPECT_EQ(w.form().SLE1->text(), QStringLiteral("LEITR"));
        EXPECT_TRUE(w.box(1)->isChecked());
        EXPECT_TRUE(w.form().SLE2->isEnabled());
        EXPECT_FALSE(w.form().PSHSAVE->isEnabled());
        w.form().SLE2->setText(QStringLiteral("Start#1"));
        EXPECT_FALSE(w.form().PSHSAVE->isEnabled());
        w.form().SLE3->setText(QStringLiteral("Start#1"));
        EXPECT_TRUE(w.form().PSHSAVE->isEnabled());
        w.form().PSHSAVE->click();
        EXPECT_EQ(w.form().LST1->count(), 1);
        w.PSHCANCEL();
        return w.result();
    });
    ui->dialogHandlers.push_back(typeLogin(QStringLiteral("leitr"), QStringLiteral("Start#1")));

    ASSERT_TRUE(loginAtStart(*shell));
    EXPECT_EQ(
        ui->dialogs,
        (std::vector<QString>{
            QStringLiteral("Zugangs-Verwaltung"),
            QStringLiteral("Zugangsdaten Torvex Zivavevedezariz OZ21 Udev 1+2 Version 23/11/20")}));
    EXPECT_TRUE(QFileInfo::exists(tableFile()));
    EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("JNNN      1"));
    EXPECT_EQ(testsupport::context().BENUTZERNAME, QStringLiteral("LEITR"));
    EXPECT_EQ(edk::GETREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"),
                                     QString(), QStringLiteral("Benutzer"), false),
              QStringLiteral("LEITR"));
    EXPECT_FALSE(testsupport::context().mainWindow().endsWithoutQuestions());
    // A table made in the current layout needs no reorganisation.
    EXPECT_FALSE(ui->shown(QStringLiteral("Datenbank-Strukturprüfung")));
    const QJsonArray recs = readWithDbfread()[QStringLiteral("records")].toArray();
    ASSERT_EQ(recs.size(), 1);
    EXPECT_TRUE(logintest::boundVerifies(recs[0].toObject()[QStringLiteral("PW")].toString(),
                                         "LEITR", "JNNN", "Start#1"));
}

TEST_F(LoginTest, StartEndsTheProgramWhenNoAdministratorIsMadeOrTheLoginIsGivenUp)
{
    struct Case {
        const char* what;
        bool loginOn;
        bool users; // a table with a first administrator exists
        bool result;
        size_t dialogs; // dialogs run
    };
    const Case cases[] = {
        {"login off", false, false, true, 0},
        // The user's own switch cannot skip the login of a table with an administrator.
        {"login off, table with an administrator, login cancelled", false, true, false, 1},
        {"no table, administration closed without saving", true, false, false, 1},
        {"login cancelled", true, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(tableFile());
        ui->dialogs.clear();
        ui->dialogHandlers.clear();
        testsupport::context().mainWindow().askClosingQuestions();
        testsupport::context().RECHTESTRING = QStringLiteral("J ");
        testsupport::context().settings().PWStart = c.loginOn;
        if (c.users)
            makeUsers({{"chef", "pw", "JNNN"}});
        ui->dialogHandlers.push_back(cancelDialog());
        EXPECT_EQ(loginAtStart(*shell), c.result);
        EXPECT_EQ(ui->dialogs.size(), c.dialogs);
        EXPECT_EQ(testsupport::context().mainWindow().endsWithoutQuestions(), !c.result);
        if (!c.result)
            EXPECT_TRUE(testsupport::context().RECHTESTRING.isEmpty())
                << testsupport::context().RECHTESTRING.toStdString();
        else
            EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("J "));
    }
}

TEST_F(LoginTest, LoginDialogRefusesWrongPasswordsAndGivesUpAfterThreeTries)
{
    makeUsers({{"chef", "Richtig", "JNNN"}, {"erfasser", "pw2", "NJNN"}});
    edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), QString(),
                            QStringLiteral("Benutzer"), QStringLiteral("ERFASSER"));
    {
        PASSW_WND dlg(testsupport::context(), shell.get(), PASSW_WND::Use::Command);
        ASSERT_TRUE(dlg.SETUP());
        EXPECT_EQ(dlg.form().SLE1->text(), QStringLiteral("ERFASSER"));
        dlg.form().SLE1->setText(QStringLiteral("chef"));
        for (int i = 1; i <= 3; ++i) {
            dlg.form().SLE2->setText(QStringLiteral("falsch"));
            QTest::keyClick(&dlg, Qt::Key_Return);
            EXPECT_EQ(dlg.failedChecks(), i);
            EXPECT_TRUE(dlg.form().SLE2->text().isEmpty());
        }
        const QStringList log = ui->log();
        ASSERT_EQ(log.size(), 3);
        EXPECT_EQ(log[0], QStringLiteral("Zugang|Falscher Benutzer oder falsches Passwort !"));
        EXPECT_EQ(log[1], log[0]);
        // Why both fields are grey and what now: in the box and on the window's own line.
        EXPECT_EQ(log[2], QStringLiteral("Zugang|3 mal wurde ein falscher Benutzer oder ein "
                                         "falsches Passwort eingegeben.\r\nDie Anmeldung ist "
                                         "deshalb gesperrt, Benutzer und Passwort können nicht "
                                         "mehr eingegeben werden.\r\n\r\nSchließen Sie das "
                                         "Fenster mit 'Abbrechen' und rufen Sie den Befehl erneut "
                                         "auf.\r\nWer sein Passwort nicht mehr weiß, lässt es von "
                                         "einem Administrator neu setzen (Optionen > Zugang "
                                         "Nutzer)."));
        EXPECT_FALSE(dlg.form().SLE1->isEnabled());
        EXPECT_FALSE(dlg.form().SLE2->isEnabled());
        EXPECT_EQ(dlg.form().TXT3->text(),
                  QStringLiteral("Gesperrt nach 3 Fehlversuchen: 'Abbrechen', dann neu anmelden"));
        // Enter on the locked window checks nothing more and counts nothing.
        QTest::keyClick(&dlg, Qt::Key_Return);
        EXPECT_EQ(dlg.failedChecks(), 3);
        EXPECT_EQ(ui->log().size(), 3);
        EXPECT_FALSE(dlg.loggedIn());
        // Neither the typed name nor the failures made anybody the current user.
        EXPECT_TRUE(testsupport::context().BENUTZERNAME.isEmpty());
        EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("J "));
        // With both fields empty the cancel asks nothing; a command's login leaves the end flag.
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.reject();
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished[0][0].toInt(), 2);
        EXPECT_EQ(ui->log().size(), 3);
        EXPECT_FALSE(testsupport::context().mainWindow().endsWithoutQuestions());
    }
    {
        PASSW_WND dlg(testsupport::context(), shell.get(), PASSW_WND::Use::Start);
        dlg.SETUP();
        QSignalSpy finished(&dlg, &QDialog::finished);
        dlg.form().SLE2->setText(QStringLiteral("etwas"));
        ui->replies.push_back(ui::Reply::No);
        dlg.reject();
        EXPECT_TRUE(ui->shown(QStringLiteral("Anfrage"),
                              QStringLiteral("Wollen Sie den EinLog-Vorgang wirklich beenden ?")));
        EXPECT_EQ(finished.size(), 0);
        dlg.form().SLE2->setText(QStringLiteral("pw2"));
        QTest::keyClick(&dlg, Qt::Key_Return);
        ASSERT_EQ(finished.size(), 1);
        EXPECT_EQ(finished[0][0].toInt(), 0);
        EXPECT_TRUE(dlg.loggedIn());
    }
    EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("NJNN      2"));
    EXPECT_EQ(testsupport::context().BENUTZERNAME, QStringLiteral("ERFASSER"));
    EXPECT_FALSE(testsupport::context().mainWindow().endsWithoutQuestions());
}

TEST_F(LoginTest, RightsOfTheLoggedInUserShapeTheMenu)
{
    makeUsers({{"chef", "c", "JNNN"}, {"erfasser", "e", "NJNN"}, {"pruefling", "p", "NNJN"}});
    struct Case {
        const char* name;
        const char* password;
        std::vector<int> on, off;
    };
    const Case cases[] = {
        {"chef", "c", {28804, 28797, 28771, 28752, 28757, 28767}, {}},
        {"erfasser",
         "e",
         {28752, 28753, 28785, 28755, 32031},
         {28804, 28797, 28771, 28772, 28757, 28767}},
        {"pruefling", "p", {28757, 28755}, {28804, 28752, 28797, 28771, 28767}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell = std::make_unique<STANDARDSHELLWINDOW>(testsupport::context(), &opener);
        testsupport::wireProgramCommands(*shell);
        for (const auto& item : shell->menu().ITEMS())
            if (!shell->hasHandler(item.number))
                shell->setHandler(item.number, [] {});
        ui->dialogHandlers.push_back(
            typeLogin(QString::fromLatin1(c.name), QString::fromLatin1(c.password)));
        ASSERT_TRUE(loginAtStart(*shell));
        RECHTE(*shell);
        for (int n : c.on)
            EXPECT_TRUE(enabled(*shell, n)) << n;
        for (int n : c.off)
            EXPECT_FALSE(enabled(*shell, n)) << n;
    }
}

TEST_F(LoginTest, CommandsCheckTheRightThemselvesAndAfterTheirLogin)
{
    makeUsers({{"chef", "c", "JNNN"}, {"erfasser", "e", "NJNN"}});
    // A user without the administrator right, with the menu entry reached another way.
    testsupport::context().RECHTESTRING = QStringLiteral("NJNN      2");
    shell->runCommand(28804);
    EXPECT_TRUE(ui->shown(QStringLiteral("Zugriffsrechte")));
    EXPECT_TRUE(ui->dialogs.empty());

    struct Case {
        const char* what;
        std::function<int(QDialog&)> login;
        bool granted;
        bool refusedBox;
    };
    const Case cases[] = {
        {"user without the right", typeLogin(QStringLiteral("erfasser"), QStringLiteral("e")),
         false, true},
        {"administrator", typeLogin(QStringLiteral("chef"), QStringLiteral("c")), true, false},
        {"cancelled", cancelDialog(), false, false},
        {"wrong password", typeLogin(QStringLiteral("chef"), QStringLiteral("x")), false, false},
    };
    for (int command : {28797, 28772, 28771}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(command) + " " + c.what);
            ui->boxes.clear();
            testsupport::context().RECHTESTRING = QStringLiteral("J ");
            testsupport::context().BENUTZERNAME = QStringLiteral("CHEF");
            ui->dialogHandlers.push_back(c.login);
            EXPECT_EQ(loginForCommand(*shell, command), c.granted);
            EXPECT_EQ(ui->shown(QStringLiteral("Zugriffsrechte")), c.refusedBox);
            EXPECT_FALSE(testsupport::context().mainWindow().endsWithoutQuestions());
            // A refused login changes nothing: the administrator's session goes on.
            if (!c.granted) {
                EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("J "));
                EXPECT_EQ(testsupport::context().BENUTZERNAME, QStringLiteral("CHEF"));
            }
        }
    }
    // The table editor's command asks for the file only after a granted login.
    ui->paths.push_back(QStringLiteral("/nowhere/x.txt"));
    ui->dialogHandlers.push_back(typeLogin(QStringLiteral("erfasser"), QStringLiteral("e")));
    shell->runCommand(28771);
    EXPECT_EQ(ui->paths.size(), 1u);
    ui->dialogHandlers.push_back(typeLogin(QStringLiteral("chef"), QStringLiteral("c")));
    shell->runCommand(28771);
    EXPECT_TRUE(ui->paths.empty());
    // The administrator reaches the user administration.
    ui->dialogs.clear();
    ui->dialogHandlers.push_back(cancelDialog());
    shell->runCommand(28804);
    EXPECT_EQ(ui->dialogs, std::vector<QString>{QStringLiteral("Zugangs-Verwaltung")});
}

TEST_F(LoginTest, AdministrationChangesOnlyTheLoadedUserAndNeverShowsPasswords)
{
    makeUsers({{"chef", "c1", "JNNN"}, {"two", "t2", "NJNN"}, {"three", "d3", "NNJN"}});
    testsupport::context().BENUTZERNAME = QStringLiteral("CHEF");
    ZUGANG_WND w(testsupport::context(), shell.get());
    ASSERT_TRUE(w.SETUP());
    ASSERT_EQ(w.form().LST1->count(), 3);
    EXPECT_EQ(w.form().LST1->item(1)->text(), QStringLiteral("THREE")); // sorted by name

    // Loaded: name and rights shown, the password fields empty.
    ASSERT_TRUE(w.selectRecord(3, true));
    EXPECT_EQ(w.loadedRecord(), 3u);
    EXPECT_EQ(w.form().SLE1->text(), QStringLiteral("THREE"));
    EXPECT_TRUE(w.form().SLE2->text().isEmpty());
    EXPECT_TRUE(w.box(3)->isChecked());
    EXPECT_TRUE(w.form().PSHDEL->isEnabled());
    // One click on another entry drops it: a deletion now does nothing and asks nothing.
    ASSERT_TRUE(w.selectRecord(1, false));
    EXPECT_EQ(w.loadedRecord(), 0u);
    EXPECT_FALSE(w.form().PSHDEL->isEnabled());
    w.PSHDEL();
    EXPECT_TRUE(ui->boxes.empty());
    EXPECT_EQ(zugang::readUsers(testsupport::context()).size(), 3u);

    // Record 1 keeps the administrator right and cannot be deleted.
    ASSERT_TRUE(w.selectRecord(1, true));
    EXPECT_FALSE(w.box(1)->isEnabled());
    EXPECT_FALSE(w.form().PSHDEL->isEnabled());
    w.PSHDEL();
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Zugangs-Verwaltung"), QStringLiteral("erste Administrator")));
    EXPECT_EQ(zugang::readUser(testsupport::context(), 1).name, QStringLiteral("CHEF"));

    // Name and rights are bound to the password: a change of rights alone is refused and
    // changes nothing; with a new password it is saved.
    ASSERT_TRUE(w.selectRecord(2, true));
    w.box(4)->setChecked(true);
    w.BUTTONCLICK(4);
    EXPECT_TRUE(w.form().PSHSAVE->isEnabled());
    w.PSHSAVE();
    EXPECT_TRUE(ui->shown(QStringLiteral("Zugangs-Verwaltung"),
                          QStringLiteral("Name und Rechte eines Benutzers sind an sein Passwort "
                                         "gebunden.\r\nBitte geben Sie für diese Änderung ein "
                                         "neues Passwort ein !")));
    QString rights;
    EXPECT_EQ(zugang::checkLogin(testsupport::context(), QStringLiteral("two"),
                                 QStringLiteral("t2"), rights),
              zugang::LoginResult::Ok);
    EXPECT_EQ(rights, QStringLiteral("NJNN      2"));
    w.form().SLE2->setText(QStringLiteral("t2neu"));
    w.form().SLE3->setText(QStringLiteral("t2neu"));
    w.PSHSAVE();
    EXPECT_EQ(zugang::checkLogin(testsupport::context(), QStringLiteral("two"),
                                 QStringLiteral("t2neu"), rights),
              zugang::LoginResult::Ok);
    EXPECT_EQ(rights, QStringLiteral("NJNJ      2"));

    // A new user needs the same non-empty password twice.
    w.PSHNEU();
    EXPECT_TRUE(w.box(2)->isChecked());
    w.form().SLE1->setText(QStringLiteral("neu"));
    w.form().SLE2->setText(QStringLiteral("x1"));
    w.form().SLE3->setText(QStringLiteral("x2"));
    EXPECT_FALSE(w.form().PSHSAVE->isEnabled());
    w.form().SLE3->setText(QStringLiteral("x1"));
    EXPECT_TRUE(w.form().PSHSAVE->isEnabled());
    w.form().PSHSAVE->click();
    EXPECT_EQ(w.form().LST1->count(), 4);
    EXPECT_EQ(zugang::checkLogin(testsupport::context(), QStringLiteral("NEU"),
                                 QStringLiteral("x1"), rights),
              zugang::LoginResult::Ok);

    // Another workstation removed the loaded user: the save writes nothing.
    ASSERT_TRUE(w.selectRecord(3, true));
    ASSERT_TRUE(zugang::deleteUser(testsupport::context(), nullptr, 3, QStringLiteral("THREE")));
    w.form().SLE2->setText(QStringLiteral("neu3"));
    w.form().SLE3->setText(QStringLiteral("neu3"));
    w.PSHSAVE();
    EXPECT_TRUE(ui->shown(QStringLiteral("Zugangs-Verwaltung"), QStringLiteral("inzwischen")));
    EXPECT_EQ(zugang::readUser(testsupport::context(), 3).name, QStringLiteral("NEU"));
    EXPECT_EQ(zugang::checkLogin(testsupport::context(), QStringLiteral("NEU"),
                                 QStringLiteral("x1"), rights),
              zugang::LoginResult::Ok);

    // Deletion after "No" keeps the user, after "Yes" removes it.
    ASSERT_TRUE(w.selectRecord(2, true));
    ui->replies.push_back(ui::Reply::No);
    w.PSHDEL();
    EXPECT_EQ(zugang::readUsers(testsupport::context()).size(), 3u);
    ASSERT_TRUE(w.selectRecord(2, true));
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHDEL();
    EXPECT_EQ(zugang::readUsers(testsupport::context()).size(), 2u);
    EXPECT_EQ(w.form().LST1->count(), 2);
}

TEST_F(LoginTest, TheReservedAdministratorLoadsOnlyForItself)
{
    makeUsers({{"leitr", "l1", "JNNN"}, {"anna", "a1", "JNNN"}});
    for (const char* current : {"ANNA", "LEITR"}) {
        SCOPED_TRACE(current);
        testsupport::context().BENUTZERNAME = QString::fromLatin1(current);
        ZUGANG_WND w(testsupport::context(), shell.get());
        w.SETUP();
        w.selectRecord(1, true);
        EXPECT_EQ(w.loadedRecord(),
                  testsupport::context().BENUTZERNAME == QLatin1String("LEITR") ? 1u : 0u);
    }
}

TEST_F(LoginTest, LoginWithoutUsableTableOffersOnlyTheFirstAdministrator)
{
    // No table: the check cannot pass, only cancelling leaves.
    {
        PASSW_WND dlg(
            testsupport::context(), shell.get(), PASSW_WND::Use::Command,
            [](QWidget* owner) { openUserAdministration(testsupport::context(), owner); });
        dlg.SETUP();
        dlg.form().SLE1->setText(QStringLiteral("wer"));
        dlg.form().SLE2->setText(QStringLiteral("auch"));
        EXPECT_FALSE(dlg.PWPRUEF());
        EXPECT_TRUE(ui->shown(QString(), QStringLiteral("Zugangsdatenbank nicht vohanden !")));
        EXPECT_FALSE(dlg.loggedIn());
    }
    // An empty table: the administration opens to create the first administrator, and the same
    // dialog then logs in with it.
    ASSERT_TRUE(
        testsupport::context().engine().create(tableFile(), tables::DBSTRUC_ZUGANG(), true));
    testsupport::context().RECHTESTRING = QStringLiteral("NJNN      2");
    ui->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<ZUGANG_WND&>(d);
        EXPECT_TRUE(w.enteringNewUser());
        w.form().SLE2->setText(QStringLiteral("neu!"));
        w.form().SLE3->setText(QStringLiteral("neu!"));
        w.PSHSAVE();
        w.PSHCANCEL();
        return w.result();
    });
    PASSW_WND dlg(testsupport::context(), shell.get(), PASSW_WND::Use::Command,
                  [](QWidget* owner) { openUserAdministration(testsupport::context(), owner); });
    dlg.SETUP();
    dlg.form().SLE1->setText(QStringLiteral("leitr"));
    dlg.form().SLE2->setText(QStringLiteral("neu!"));
    EXPECT_FALSE(dlg.PWPRUEF());
    EXPECT_TRUE(ui->shown(QString(), QStringLiteral("keine Sätze in der Zugangsdatenbank !")));
    EXPECT_EQ(ui->dialogs, std::vector<QString>{QStringLiteral("Zugangs-Verwaltung")});
    EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("NJNN      2"));
    dlg.form().SLE2->setText(QStringLiteral("neu!"));
    EXPECT_TRUE(dlg.PWPRUEF());
    EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("JNNN      1"));
    // With a first administrator in place, the administration is refused to other users.
    testsupport::context().RECHTESTRING = QStringLiteral("NJNN      2");
    ui->dialogs.clear();
    openUserAdministration(testsupport::context(), shell.get());
    EXPECT_TRUE(ui->dialogs.empty());
    EXPECT_TRUE(ui->shown(QStringLiteral("Zugriffsrechte")));
}

TEST_F(LoginTest, StartWithAnOldTableWhoseAdministratorHadNoPasswordAsksForOne)
{
    tables::Structure old = tables::DBSTRUC_ZUGANG();
    for (auto& f : old)
        if (f.name == QLatin1String("PW"))
            f.length = 10;
    ASSERT_TRUE(testsupport::context().engine().create(tableFile(), old, true));
    {
        auto db = testsupport::context().engine().open(tableFile(), tables::Share::Exclusive);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->appendBlank());
        EXPECT_TRUE(db->putStr(QStringLiteral("BENUTZER"),
                               zugang::encipherField(testsupport::context(),
                                                     QStringLiteral("LEITR").leftJustified(15))));
        EXPECT_TRUE(
            db->putStr(QStringLiteral("PW"), zugang::encipherField(testsupport::context(),
                                                                   QString(10, QLatin1Char(' ')))));
        EXPECT_TRUE(db->putStr(QStringLiteral("RECHTE"),
                               zugang::encipherField(testsupport::context(),
                                                     QStringLiteral("JNNN").leftJustified(10))));
        EXPECT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
    }
    ui->dialogHandlers.push_back([](QDialog& d) {
        auto& w = dynamic_cast<ZUGANG_WND&>(d);
        // The window stands on record 1, which needs a password before it can be saved.
        EXPECT_EQ(w.loadedRecord(), 1u);
        EXPECT_EQ(w.form().SLE1->text(), QStringLiteral("LEITR"));
        EXPECT_FALSE(w.form().PSHSAVE->isEnabled());
        w.form().SLE2->setText(QStringLiteral("Neu#2"));
        w.form().SLE3->setText(QStringLiteral("Neu#2"));
        EXPECT_TRUE(w.form().PSHSAVE->isEnabled());
        w.PSHSAVE();
        w.PSHCANCEL();
        return w.result();
    });
    ui->dialogHandlers.push_back(typeLogin(QStringLiteral("LEITR"), QStringLiteral("Neu#2")));
    ui->replies.push_back(ui::Reply::Yes); // the question before the user table is widened
    ASSERT_TRUE(loginAtStart(*shell));
    EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("JNNN      1"));
    EXPECT_TRUE(ui->shown(QStringLiteral("Datenbank-Strukturprüfung")));
    EXPECT_EQ(readWithDbfread()[QStringLiteral("fields")].toObject()[QStringLiteral("PW")].toInt(),
              128);
}

TEST_F(LoginTest, RightsBoxesKeepTheAdministratorApartFromTheSingleRights)
{
    makeUsers({{"chef", "c1", "JNNN"}});
    ZUGANG_WND w(testsupport::context(), shell.get());
    w.SETUP();
    w.PSHNEU();
    auto checked = [&w] {
        QString s;
        for (int n = 1; n <= 4; ++n)
            s += w.box(n)->isChecked() ? QLatin1Char('J') : QLatin1Char('N');
        return s;
    };
    EXPECT_EQ(checked(), QStringLiteral("NJNN"));
    w.PSHRECHTE();
    EXPECT_EQ(checked(), QStringLiteral("NJJJ"));
    EXPECT_EQ(w.form().PSHRECHTE->text(), QStringLiteral("&keine Rechte"));
    w.PSHRECHTE();
    EXPECT_EQ(checked(), QStringLiteral("JNNN"));
    EXPECT_EQ(w.form().PSHRECHTE->text(), QStringLiteral("&alle Rechte"));
    // Box 1 clicked (even when it becomes unchecked) clears the single rights; a single right
    // clicked clears box 1.
    w.box(3)->setChecked(true);
    w.BUTTONCLICK(3);
    EXPECT_EQ(checked(), QStringLiteral("NNJN"));
    w.box(1)->setChecked(false);
    w.BUTTONCLICK(1);
    EXPECT_EQ(checked(), QStringLiteral("NNNN"));
    // Saved without any right (after the question that says so), the user gets capture and lists.
    w.form().SLE1->setText(QStringLiteral("ohne"));
    w.form().SLE2->setText(QStringLiteral("o1"));
    w.form().SLE3->setText(QStringLiteral("o1"));
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHSAVE();
    EXPECT_TRUE(ui->shown(QStringLiteral("Zugangs-Verwaltung"), QStringLiteral("kein Recht")));
    EXPECT_EQ(zugang::readUser(testsupport::context(), 2).rights.left(4), QStringLiteral("NJNN"));
}

TEST_F(LoginTest, AUserTableHeldByAnotherWorkstationOpensNothing)
{
    makeUsers({{"chef", "c1", "JNNN"}, {"erfasser", "e1", "NJNN"}});
    // Another workstation packs or reorganises the table: it holds it exclusively.
    auto other = testsupport::context().engine().open(tableFile(), tables::Share::Exclusive);
    ASSERT_TRUE(other);
    const QString inUse = QStringLiteral(
        "Zugangs-Verwaltung|Die Zugangsdatenbank wird gerade an einem anderen Arbeitsplatz "
        "benutzt.\r\nBitte versuchen Sie es später noch einmal.");
    struct Case {
        const char* what;
        bool loginOn;
        bool start;                // the start ends the program
        std::function<bool()> run; // true when the run went on
    };
    const Case cases[] = {
        {"start, login on", true, true, [this] { return loginAtStart(*shell); }},
        {"start, login off", false, true, [this] { return loginAtStart(*shell); }},
        {"administration from the login dialog", true, false,
         [this] {
             openUserAdministration(testsupport::context(), shell.get());
             return !ui->dialogs.empty();
         }},
        {"menu command", true, false,
         [this] {
             shell->runCommand(28804);
             return !ui->dialogs.empty();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui->boxes.clear();
        ui->dialogs.clear();
        testsupport::context().settings().PWStart = c.loginOn;
        testsupport::context().RECHTESTRING = QStringLiteral("NJNN      2");
        testsupport::context().mainWindow().askClosingQuestions();
        EXPECT_FALSE(c.run());
        // No administration and no login window: only the box of a table in use.
        EXPECT_TRUE(ui->dialogs.empty());
        EXPECT_EQ(ui->log(), QStringList{inUse});
        EXPECT_EQ(testsupport::context().mainWindow().endsWithoutQuestions(), c.start);
    }
    // A login dialog already open says so too, and does not count it as a wrong try.
    {
        ui->boxes.clear();
        PASSW_WND dlg(testsupport::context(), shell.get(), PASSW_WND::Use::Command);
        dlg.SETUP();
        dlg.form().SLE1->setText(QStringLiteral("chef"));
        dlg.form().SLE2->setText(QStringLiteral("c1"));
        EXPECT_FALSE(dlg.PWPRUEF());
        EXPECT_EQ(ui->log(), QStringList{inUse});
        EXPECT_EQ(dlg.failedChecks(), 0);
        EXPECT_FALSE(dlg.loggedIn());
    }
    EXPECT_TRUE(other->close());

    // Once the table can be read again, the start asks for the login.
    testsupport::context().mainWindow().askClosingQuestions();
    ui->dialogs.clear();
    ui->dialogHandlers.push_back(typeLogin(QStringLiteral("erfasser"), QStringLiteral("e1")));
    ASSERT_TRUE(loginAtStart(*shell));
    EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("NJNN      2"));
}

namespace
{
// Copies the stored bytes of `fields` from record `from` to record `to`, as an editor of the
// file would.
void copyFields(const QString& file, const QStringList& fields, uint32_t from, uint32_t to)
{
    auto db = testsupport::context().engine().open(file, tables::Share::Exclusive);
    ASSERT_TRUE(db);
    QStringList values;
    ASSERT_TRUE(db->goTo(from));
    for (const QString& f : fields)
        values << db->str(f);
    ASSERT_TRUE(db->goTo(to));
    for (int i = 0; i < fields.size(); ++i)
        ASSERT_TRUE(db->putStr(fields[i], values[i]));
    ASSERT_TRUE(db->flush());
    EXPECT_TRUE(db->close());
}
} // namespace

TEST_F(LoginTest, FieldsCopiedWithinTheUserTableLogNobodyInAndRaiseNoRight)
{
    struct Case {
        const char* what;
        QStringList fields;
        uint32_t from, to;
        const char* name;
        const char* password;
    };
    const Case cases[] = {
        {"the administrator's rights copied into the capture user's record",
         {QStringLiteral("RECHTE")},
         1,
         2,
         "erfasser",
         "erf1"},
        {"the capture user's entry copied over the administrator's",
         {QStringLiteral("PW")},
         2,
         1,
         "chef",
         "erf1"},
        {"the capture user's name and entry copied over the administrator's",
         {QStringLiteral("BENUTZER"), QStringLiteral("PW")},
         2,
         1,
         "erfasser",
         "erf1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        makeUsers({{"chef", "Chef#1", "JNNN"}, {"erfasser", "erf1", "NJNN"}});
        copyFields(tableFile(), c.fields, c.from, c.to);
        ui->boxes.clear();
        ui->dialogs.clear();
        testsupport::context().mainWindow().askClosingQuestions();
        testsupport::context().RECHTESTRING = QStringLiteral("J ");
        ui->dialogHandlers.push_back(
            typeLogin(QString::fromLatin1(c.name), QString::fromLatin1(c.password)));
        EXPECT_FALSE(loginAtStart(*shell));
        EXPECT_TRUE(ui->shown(QStringLiteral("Zugang"),
                              QStringLiteral("Falscher Benutzer oder falsches Passwort !")));
        EXPECT_TRUE(testsupport::context().RECHTESTRING.isEmpty())
            << testsupport::context().RECHTESTRING.toStdString();
    }
}

TEST_F(LoginTest, AnEntryHashedWithoutItsRecordIsBoundAtItsUsersNextLogin)
{
    makeUsers({{"chef", "Chef#1", "JNNN"}, {"erfasser", "erf1", "NJNN"}});
    // The form written before the binding: the hash of the password alone.
    {
        auto db = testsupport::context().engine().open(tableFile(), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->goTo(2));
        ASSERT_TRUE(db->putStr(QStringLiteral("PW"), zugang::hashPassword(QStringLiteral("erf1"))));
        ASSERT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
    }
    const auto storedEntry = [this](int record) {
        return readWithDbfread()[QStringLiteral("records")]
            .toArray()[record - 1]
            .toObject()[QStringLiteral("PW")]
            .toString();
    };
    ASSERT_TRUE(storedEntry(2).startsWith(QLatin1String("$argon2id$")));
    EXPECT_TRUE(zugang::readUser(testsupport::context(), 2).hasPassword);
    // A wrong password changes nothing.
    QString rights;
    EXPECT_EQ(zugang::checkLogin(testsupport::context(), QStringLiteral("erfasser"),
                                 QStringLiteral("erf2"), rights),
              zugang::LoginResult::Refused);
    EXPECT_TRUE(storedEntry(2).startsWith(QLatin1String("$argon2id$")));
    ui->dialogHandlers.push_back(typeLogin(QStringLiteral("erfasser"), QStringLiteral("erf1")));
    ASSERT_TRUE(loginAtStart(*shell));
    EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("NJNN      2"));
    EXPECT_TRUE(logintest::boundVerifies(storedEntry(2), "ERFASSER", "NJNN", "erf1"));
    // From now on the entry only opens its own record.
    copyFields(tableFile(), {QStringLiteral("PW")}, 2, 1);
    EXPECT_EQ(zugang::checkLogin(testsupport::context(), QStringLiteral("chef"),
                                 QStringLiteral("erf1"), rights),
              zugang::LoginResult::Refused);
}

namespace
{

// The table engine as a user meets it who may only read a file without write permission: such
// a table opens for reading only. The kernel does that for an ordinary user by itself; root,
// whom the mode does not stop, meets it through this layer, so that the test holds for both.
class PermissionEngine final : public testsupport::ForwardingEngine
{
  public:
    using ForwardingEngine::ForwardingEngine;
    std::unique_ptr<tables::Db> open(const QString& p, tables::Share sh, bool ro) override
    {
        if (!ro && !(QFileInfo(p).permissions() & QFileDevice::WriteOwner)) {
            ++refused;
            return nullptr;
        }
        return inner().open(p, sh, ro);
    }
    int refused = 0;
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(LoginTest, AUserTableThatMayOnlyBeReadLogsInAndRefusesChangesWithABox)
{
    makeUsers({{"chef", "Chef#1", "JNNN"}, {"erfasser", "erf1", "NJNN"}, {"alt", "alt1", "NNJN"}});
    // Record 3 holds the form written before the binding; its login would rewrite it.
    {
        auto db = testsupport::context().engine().open(tableFile(), tables::Share::Exclusive);
        ASSERT_TRUE(db && db->goTo(3));
        ASSERT_TRUE(db->putStr(QStringLiteral("PW"), zugang::hashPassword(QStringLiteral("alt1"))));
        ASSERT_TRUE(db->flush());
        EXPECT_TRUE(db->close());
    }
    ASSERT_TRUE(QFile::setPermissions(tableFile(), QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                       QFileDevice::ReadOther));
    const QByteArray before = fileBytes(tableFile());
    PermissionEngine engine(testsupport::context().engine());
    testsupport::context().setEngine(&engine);
    struct Restore {
        QString file;
        ~Restore()
        {
            testsupport::context().setEngine(nullptr);
            QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    } restore{tableFile()};

    // The logins, the one that would rebind its entry too, go through without a box.
    struct Login {
        const char* name;
        const char* password;
        const char* rights;
    };
    for (const Login& l :
         {Login{"alt", "alt1", "NNJN      3"}, Login{"erfasser", "erf1", "NJNN      2"},
          Login{"chef", "Chef#1", "JNNN      1"}}) {
        SCOPED_TRACE(l.name);
        ui->boxes.clear();
        ui->dialogHandlers.push_back(
            typeLogin(QString::fromLatin1(l.name), QString::fromLatin1(l.password)));
        ASSERT_TRUE(loginAtStart(*shell));
        EXPECT_EQ(testsupport::context().RECHTESTRING, QString::fromLatin1(l.rights));
        EXPECT_TRUE(ui->boxes.empty()) << ui->log().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_GT(engine.refused, 0); // the rebinding was tried and skipped
    // A command's login with its right check.
    ui->dialogHandlers.push_back(typeLogin(QStringLiteral("chef"), QStringLiteral("Chef#1")));
    EXPECT_TRUE(loginForCommand(*shell, 28797));

    // The administrator's changes need to write the table: a box says why they cannot.
    const QString readOnly = QStringLiteral(
        "Zugangs-Verwaltung|Die Zugangsdatenbank kann an diesem Arbeitsplatz nur gelesen "
        "werden.\r\nBenutzer anlegen, ändern und löschen kann nur, wer die Datei ZUGANG.DBF "
        "schreiben darf.");
    testsupport::context().BENUTZERNAME = QStringLiteral("CHEF");
    ZUGANG_WND w(testsupport::context(), shell.get());
    ASSERT_TRUE(w.SETUP());
    EXPECT_EQ(w.form().LST1->count(), 3);
    ui->boxes.clear();
    w.PSHNEU();
    w.form().SLE1->setText(QStringLiteral("neu"));
    w.form().SLE2->setText(QStringLiteral("n1"));
    w.form().SLE3->setText(QStringLiteral("n1"));
    w.PSHSAVE();
    EXPECT_EQ(ui->log(), QStringList{readOnly});
    ui->boxes.clear();
    ui->replies.push_back(ui::Reply::Yes); // the new user that was not saved is dropped
    ASSERT_TRUE(w.selectRecord(2, true));
    ui->replies.push_back(ui::Reply::Yes);
    w.PSHDEL();
    EXPECT_TRUE(
        ui->shown(QStringLiteral("Zugangs-Verwaltung"), QStringLiteral("nur gelesen werden")))
        << ui->log().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fileBytes(tableFile()), before);
}

// A data path that the machine's installation values name as protected: removing or emptying its
// user table never switches the protection off (whatever the user's own PWStart says) nor opens
// the first set-up to whoever starts; the start ends with a box naming the file. With its table
// the login is asked as always.
TEST_F(LoginTest, AProtectedDataPathWithoutItsUserTableRefusesToStart)
{
    // The administrator's system-wide values (in this test's own folder), naming the data path
    // without its final separator and beside another one.
    ASSERT_TRUE(edk::SAVEREG_EINZELWERT(
        testsupport::context(), nullptr, QStringLiteral("HKLM"), QString(),
        QStringLiteral("PWPfade"), QStringLiteral("/srv/anderer/DATEN/;") + dataPath.chopped(1),
        false));
    EXPECT_TRUE(zugang::protectedDataPath(testsupport::context()));
    struct Case {
        const char* what;
        bool loginOn;
        std::function<void()> table;
        const char* state;
    };
    const Case cases[] = {
        {"table removed, login off", false, [] {}, "fehlt"},
        {"table removed, login on", true, [] {}, "fehlt"},
        {"table emptied", true,
         [this] {
             ASSERT_TRUE(testsupport::context().engine().create(tableFile(),
                                                                tables::DBSTRUC_ZUGANG(), true));
         },
         "enthält keinen Administrator mit Passwort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(tableFile());
        c.table();
        ui->boxes.clear();
        ui->dialogs.clear();
        ui->dialogHandlers.clear();
        testsupport::context().settings().PWStart = c.loginOn;
        testsupport::context().RECHTESTRING = QStringLiteral("J ");
        testsupport::context().mainWindow().askClosingQuestions();
        EXPECT_FALSE(loginAtStart(*shell));
        EXPECT_TRUE(ui->dialogs.empty()); // neither the administration nor the login
        ASSERT_EQ(ui->boxes.size(), 1u) << ui->log().join("\n").toStdString();
        EXPECT_EQ(ui->boxes[0].caption, QStringLiteral("Zugang"));
        EXPECT_TRUE(ui->boxes[0].text.contains(tableFile() + QLatin1Char(' ') + c.state))
            << ui->boxes[0].text.toStdString();
        EXPECT_TRUE(testsupport::context().RECHTESTRING.isEmpty());
        EXPECT_TRUE(testsupport::context().mainWindow().endsWithoutQuestions());
        // Nor does the administration command open for anybody.
        testsupport::context().RECHTESTRING = QStringLiteral("J ");
        shell->runCommand(28804);
        EXPECT_TRUE(ui->dialogs.empty());
    }

    // With its table the login is asked, also while the user's own switch is off.
    QFile::remove(tableFile());
    makeUsers({{"chef", "c1", "JNNN"}});
    testsupport::context().settings().PWStart = false;
    testsupport::context().mainWindow().askClosingQuestions();
    ui->boxes.clear();
    ui->dialogs.clear();
    ui->dialogHandlers.push_back(typeLogin(QStringLiteral("chef"), QStringLiteral("c1")));
    EXPECT_TRUE(loginAtStart(*shell));
    EXPECT_EQ(ui->dialogs.size(), 1u);
    EXPECT_EQ(testsupport::context().RECHTESTRING, QStringLiteral("JNNN      1"));
}
