// examdesk hands the single-instance registration to the print program it starts: certdesk's
// own check must not find examdesk, and a start that failed takes the registration back.
#include "examdesk/support/shell_fixture.h"

#include "common/foundation/dialogs/Systempruefung.h"
#include "platform/system/instance.h"
#include "support/run_context.h"

using shelltest::ShellTest;

namespace
{
bool examdeskRegistered()
{
    for (const sys::TopWindow& w : sys::topLevelWindows())
        if (w.caption.contains(edk::EXAMDESK_SUCHTEXT))
            return true;
    return false;
}
} // namespace

TEST_F(ShellTest, PrintProgramStartReleasesTheRegistration)
{
    for (const bool started : {true, false}) {
        ASSERT_FALSE(edk::PRUEFTASK(testsupport::context(), nullptr, edk::EXAMDESK_SUCHTEXT));
        ASSERT_TRUE(examdeskRegistered());
        makeShell();
        shell->setWindowTitle(edk::EXAMDESK_SUCHTEXT + " 23/11/20");
        shelltest::writeFile(dir("program") + "certdesk");
        opener.succeed = started;
        shell->DRUCKNIEDERZEUG();
        ASSERT_EQ(opener.starts.size(), 1);
        EXPECT_EQ(opener.starts.front().program, dir("program") + "certdesk");
        // Started: certdesk's check passes. Failed: examdesk stays and is registered again.
        EXPECT_EQ(examdeskRegistered(), !started);
        EXPECT_EQ(ui->shown("Druckausgabe", "konnte nicht gestartet werden"), !started);
        edk::HAUPTFENSTERABMELDEN();
        opener.starts.clear();
        shell.reset();
    }
}
