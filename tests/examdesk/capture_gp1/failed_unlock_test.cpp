// The Teil-1 capture's save with the unlock of its table failing: the table of cases of this
// area's saves (see examdesk/support/failed_unlock.h).
#include "examdesk/capture_gp1/core_fixture.h"
#include "examdesk/support/failed_unlock.h"

// Types 80 points for one candidate, makes the unlock during the save fail, and expects the save
// to return false with the error text while the input stays on the page, still pending.
TEST_F(CoreTest, AFailedUnlockIsNoSuccess)
{
    candidates({candidate("1", "Abel")});
    const unlocktest::Fall faelle[] = {
        {"Teil 1 capture",
         [&](importstest::Stoerung& s) {
             // The fault is set only after opening and typing, so these steps run without it and
             // just the save meets it.
             open();
             byNumber("1");
             typeAll("80");
             s.unlocks = 1;
             EXPECT_FALSE(w->PSHSAVE());
             return QString();
         },
         "Die geänderten Daten konnten NICHT gespeichert werden !",
         [&] {
             // Nothing may look saved: the button stays active for another try, and no recorded
             // call may report success.
             EXPECT_TRUE(w->eingabe().pending());
             EXPECT_TRUE(w->z().aktiv("PSHSAVE"));
             EXPECT_EQ(w->seite(1).z().text("SLE1"), "80");
             EXPECT_FALSE(context().mainWindow().dataSaved());
             for (const QString& c : calls)
                 EXPECT_FALSE(unlocktest::meldetErfolg(c)) << c.toStdString();
         }},
    };
    // Wraps the context's engine and outlives the window, which is reset below before this local
    // is destroyed.
    importstest::StoerEngine stoer(context().engine());
    unlocktest::pruefeFaelle(context(), ui.get(), stoer, faelle);
    w.reset();
}
