// Pictures of the batch capture window with a table and of the entry-mode dialog for review:
// saved as tasktables_window.png and tasktables_entrymode.png in the folder named by
// EDK_SCREENSHOT_DIR (for example under xvfb-run), else in the test's temporary folder. The
// neutral logo of the program folder is checked to load as a picture.
#include "examdesk/groups/Window_ERFMOD.h"
#include "examdesk/support/aufgabentabelle_fixture.h"
#include "support/run_context.h"

#include <QImage>
#include <QTableWidget>
#include <QTest>

using namespace edk::groups;
using tasktest::StubErfassung;
using tasktest::TaskTest;

namespace
{

QString bildOrdner(const QString& fallback)
{
    return qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
               ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
               : fallback;
}

QImage bild(QWidget& w)
{
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    return w.grab().toImage();
}

} // namespace

TEST_F(TaskTest, ScreenshotsOfTheWindowAndTheEntryModeDialog)
{
    StubErfassung erf;
    SLEGRP_WND w(testsupport::context(), testsupport::merkwerte(), erf.seite);
    ASSERT_TRUE(w.SETUP(erf.seite, "SLE4"));
    w.sle(5)->setText("6");
    w.TABELLECREATE(nullptr);
    w.PSHAUTO();
    for (int r = 0; r < 4; ++r) {
        w.sle(1)->setText(QString::number(60 + 5 * r));
        w.sle(2)->setText(QString::number(70 - 5 * r));
        w.sle(3)->setText("80");
        w.PSHRECHNE();
    }
    const QImage a = bild(w);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(w.liste()->rowCount(), 6);
    EXPECT_TRUE(a.save(QDir(bildOrdner(root.path())).filePath("tasktables_window.png")));

    ERFMOD_WND d(testsupport::context(), nullptr);
    d.SETUP();
    const QImage b = bild(d);
    ASSERT_FALSE(b.isNull());
    EXPECT_TRUE(b.save(QDir(bildOrdner(root.path())).filePath("tasktables_entrymode.png")));

    const QImage logo(QStringLiteral(EDK_SOURCE_DIR "/resources/program/ruvo100.bmp"));
    EXPECT_FALSE(logo.isNull());
}
