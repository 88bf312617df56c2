// The login dialog says what is true where it is used: what Return opens (the program at the
// start, the command's window before the group configuration), which button cancels, and, when
// the user typed the name shown into the password field (where the focus waits), that only the
// password belongs there. The login goes through once the password is typed.
#include "common/foundation/Funktionen_REG.h"
#include "examdesk/shell/Login.h"
#include "examdesk/shell/Window_PASSW.h"
#include "examdesk/shell/login_fixture.h"
#include "support/run_context.h"
#include "ui_PASSW_WND.h"

#include <QApplication>
#include <QTest>
#include <functional>

using namespace edk::shell;
using logintest::LoginTest;

namespace
{

TEST_F(LoginTest, TheLoginSaysWhatReturnOpensAndWhereTheNameAlreadyStands)
{
    makeUsers({{"chef", "Geheim#1", "JNNN"}});
    edk::SAVEREG_EINZELWERT(testsupport::context(), nullptr, QStringLiteral("HKCU"), QString(),
                            QStringLiteral("Benutzer"), QStringLiteral("CHEF"), false);
    const struct {
        const char* name;
        std::function<bool()> run;
        const char* line;
    } cases[] = {
        {"start", [this] { return loginAtStart(*shell); },
         "Programm-Start mit Eingabe(Return)-Taste"},
        {"group configuration", [this] { return loginForCommand(*shell, 28797); },
         "Gruppenkonfiguration öffnen mit Eingabe(Return)-Taste"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui->boxes.clear();
        QString zeile;
        bool passt = false;
        ui->dialogHandlers.push_back([&](QDialog& d) {
            auto& p = dynamic_cast<PASSW_WND&>(d);
            p.setAttribute(Qt::WA_DontShowOnScreen);
            p.show();
            zeile = p.form().TXT3->text();
            passt = p.form().TXT3->sizeHint().width() <= p.form().TXT3->width();
            EXPECT_EQ(p.form().SLE1->text(), QStringLiteral("CHEF"));
            // The name typed again, into the password field that has the focus.
            QTest::keyClicks(p.form().SLE2, QStringLiteral("chef"));
            QTest::keyClick(p.form().SLE2, Qt::Key_Return);
            EXPECT_FALSE(p.loggedIn());
            QTest::keyClicks(p.form().SLE2, QStringLiteral("Geheim#1"));
            QTest::keyClick(p.form().SLE2, Qt::Key_Return);
            return p.result();
        });
        EXPECT_TRUE(c.run());
        EXPECT_EQ(zeile, QString::fromUtf8(c.line));
        EXPECT_TRUE(passt);
        EXPECT_TRUE(
            ui->shown(QStringLiteral("Zugang"),
                      QStringLiteral("Falscher Benutzer oder falsches Passwort !\r\nIm Feld "
                                     "Passwort stand der Benutzername.")))
            << ui->log().join("\n").toStdString();
    }

    // "Abbrechen" with a name and a password typed names the button as it reads.
    PASSW_WND p(testsupport::context(), shell.get(), PASSW_WND::Use::Command);
    ASSERT_TRUE(p.SETUP());
    p.form().SLE2->setText(QStringLiteral("x"));
    ui->boxes.clear();
    p.PSHCANCEL();
    EXPECT_TRUE(ui->shown(QStringLiteral("Anfrage"),
                          QStringLiteral("Sie haben 'Abbrechen' oder die ESC-Taste betätigt !")));
}

} // namespace
