// Return on a question: the question whose text holds a given part was asked, offered "Nein" as
// the reply Return gives, and got it (the test queued no answer for it).
#pragma once

#include "platform/ui/scripted_ui.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>

namespace testsupport
{

inline void expectReturnAnsweredNein(const ui::ScriptedUi& ui, const QString& textPart)
{
    const auto frage = std::find_if(ui.boxes.begin(), ui.boxes.end(), [&](const ui::ShownBox& b) {
        return b.buttons != ui::Buttons::Ok && b.text.contains(textPart);
    });
    ASSERT_NE(frage, ui.boxes.end()) << "not asked: " << textPart.toStdString() << "\n"
                                     << ui.log().join("\n").toStdString();
    EXPECT_EQ(frage->defaultReply, ui::Reply::No) << textPart.toStdString();
    EXPECT_EQ(frage->reply, ui::Reply::No) << textPart.toStdString();
}

} // namespace testsupport
