// Pictures of the candidate and examiner windows for review: saved into the folder named by
// EDK_SCREENSHOT_DIR (for example under xvfb-run) and only then; the test checks that each
// window opens on its data and paints.
#include "examdesk/support/candidates_fixture.h"

#include "examdesk/candidates/Window_MEMO.h"
#include "examdesk/candidates/Window_PRUEFER.h"
#include "examdesk/candidates/Window_PRUEFLING.h"
#include "examdesk/candidates/Window_PRZU.h"
#include "examdesk/candidates/Window_PSET.h"
#include "examdesk/candidates/Window_WIEDERHOLUNG.h"

#include <QImage>
#include <QTest>

using namespace edk::candidates;

namespace
{

// Keeps the shared data and the picture helper of the test below. The tables hold two candidates
// and two examiners, so that the lists have rows to paint and listClick(0) has a row to hit.
class CandidateScreens : public candtest::CandidatesTest
{
  protected:
    void SetUp() override
    {
        CandidatesTest::SetUp();
        auto a = kandidat("4711", "Müller, Hans", "2023WI", "05", "2024WI", "06");
        a["PP"] = "13,5";
        a["PP100"] = "45";
        a["PP_G"] = "50";
        a["GGW_G"] = "70";
        a["NOTIZ"] = "Prüfung verschoben";
        add("PRUEFUNG", {a, kandidat("4712", "Berg, Bernd", "2023WI", "07", "2024WI", "08")});
        add("PRUEFER", {{{"PRNAME", "Arndt, Anton"}, {"GRUPPE", "1"}, {"SET", "A1|B7"}},
                        {{"PRNAME", "Bode, Berta"}, {"GRUPPE", "2"}, {"SET", "A1"}}});
    }
    // Shows, grabs and hides one window. A failed ASSERT leaves only this helper, so the test goes
    // on with the windows after it.
    void shoot(QWidget& w, const char* name)
    {
        w.show();
        // show() only asks for the window; the wait lets the platform put it on screen before it
        // is grabbed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << name;
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull()) << name;
        // The folder has to exist, because QImage::save creates none and the EXPECT would then
        // fail. Without the variable the null check above is still made.
        if (qEnvironmentVariableIsSet("EDK_SCREENSHOT_DIR")) {
            EXPECT_TRUE(image.save(QDir(qEnvironmentVariable("EDK_SCREENSHOT_DIR"))
                                       .filePath(QLatin1String(name) + QStringLiteral(".png"))));
        }
        w.hide();
    }
};

TEST_F(CandidateScreens, EveryWindow)
{
    SUCH_WND normal(context(), neighbours(), nullptr);
    ASSERT_TRUE(normal.SETUP(true));
    normal.listClick(0);
    shoot(normal, "such_wnd_normal");

    // Declared before pick and therefore destroyed after it: the owner must outlive the window
    // that was given its address.
    QWidget owner;
    SUCH_WND pick(context(), neighbours(), &owner);
    ASSERT_TRUE(pick.SETUP({}, 3, "2023WI", false));
    shoot(pick, "such_wnd_pick");

    PRZU_WND przu(context(), nullptr, nullptr);
    ASSERT_TRUE(przu.SETUP(1));
    shoot(przu, "przu_wnd");

    MEMO_WND memo(context(), nullptr);
    ASSERT_TRUE(memo.SETUP(1));
    shoot(memo, "memo_wnd");

    WIEDER_WND wieder(context(), nullptr);
    ASSERT_TRUE(wieder.SETUP("1", "77"));
    shoot(wieder, "wieder_wnd");

    PRUEFER_WND pruefer(context(), nullptr);
    ASSERT_TRUE(pruefer.SETUP());
    pruefer.listClick(0);
    shoot(pruefer, "pruefer_wnd");

    // The set window gets the examiner window as its owner, so pruefer has to stay alive until
    // sets is gone.
    SET_WND sets(context(), &pruefer);
    ASSERT_TRUE(sets.SETUP());
    shoot(sets, "set_wnd");
}

} // namespace
