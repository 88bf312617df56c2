// Pictures of the exchange windows for review, saved in EDK_SCREENSHOT_DIR when it is set (for
// example under xvfb-run): the interface chooser, the import window, the piece codes, the ODAV
// export and the ESCAPE export, each with its controls filled as at opening.
#include "escape_fixture.h"
#include "examdesk/escape_odav/Window_ESC.h"
#include "examdesk/escape_odav/Window_ESCOUT.h"
#include "examdesk/escape_odav/Window_ESCPARA.h"
#include "examdesk/escape_odav/Window_OUT_ODAV.h"
#include "examdesk/escape_odav/Window_SCHNITT.h"
#include "support/run_context.h"

#include <QTest>

namespace
{

using EscapeScreenshot = escapetest::EscapeTest;

TEST_F(EscapeScreenshot, Windows)
{
    edk::escape::SCHNITT_WND schnitt(testsupport::context(), nullptr);
    schnitt.SETUP();
    edk::escape::ESC_WND import(testsupport::context(), nullptr);
    import.SETUP(); // an empty exchange folder: the notice names the files
    edk::escape::ESCPARA_WND para(testsupport::context(), nullptr);
    para.SETUP(edk::escape::escape1Vorgabe(), edk::escape::escape2Vorgabe());
    edk::escape::OUT_ODAV_WND odav(testsupport::context(), nullptr);
    odav.SETUP();
    ui->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Rejected); });
    edk::escape::ESCOUT_WND aus(testsupport::context(), nullptr);
    aus.SETUP(); // without piece codes: the request and the piece-code window first
    for (QDialog* w : {static_cast<QDialog*>(&schnitt), static_cast<QDialog*>(&import),
                       static_cast<QDialog*>(&para), static_cast<QDialog*>(&odav),
                       static_cast<QDialog*>(&aus)}) {
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QImage image = w->grab().toImage();
        ASSERT_FALSE(image.isNull());
        if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
            EXPECT_TRUE(image.save(QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR"))
                                       .filePath(w->objectName() + QStringLiteral(".png"))));
        }
        w->hide();
    }
}

} // namespace
