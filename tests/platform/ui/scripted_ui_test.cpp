/*
 * Checks the scripted user interface that other tests install through ScopedUi. A box takes the
 * next queued reply, or the caller's default once the queue is empty; a modal dialog goes to a
 * queued handler, or is rejected when there is none. The boxes and dialogs are recorded, so a test
 * can inspect them afterwards.
 */
#include "platform/ui/scripted_ui.h"

#include <QDialog>
#include <gtest/gtest.h>

TEST(ScriptedUi, AnswersQuestionsFromQueueThenDefault)
{
    ui::ScopedUi s;
    s->replies.push_back(ui::Reply::No);
    EXPECT_FALSE(ui::askYesNo(nullptr, "Frage", "Wirklich?", ui::Reply::Yes));
    // The single queued reply is used up, so this and the next question get their defaults.
    EXPECT_TRUE(ui::askYesNo(nullptr, "Frage", "Noch einmal?", ui::Reply::Yes));
    EXPECT_FALSE(ui::askYesNo(nullptr, "Frage", "Default Nein", ui::Reply::No));
    ui::information(nullptr, "Hinweis", "Gespeichert");
    ASSERT_EQ(s->boxes.size(), 4u);
    EXPECT_EQ(s->boxes[1].defaultReply, ui::Reply::Yes);
    EXPECT_EQ(s->boxes[2].defaultReply, ui::Reply::No);
    EXPECT_TRUE(s->shown("Hinweis", "Gespeichert"));
    EXPECT_EQ(s->boxes[3].reply, ui::Reply::Ok);
}

TEST(ScriptedUi, RunsModalDialogsThroughHandlers)
{
    ui::ScopedUi s;
    QDialog d;
    d.setWindowTitle("Drucken");
    EXPECT_EQ(ui::current().exec(d), QDialog::Rejected);
    // The handler's return value becomes the result of exec, hence 7.
    s->dialogHandlers.push_back(
        [](QDialog& dlg) { return dlg.windowTitle() == "Drucken" ? 7 : 0; });
    EXPECT_EQ(ui::current().exec(d), 7);
    EXPECT_EQ(s->dialogs.size(), 2u);
}

// A queued Escape answers a box as its escape button does; a question about unsaved input stays
// and takes the reply queued after it.
TEST(ScriptedUi, EscapeAnswersOnlyBoxesThatHaveAnEscape)
{
    const struct {
        ui::Buttons buttons;
        ui::Reply reply;
        int ignored;
    } cases[] = {
        {ui::Buttons::YesNo, ui::Reply::No, 0},
        {ui::Buttons::YesNoCancel, ui::Reply::Cancel, 0},
        {ui::Buttons::OkCancel, ui::Reply::Cancel, 0},
        {ui::Buttons::AbortRetryIgnore, ui::Reply::Abort, 0},
        {ui::Buttons::YesNoOnly, ui::Reply::Yes, 2},
    };
    for (const auto& c : cases) {
        ui::ScopedUi s;
        // For YesNoOnly both Escapes are skipped and counted, then the queued Yes answers; the
        // default No is not used. The other button sets take the first Escape.
        s->replies = {ui::kEscape, ui::kEscape, ui::Reply::Yes};
        EXPECT_EQ(
            s->box(nullptr, ui::Kind::Question, "Frage", "Speichern ?", c.buttons, ui::Reply::No),
            c.reply);
        EXPECT_EQ(s->escapesIgnored, c.ignored);
        ASSERT_EQ(s->boxes.size(), 1u);
    }
}
