// The user administration on a new data path, driven by the keyboard as a first user does: the
// first administrator's password typed twice is never dropped by Escape without a question, and
// Return in the second password field saves it; Return elsewhere moves to the next field or
// presses the focused button.
#include "examdesk/shell/Window_ZUGANG.h"
#include "examdesk/shell/login_fixture.h"
#include "support/run_context.h"
#include "ui_ZUGANG_WND.h"

#include <QApplication>
#include <QJsonArray>
#include <QTest>

using namespace edk::shell;
using logintest::LoginTest;

namespace
{

class ZugangKeys : public LoginTest
{
  protected:
    std::unique_ptr<ZUGANG_WND> w;
    void TearDown() override
    {
        w.reset(); // before the main window that owns it
        LoginTest::TearDown();
    }
    void oeffnen()
    {
        w = std::make_unique<ZUGANG_WND>(testsupport::context(), shell.get());
        w->setAttribute(Qt::WA_DontShowOnScreen);
        ASSERT_TRUE(w->SETUP());
        w->show();
        QApplication::setActiveWindow(w.get());
        ui->boxes.clear();
    }
    void tippe(QLineEdit* e, const char* text)
    {
        e->setFocus();
        QTest::keyClicks(e, QString::fromUtf8(text));
    }
    int gespeichert() { return int(readWithDbfread()[QStringLiteral("records")].toArray().size()); }
};

TEST_F(ZugangKeys, EscapeAsksAndReturnInTheSecondPasswordFieldSaves)
{
    oeffnen();
    ASSERT_EQ(w->form().SLE1->text(), QStringLiteral("LEITR"));
    // Nothing typed yet: Escape closes without a question.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(ui->boxes.empty());

    oeffnen();
    tippe(w->form().SLE2, "Start#1");
    tippe(w->form().SLE3, "Start#1");
    for (const auto how : {Qt::Key_Escape, Qt::Key_Escape}) {
        ui->boxes.clear();
        ui->replies.clear(); // Return on the question
        QWidget* f = QApplication::focusWidget();
        QTest::keyClick(f ? f : w.get(), how);
        ASSERT_EQ(ui->boxes.size(), 1u);
        EXPECT_EQ(ui->boxes[0].buttons, ui::Buttons::YesNoOnly);
        EXPECT_EQ(ui->boxes[0].defaultReply, ui::Reply::No);
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->form().SLE3->text(), QStringLiteral("Start#1"));
    }
    EXPECT_EQ(gespeichert(), 0);

    // Return in the first password field moves on; in the second it saves.
    ui->boxes.clear();
    w->form().SLE2->setFocus();
    QTest::keyClick(w->form().SLE2, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w->form().SLE3);
    EXPECT_EQ(gespeichert(), 0);
    QTest::keyClick(w->form().SLE3, Qt::Key_Return);
    EXPECT_EQ(gespeichert(), 1);
    EXPECT_FALSE(w->eingabeOffen());

    // Saved: Return on the focused "Abbrechen" closes without a question.
    ui->boxes.clear();
    w->form().PSHCANCEL->setFocus();
    QTest::keyClick(w->form().PSHCANCEL, Qt::Key_Return);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(ui->boxes.empty());
}

} // namespace
