// Pictures of the five print windows for review: saved as PNG files in the folder named by
// EDK_SCREENSHOT_DIR (for example under xvfb-run), else in a temporary folder. Each window must
// paint its controls with the texts they start with.
#include "examdesk/printing/Window_DRUCK.h"
#include "examdesk/printing/Window_DRUCK_LZ.h"
#include "examdesk/printing/Window_OUT_CSV.h"
#include "examdesk/printing/Window_PLISTE.h"
#include "examdesk/printing/Window_STATISTIK.h"
#include "printing_fixture.h"
#include "support/run_context.h"

#include <QAbstractButton>
#include <QImage>
#include <QTest>

using namespace printingtest;
using namespace edk::printing;

TEST_F(PrintingTest, ScreenshotsOfThePrintWindows)
{
    kandidat(teil1(QStringLiteral("A"), QStringLiteral("1")));
    indizieren();
    const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                               ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                               : root.path();
    auto shot = [&](QDialog& w, const char* file, const char* button) {
        w.setAttribute(Qt::WA_DontShowOnScreen, false);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << file;
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull()) << file;
        EXPECT_TRUE(image.save(QDir(folder).filePath(QLatin1String(file)))) << file;
        const auto* b = w.findChild<QAbstractButton*>(QLatin1String(button));
        ASSERT_TRUE(b && b->isVisible()) << file;
        w.hide();
    };
    DRUCK_WND druck(testsupport::context(), nullptr);
    ASSERT_TRUE(druck.SETUP());
    shot(druck, "druck_wnd.png", "PSHDRUCK");
    ERGEB_WND csv(testsupport::context(), nullptr);
    ASSERT_TRUE(csv.SETUP());
    shot(csv, "ergeb_wnd.png", "OCCPSHOK");
    DRUCKLZ_WND lz(testsupport::context(), testsupport::merkwerte(), nullptr);
    ASSERT_TRUE(lz.SETUP());
    shot(lz, "drucklz_wnd.png", "OCCPSHDRUCK");
    STAT_WND stat(testsupport::context(), nullptr);
    ASSERT_TRUE(stat.SETUP());
    shot(stat, "stat_wnd.png", "PSHDRUCK");
    PLISTE_WND pliste(testsupport::context(), nullptr);
    ASSERT_TRUE(pliste.SETUP());
    shot(pliste, "pliste_wnd.png", "PSHMARK");
}
