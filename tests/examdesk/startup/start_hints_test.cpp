// The start hints send the user to menu commands by their path ("Popup - Command"): every path
// they name is one the main menu has.
#include "common/foundation/RunContext.h"
#include "common/foundation/dialogs/START_WND.h"
#include "examdesk/shell/Empty_Menu.h"
#include "support/run_context.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace
{

QString menuText(const char* caption)
{
    QString text = QString::fromUtf8(caption).section(QLatin1Char('\t'), 0, 0);
    return text.remove(QLatin1Char('&'));
}

// True when the popup named `popup` holds a command whose text contains `command`.
bool menuHas(const QString& popup, const QString& command)
{
    using Type = edk::shell::MenuEntry::Type;
    bool inPopup = false;
    for (const edk::shell::MenuEntry& e : edk::shell::menuTable()) {
        if (e.type == Type::Popup)
            inPopup = menuText(e.caption).compare(popup, Qt::CaseInsensitive) == 0;
        else if (inPopup && e.type == Type::Item &&
                 menuText(e.caption).contains(command, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

TEST(StartHints, EveryMenuPathTheyNameIsInTheMainMenu)
{
    QFile hints(QStringLiteral(EDK_SOURCE_DIR "/resources/program/info21.txt"));
    ASSERT_TRUE(hints.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(hints.readAll()).replace(QLatin1Char('\n'), ' ');
    const QRegularExpression path(QStringLiteral("\"([^\"]+?) - ([^\"]+)\""));
    int named = 0;
    for (const QRegularExpressionMatch& m : path.globalMatch(text)) {
        ++named;
        EXPECT_TRUE(menuHas(m.captured(1).trimmed(), m.captured(2).trimmed()))
            << m.captured(0).toStdString();
    }
    EXPECT_GT(named, 0);
}

// The window shows the program's hints readably: no line needs the horizontal scroll bar and
// the box holds a screenful of lines, not a handful.
TEST(StartHints, TheWindowIsLargeEnoughForItsText)
{
    edk::RunContext& context = testsupport::context();
    const QString before = context.PROGRAMMPFAD;
    context.PROGRAMMPFAD = QStringLiteral(EDK_SOURCE_DIR "/resources/program/");
    {
        edk::START_WND w(context, nullptr);
        w.setAttribute(Qt::WA_DontShowOnScreen);
        ASSERT_TRUE(w.SETUP());
        w.show();
        auto* text = w.findChild<QPlainTextEdit*>(QStringLiteral("ODCMLE1"));
        ASSERT_TRUE(text);
        EXPECT_FALSE(text->toPlainText().isEmpty());
        EXPECT_EQ(text->horizontalScrollBar()->maximum(), 0);
        EXPECT_GE(text->viewport()->height(), 35 * text->fontMetrics().lineSpacing());
    }
    context.PROGRAMMPFAD = before;
}
