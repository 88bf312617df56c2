// GP1ZU_WND offscreen: the save button follows the value's range, a save writes the candidate's
// part-1 value through the dialog's own table object, Esc writes nothing.
#include "capture_gp1_fixture.h"
#include "examdesk/capture_gp2/Window_GP1ZU.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using capturetest::CaptureTest;

namespace
{

class Gp2DialogTest : public CaptureTest
{
  protected:
    // Reads record 1 from the table itself, so the checks see what was written and not what the
    // dialog shows.
    QString stored(const char* field)
    {
        return dbfRecord("PRUEFUNG", 1, {field})[field].toString();
    }
};

} // namespace

TEST_F(Gp2DialogTest, ManualPartOneValueDialog)
{
    candidates({{{"JAHR_G", "2024SO"}, {"PNR_G", "1"}, {"NAME", "Muster"}}});
    edk::gp2::GP1ZU_WND dlg(nullptr, 1);
    dlg.show();
    auto* sle = dlg.findChild<QLineEdit*>("SLE1");
    auto* save = dlg.findChild<QPushButton*>("PSHSAVE");
    ASSERT_TRUE(sle && save);
    EXPECT_EQ(dlg.windowTitle(), "GP1 % Prüfungswert-Eingabe ");
    EXPECT_FALSE(save->isEnabled());
    // The field is cleared before each text, so every case starts from an empty entry. The
    // accepted 25 comes last on purpose: it stays in the field and is the value saved below.
    for (const auto& [text, on] : std::vector<std::pair<QString, bool>>{
             {"30,01", false}, {"abc", false}, {"0", true}, {"25", true}}) {
        sle->clear();
        QTest::keyClicks(sle, text);
        EXPECT_EQ(save->isEnabled(), on) << text.toStdString();
    }
    // Without the variable the picture goes into the test's own folder, so grabbing and saving are
    // exercised on every run.
    const QString folder = qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")
                               ? qEnvironmentVariable("EDK_SCREENSHOT_DIR")
                               : root.path();
    EXPECT_TRUE(dlg.grab().save(QDir(folder).filePath("gp1zu_wnd.png")));
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(ui->shown("Hinweis", "Der GP1-Wert wurde gespeichert !"));
    EXPECT_EQ(stored("PP"), "25,00");
    // The same value as a percentage of the maximum of 30: 25 / 30 * 100 = 83,33.
    EXPECT_EQ(stored("PP100"), "83,33");

    edk::gp2::GP1ZU_WND esc(nullptr, 1);
    esc.show();
    // 10 lies within the accepted range, so only Escape, not a refused value, can be why the
    // stored 25,00 stays.
    QTest::keyClicks(esc.findChild<QLineEdit*>("SLE1"), "10");
    QTest::keyClick(&esc, Qt::Key_Escape);
    EXPECT_FALSE(esc.isVisible());
    EXPECT_EQ(stored("PP"), "25,00");
}
