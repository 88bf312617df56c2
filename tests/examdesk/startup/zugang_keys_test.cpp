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
#include <QListWidget>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

using namespace edk::shell;
using logintest::LoginTest;

namespace
{

// Questions that take the window's focus while they are open and give it back once they have
// closed, as a real box does: the window is deactivated for the box and activated again after
// the answer has been handled. Past `limit` questions it answers "Ja", so that a question that
// comes back for ever ends the test instead of hanging it.
class BoxTakesFocus : public ui::ScriptedUi
{
  public:
    int limit = 3;
    ui::Reply box(QWidget* owner, ui::Kind kind, const QString& caption, const QString& text,
                  ui::Buttons buttons, ui::Reply defaultReply) override
    {
        QWidget* fenster = QApplication::activeWindow();
        QApplication::setActiveWindow(nullptr);
        if (fenster)
            QTimer::singleShot(0, fenster, [fenster] { QApplication::setActiveWindow(fenster); });
        if (int(boxes.size()) >= limit)
            replies.push_front(ui::Reply::Yes);
        return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
    }
};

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
    // The list entry of user `name`.
    QListWidgetItem* eintrag(const char* name)
    {
        return w->form().LST1->findItems(QString::fromLatin1(name), Qt::MatchExactly).value(0);
    }
    // A mouse click on the list entry of user `name`, and what it sets off.
    void klick(const char* name)
    {
        QListWidget* liste = w->form().LST1;
        liste->setFocus();
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {},
                          liste->visualItemRect(eintrag(name)).center());
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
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

// "Nein" to the question before another entry of the list ends it: it is asked once, the typed
// input stays, and the list marks the user the fields show (none while a new user is typed).
// "Löschen" names the user it deletes.
TEST_F(ZugangKeys, NeinKeepsTheInputOnceAndTheListAgreesWithTheFields)
{
    makeUsers({{"chef", "c1", "JNNN"}, {"berta", "b2", "NJNN"}, {"carl", "c3", "NNJN"}});
    testsupport::context().BENUTZERNAME = QStringLiteral("CHEF");
    BoxTakesFocus fragen;
    ui::install(&fragen);
    const auto zurueck = qScopeGuard([this] { ui::install(&ui.get()); });
    oeffnen();
    QListWidget* liste = w->form().LST1;
    struct Case {
        const char* what;
        const char* geladen; // nullptr: "Neu"
    } const cases[] = {{"a new user", nullptr}, {"a loaded user", "BERTA"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.geladen) {
            liste->setCurrentItem(eintrag(c.geladen));
            w->LISTBOXCLICK();
        } else {
            w->form().PSHNEU->click();
        }
        tippe(w->form().SLE1, c.geladen ? "X" : "DORA");
        const QString getippt = w->form().SLE1->text();
        fragen.boxes.clear();
        fragen.replies = {ui::Reply::No};
        klick("CARL");
        EXPECT_EQ(fragen.boxes.size(), 1u) << fragen.log().join("\n").toStdString();
        EXPECT_EQ(w->form().SLE1->text(), getippt);
        EXPECT_TRUE(w->eingabeOffen());
        QListWidgetItem* soll = c.geladen ? eintrag(c.geladen) : nullptr;
        EXPECT_EQ(liste->currentItem(), soll);
        EXPECT_EQ(liste->selectedItems(),
                  soll ? QList<QListWidgetItem*>{soll} : QList<QListWidgetItem*>{});
        // Dropped, the fields are emptied for the next one.
        fragen.replies = {ui::Reply::Yes};
        klick("CHEF");
        EXPECT_FALSE(w->eingabeOffen());
    }

    liste->setCurrentItem(eintrag("CARL"));
    w->LISTBOXCLICK();
    fragen.boxes.clear();
    fragen.replies = {ui::Reply::No};
    w->form().PSHDEL->click();
    ASSERT_EQ(fragen.boxes.size(), 1u);
    EXPECT_EQ(fragen.boxes[0].text,
              QString::fromUtf8("Soll der Benutzer „CARL“ wirklich gelöscht werden ?"));
    EXPECT_EQ(fragen.boxes[0].defaultReply, ui::Reply::No);
    EXPECT_EQ(zugang::readUsers(testsupport::context()).size(), 3u);
}

// "Neu" after one user was marked in the list: a click on any user, the one marked before
// included, asks about the typed input; "Nein" and Escape keep it with nobody marked.
TEST_F(ZugangKeys, AClickAfterNeuAsksWhicheverUserIsClicked)
{
    makeUsers({{"chef", "c1", "JNNN"}, {"berta", "b2", "NJNN"}, {"carl", "c3", "NNJN"}});
    testsupport::context().BENUTZERNAME = QStringLiteral("CHEF");
    BoxTakesFocus fragen;
    ui::install(&fragen);
    const auto zurueck = qScopeGuard([this] { ui::install(&ui.get()); });
    for (const char* vorher : {"CARL", "BERTA"})
        for (const std::deque<ui::Reply>& antwort :
             {std::deque<ui::Reply>{ui::Reply::No}, std::deque<ui::Reply>{ui::kEscape}}) {
            SCOPED_TRACE(vorher);
            oeffnen();
            QListWidget* liste = w->form().LST1;
            klick("CARL"); // marked with one click
            w->form().PSHNEU->click();
            tippe(w->form().SLE1, "DORA");
            fragen.boxes.clear();
            fragen.replies = antwort;
            klick(vorher);
            EXPECT_EQ(fragen.boxes.size(), 1u) << fragen.log().join("\n").toStdString();
            EXPECT_EQ(w->form().SLE1->text(), QStringLiteral("DORA"));
            EXPECT_TRUE(w->enteringNewUser());
            EXPECT_EQ(liste->currentItem(), nullptr);
            EXPECT_TRUE(liste->selectedItems().isEmpty());
            w->hide();
        }
}

} // namespace
