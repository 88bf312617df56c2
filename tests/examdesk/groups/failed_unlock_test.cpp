// The weighting save of the group configuration with the unlock of the weighting table failing
// (see examdesk/support/failed_unlock.h): nothing is reported as stored and the typed weights
// stay in the window.
#include "examdesk/groups/Window_KONFIG.h"
#include "examdesk/support/failed_unlock.h"
#include "examdesk/support/groups_fixture.h"
#include "support/run_context.h"

#include <QLineEdit>
#include <QPushButton>

using edk::groups::KONFIG_WND;
using namespace groupstest;

TEST_F(GroupsTest, AFailedUnlockIsNoSuccess)
{
    makeTable(table("2024SO"), standardRecords());
    std::unique_ptr<KONFIG_WND> w;
    const unlocktest::Fall faelle[] = {
        {"weighting",
         [&](importstest::Stoerung& s) {
             w = std::make_unique<KONFIG_WND>(testsupport::context(), nullptr);
             EXPECT_TRUE(w->SETUP(QStringLiteral("2024SO")));
             w->sle(3)->setText(QStringLiteral("33,33"));
             w->sle(4)->setText(QStringLiteral("2-4"));
             w->sle(5)->setText(QStringLiteral("Praxis"));
             w->sle(6)->setText(QStringLiteral("66,67"));
             w->sle(78)->setText(QStringLiteral("Planung neu"));
             ui->replies.push_back(ui::Reply::Yes); // overwrite the stored weighting
             s.unlocks = 1;
             w->PSHSAVE();
             return QString();
         },
         "Die Daten konnten nicht vollständig in der Datei -WICHTUNG- gespeichert werden !",
         [&] {
             EXPECT_EQ(field(*w, 78), "Planung neu");
             EXPECT_EQ(field(*w, 6), "66,67");
             EXPECT_TRUE(w->changed());
             EXPECT_TRUE(button(*w, "PSHSAVE")->isEnabled());
         }},
    };
    importstest::StoerEngine stoer(testsupport::context().engine());
    unlocktest::pruefeFaelle(testsupport::context(), ui.get(), stoer, faelle);
    w.reset();
}
