// The rule every window with unsaved input keeps: typed input stays until it is saved or
// deliberately dropped, however often the user closes. One row per window: the test opens it with
// a record loaded and changes a field; then the close box, "Ende", Escape and (where the window
// has a list) a click on another row, each twice, every time ask, keep the window open and leave
// the stored data as they were; Escape on the question of "Ende" answers nothing (the question
// stays) or is its cancel, and the input stays; the dropping answer to "Ende" closes the window,
// and the stored data are still as they were.
#pragma once

#include "platform/ui/scripted_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport
{

struct UnsavedInputWindow {
    const char* name;
    // Opens the window shown, with a record loaded and no input yet; null when that failed.
    std::function<QWidget*()> open;
    // Types into a field of the open window.
    std::function<void(QWidget&)> change;
    // Clicks another row of the window's list; empty for a window without a list.
    std::function<void(QWidget&)> listClick;
    // The stored data as an independent reader sees them.
    std::function<QString()> stored;
    // The answers of the window's question that keep and that drop the input.
    ui::Reply keep = ui::Reply::No;
    ui::Reply drop = ui::Reply::Yes;
};

// The close box: the window system's request to close the window.
inline void closeBox(QWidget& w)
{
    QCloseEvent e;
    QApplication::sendEvent(w.windowHandle(), &e);
}

inline void expectUnsavedInputKept(ui::ScriptedUi& ui, const UnsavedInputWindow& row)
{
    SCOPED_TRACE(row.name);
    QWidget* w = row.open();
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isVisible());
    const QString before = row.stored();
    row.change(*w);
    auto* ende = w->findChild<QAbstractButton*>(QStringLiteral("PSHCANCEL"));
    ASSERT_TRUE(ende);
    const std::pair<const char*, std::function<void()>> attempts[] = {
        {"close box", [&] { closeBox(*w); }},
        {"Ende", [&] { ende->click(); }},
        {"Escape", [&] { QTest::keyClick(w, Qt::Key_Escape); }},
        {"list click",
         [&] {
             if (row.listClick)
                 row.listClick(*w);
         }},
    };
    for (const auto& [how, attempt] : attempts) {
        if (QLatin1String(how) == QLatin1String("list click") && !row.listClick)
            continue;
        for (int time = 1; time <= 2; ++time) {
            SCOPED_TRACE(std::string(how) + " #" + std::to_string(time));
            ui.boxes.clear();
            ui.replies = {row.keep};
            attempt();
            ASSERT_FALSE(ui.boxes.empty()) << "no question";
            EXPECT_NE(ui.boxes.back().buttons, ui::Buttons::Ok) << "a notice, not a question";
            EXPECT_TRUE(ui.replies.empty()) << "the question was not asked";
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(row.stored(), before);
        }
    }
    {
        SCOPED_TRACE("Escape on the question");
        ui.boxes.clear();
        ui.escapesIgnored = 0;
        ui.replies = {ui::kEscape, row.keep};
        ende->click();
        const auto question = std::find_if(ui.boxes.begin(), ui.boxes.end(), [](const auto& box) {
            return box.buttons != ui::Buttons::Ok;
        });
        ASSERT_NE(question, ui.boxes.end()) << "no question";
        const ui::Buttons b = question->buttons;
        if (b == ui::Buttons::YesNoOnly)
            EXPECT_EQ(ui.escapesIgnored, 1);
        else
            EXPECT_TRUE(b == ui::Buttons::YesNoCancel || b == ui::Buttons::OkCancel)
                << "Escape answers a question without a cancel";
        ui.replies.clear();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(row.stored(), before);
    }
    ui.boxes.clear();
    ui.replies = {row.drop};
    ende->click();
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_FALSE(w->isVisible()) << "the dropping answer closes the window";
    EXPECT_EQ(row.stored(), before);
}

} // namespace testsupport
