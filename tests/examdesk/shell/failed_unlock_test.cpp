// The user administration's save with the unlock of the user table failing (see
// examdesk/support/failed_unlock.h): the first administrator is not reported as stored and the
// typed entry stays in the window.
#include "examdesk/shell/Window_ZUGANG.h"
#include "examdesk/support/failed_unlock.h"
#include "login_fixture.h"

#include <QLineEdit>

using edk::shell::ZUGANG_WND;
using logintest::LoginTest;

TEST_F(LoginTest, AFailedUnlockIsNoSuccess)
{
    std::unique_ptr<ZUGANG_WND> w;
    auto feld = [&](const char* name) { return w->findChild<QLineEdit*>(name); };
    const unlocktest::Fall faelle[] = {
        {"user administration, the first administrator",
         [&](importstest::Stoerung& s) {
             EXPECT_TRUE(testsupport::context().engine().create(tableFile(),
                                                                tables::DBSTRUC_ZUGANG(), true));
             w = std::make_unique<ZUGANG_WND>(testsupport::context(), shell.get());
             EXPECT_TRUE(w->SETUP());
             feld("SLE2")->setText("Start#1");
             feld("SLE3")->setText("Start#1");
             s.unlocks = 1;
             w->PSHSAVE();
             return QString();
         },
         "nicht",
         [&] {
             EXPECT_EQ(feld("SLE1")->text(), "LEITR");
             EXPECT_EQ(feld("SLE2")->text(), "Start#1");
         }},
    };
    importstest::StoerEngine stoer(testsupport::context().engine());
    unlocktest::pruefeFaelle(testsupport::context(), ui.get(), stoer, faelle);
    w.reset();
}
