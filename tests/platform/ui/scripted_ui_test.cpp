#include "platform/ui/scripted_ui.h"

#include <QDialog>
#include <gtest/gtest.h>

TEST(ScriptedUi, AnswersQuestionsFromQueueThenDefault)
{
    ui::ScopedUi s;
    s->replies.push_back(ui::Reply::No);
    EXPECT_FALSE(ui::askYesNo(nullptr, "Frage", "Wirklich?"));
    EXPECT_TRUE(ui::askYesNo(nullptr, "Frage", "Noch einmal?"));
    EXPECT_FALSE(ui::askYesNo(nullptr, "Frage", "Default Nein", ui::Reply::No));
    ui::information(nullptr, "Hinweis", "Gespeichert");
    ASSERT_EQ(s->boxes.size(), 4u);
    EXPECT_TRUE(s->shown("Hinweis", "Gespeichert"));
    EXPECT_EQ(s->boxes[3].reply, ui::Reply::Ok);
}

TEST(ScriptedUi, RunsModalDialogsThroughHandlers)
{
    ui::ScopedUi s;
    QDialog d;
    d.setWindowTitle("Drucken");
    EXPECT_EQ(ui::current().exec(d), QDialog::Rejected);
    s->dialogHandlers.push_back(
        [](QDialog& dlg) { return dlg.windowTitle() == "Drucken" ? 7 : 0; });
    EXPECT_EQ(ui::current().exec(d), 7);
    EXPECT_EQ(s->dialogs.size(), 2u);
}
