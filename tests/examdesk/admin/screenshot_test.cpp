// Pictures of the seven administration windows for review, saved into the folder named by
// EDK_SCREENSHOT_DIR (for example under xvfb-run); without it the windows are only painted.
#include "admin_fixture.h"
#include "examdesk/admin/Window_INTUP.h"
#include "examdesk/admin/Window_JAHRWAHL.h"
#include "examdesk/admin/Window_KONFIGBERUF.h"
#include "examdesk/admin/Window_KPL_SICH_IMPORT.h"
#include "examdesk/admin/Window_PFAD.h"
#include "examdesk/admin/Window_REORG.h"
#include "examdesk/admin/Window_SICHERN.h"
#include "support/run_context.h"

#include <QImage>
#include <QTest>

using namespace edk::admin;

namespace
{

// Takes each window through the same steps: build it on the shared test context, call its SETUP,
// then hand it to bild(), which shows, checks and hides it. The windows live one after another,
// each in a block of its own, so one is destroyed before the next is built.
class Screenshots : public admintest::AdminTest
{
  protected:
    // An ASSERT in this void helper returns from the helper alone, so a window that never gets
    // exposed fails the test but the remaining windows are still drawn.
    void bild(QDialog& w, const char* name)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << name;
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull()) << name;
        EXPECT_GT(image.width(), 300) << name;
        // With the variable set to /tmp/x, admin_backup is saved as /tmp/x/admin_backup.png.
        // Nothing here creates the folder, and a failed save fails the test.
        if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
            EXPECT_TRUE(image.save(QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR"))
                                       .filePath(QLatin1String(name) + QStringLiteral(".png"))));
        }
        w.hide();
    }
};

TEST_F(Screenshots, AdministrationWindows)
{
    testsupport::context().settings().SichPath = sich;
    testsupport::context().settings().InstallPath = dp;
    {
        SICH_WND w(testsupport::context(), groups, nullptr);
        w.SETUP();
        bild(w, "admin_backup");
    }
    {
        SICHIMPORT_WND w(testsupport::context(), nullptr);
        w.SETUP(true);
        bild(w, "admin_restore");
    }
    {
        REORG_WND w(testsupport::context(), nullptr, nullptr, nullptr);
        w.SETUP();
        // Chosen before the picture is taken, so the grab shows the window with a table selected.
        w.waehleTabelle(QStringLiteral("PRUEFER"));
        bild(w, "admin_reorg");
    }
    {
        PFAD_WND w(testsupport::context(), nullptr);
        w.SETUP();
        bild(w, "admin_settings");
    }
    {
        JAHRWAHL_WND w(testsupport::context(), nullptr);
        w.SETUP();
        bild(w, "admin_quickswitch");
    }
    {
        INTUP_WND w(testsupport::context(), nullptr);
        w.SETUP();
        bild(w, "admin_update");
    }
    {
        KONFBERUF_WND w(testsupport::context(), nullptr, nullptr);
        w.SETUP(QStringLiteral("3"));
        bild(w, "admin_tradearea");
    }
}

} // namespace
