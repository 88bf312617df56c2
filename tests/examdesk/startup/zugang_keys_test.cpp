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
        if (liste)
            markiert.push_back(namen(liste->selectedItems()));
        return ScriptedUi::box(owner, kind, caption, text, buttons, defaultReply);
    }
    static QString namen(const QList<QListWidgetItem*>& items)
    {
        QStringList n;
        for (const QListWidgetItem* i : items)
            n << i->text();
        return n.join(QLatin1Char(','));
    }
    // With `liste` set, the users it marks while each question is open.
    QListWidget* liste = nullptr;
    std::vector<QString> markiert;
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
    // A double click as the mouse gives it: a click, then the second press as a double click.
    void doppelklick(const char* name)
    {
        QListWidget* liste = w->form().LST1;
        const QPoint mitte = liste->visualItemRect(eintrag(name)).center();
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, mitte);
        QTest::mouseDClick(liste->viewport(), Qt::LeftButton, {}, mitte);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // A mouse click on a button, which takes the focus with it (and passes it on when the button
    // is disabled).
    void druecke(QPushButton* knopf)
    {
        knopf->setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(knopf, Qt::LeftButton);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    // What the window shows: the users the list marks, its current entry, the name field ("locked"
    // when disabled), the rights ticked, "Satz" and the buttons at hand.
    QString zustand() const
    {
        const auto& f = w->form();
        QString s = QStringLiteral("mark=") + BoxTakesFocus::namen(f.LST1->selectedItems()) +
                    QStringLiteral(" current=") +
                    (f.LST1->currentItem() ? f.LST1->currentItem()->text() : QStringLiteral("-")) +
                    QStringLiteral(" name=") + f.SLE1->text() +
                    (f.SLE1->isEnabled() ? QString() : QStringLiteral(" locked")) +
                    QStringLiteral(" rights=");
        for (int n = 1; n <= 4; ++n)
            s += w->box(n)->isChecked() ? QLatin1Char('J') : QLatin1Char('N');
        s += QStringLiteral(" satz=") + f.TXT4->text() + QStringLiteral(" buttons=");
        QStringList knoepfe;
        if (f.PSHNEU->isEnabled())
            knoepfe << QStringLiteral("Neu");
        if (f.PSHDEL->isEnabled())
            knoepfe << QStringLiteral("Löschen");
        if (f.PSHSAVE->isEnabled())
            knoepfe << QStringLiteral("Speichern");
        return s + knoepfe.join(QLatin1Char(','));
    }
    void dreiBenutzer()
    {
        makeUsers({{"chef", "c1", "JNNN"}, {"berta", "b2", "NJNN"}, {"carl", "c3", "NNJN"}});
        testsupport::context().BENUTZERNAME = QStringLiteral("CHEF");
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

// "Neu" after one user was marked in the list: the list marks nobody while the new user is
// typed, and a click on any user, the one marked before included, asks about the typed input;
// "Nein" and Escape keep it with nobody marked.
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
            EXPECT_EQ(liste->currentItem(), nullptr);
            EXPECT_TRUE(liste->selectedItems().isEmpty());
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

// Typed input, a click on another user and the answer to the question: the list marks the user
// clicked while the question is open; after "Ja" the list, the fields, "Satz" and the buttons
// show the user clicked (locked until a double click loads it, "Neu" at hand), after "Nein" or
// Escape the input they held. A double click then loads the administrator logged in.
TEST_F(ZugangKeys, AfterTheQuestionTheListTheFieldsAndTheButtonsShowOneUser)
{
    dreiBenutzer();
    BoxTakesFocus fragen;
    ui::install(&fragen);
    const auto zurueck = qScopeGuard([this] { ui::install(&ui.get()); });
    const QString carl =
        QStringLiteral("mark=CARL current=CARL name=CARL locked rights=NNJN satz=3 buttons=Neu");
    const QString dora = QStringLiteral("mark= current=- name=DORA rights=NJNN satz= buttons=");
    const QString bertax = QString::fromUtf8(
        "mark=BERTA current=BERTA name=BERTAX rights=NJNN satz=2 buttons=Neu,Löschen,Speichern");
    struct Case {
        const char* what;
        const char* geladen; // nullptr: "Neu" after BERTA was marked
        ui::Reply antwort;
        const QString& danach;
    } const cases[] = {
        {"Neu, Ja", nullptr, ui::Reply::Yes, carl},
        {"Neu, Nein", nullptr, ui::Reply::No, dora},
        {"Neu, Escape", nullptr, ui::kEscape, dora},
        {"loaded, Ja", "BERTA", ui::Reply::Yes, carl},
        {"loaded, Nein", "BERTA", ui::Reply::No, bertax},
        {"loaded, Escape", "BERTA", ui::kEscape, bertax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        oeffnen();
        fragen.liste = w->form().LST1;
        if (c.geladen) {
            doppelklick(c.geladen);
            ASSERT_EQ(w->loadedRecord(), 2u);
            tippe(w->form().SLE1, "X");
        } else {
            klick("BERTA");
            w->form().PSHNEU->click();
            EXPECT_EQ(zustand(),
                      QStringLiteral("mark= current=- name= rights=NJNN satz= buttons="));
            tippe(w->form().SLE1, "DORA");
        }
        fragen.boxes.clear();
        fragen.markiert.clear();
        fragen.replies = {c.antwort};
        klick("CARL");
        ASSERT_EQ(fragen.boxes.size(), 1u) << fragen.log().join("\n").toStdString();
        EXPECT_EQ(fragen.markiert, std::vector<QString>{QStringLiteral("CARL")});
        EXPECT_EQ(zustand(), c.danach);
        if (c.antwort == ui::Reply::Yes) {
            EXPECT_FALSE(w->enteringNewUser());
            EXPECT_EQ(w->loadedRecord(), 0u);
            doppelklick("CHEF");
            EXPECT_EQ(w->loadedRecord(), 1u);
            EXPECT_EQ(
                zustand(),
                QStringLiteral("mark=CHEF current=CHEF name=CHEF rights=JNNN satz=1 buttons=Neu"));
        }
        fragen.liste = nullptr;
        w->hide();
    }
}

// The window opens, and a deletion and a save end, with nobody marked and nothing in the fields
// or in "Satz"; a deletion declined keeps the user loaded.
TEST_F(ZugangKeys, ADeletionOrASaveLeavesNoUserBehind)
{
    dreiBenutzer();
    const QString leer =
        QStringLiteral("mark= current=- name= locked rights=NNNN satz= buttons=Neu");
    enum class Tat { Loeschen, Speichern, NeuSpeichern };
    struct Case {
        const char* what;
        Tat tat;
        ui::Reply antwort;
        size_t benutzer;
        QString danach;
    } const cases[] = {
        {"deletion, Nein", Tat::Loeschen, ui::Reply::No, 3,
         QString::fromUtf8(
             "mark=BERTA current=BERTA name=BERTA rights=NJNN satz=2 buttons=Neu,Löschen")},
        {"save", Tat::Speichern, ui::Reply::Yes, 3, leer},
        // The button pressed passes the focus on to the list when it is disabled.
        {"new user saved", Tat::NeuSpeichern, ui::Reply::Yes, 4, leer},
        {"deletion, Ja", Tat::Loeschen, ui::Reply::Yes, 3, leer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        oeffnen();
        // Opened, the window shows nobody (the first name in the list is not record 1's).
        EXPECT_EQ(zustand(), leer);
        ui->replies = {c.antwort};
        if (c.tat == Tat::NeuSpeichern) {
            w->form().PSHNEU->click();
            tippe(w->form().SLE1, "EVA");
        } else {
            doppelklick("BERTA");
            ASSERT_EQ(w->loadedRecord(), 2u);
        }
        if (c.tat == Tat::Loeschen) {
            druecke(w->form().PSHDEL);
        } else {
            tippe(w->form().SLE2, "Neu#1234");
            tippe(w->form().SLE3, "Neu#1234");
            druecke(w->form().PSHSAVE);
        }
        EXPECT_EQ(zugang::readUsers(testsupport::context()).size(), c.benutzer);
        EXPECT_EQ(zustand(), c.danach);
        w->hide();
    }
}

// A double click on the administrator logged in loads it, whether the list marked nobody or
// another user before; the reserved "LEITR" loads only for itself, and anyone else is told so,
// with the list and the fields on "LEITR" and "Neu" at hand.
TEST_F(ZugangKeys, ADoubleClickLoadsTheAdministratorLoggedIn)
{
    makeUsers({{"leitr", "l1", "JNNN"}, {"anna", "a1", "JNNN"}, {"berta", "b2", "NJNN"}});
    const QString leitr =
        QStringLiteral("mark=LEITR current=LEITR name=LEITR rights=JNNN satz=1 buttons=Neu");
    struct Case {
        const char* angemeldet;
        const char* vorher; // a user marked with one click before, or nullptr
        const char* name;
        QString danach;
    } const cases[] = {
        {"LEITR", nullptr, "LEITR", leitr},
        {"LEITR", "BERTA", "LEITR", leitr},
        {"ANNA", "BERTA", "ANNA",
         QStringLiteral("mark=ANNA current=ANNA name=ANNA rights=JNNN satz=2 buttons=Neu,Löschen")},
        {"ANNA", nullptr, "LEITR",
         QStringLiteral(
             "mark=LEITR current=LEITR name=LEITR locked rights=JNNN satz=1 buttons=Neu")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.angemeldet) + " " + c.name);
        testsupport::context().BENUTZERNAME = QString::fromLatin1(c.angemeldet);
        oeffnen();
        if (c.vorher)
            klick(c.vorher);
        ui->boxes.clear();
        doppelklick(c.name);
        EXPECT_EQ(zustand(), c.danach);
        const bool geschuetzt = QLatin1String(c.name) != QLatin1String(c.angemeldet);
        EXPECT_EQ(w->loadedRecord(), geschuetzt ? 0u : (c.name[0] == 'L' ? 1u : 2u));
        EXPECT_EQ(ui->shown(QStringLiteral("Zugangs-Verwaltung"),
                            QString::fromUtf8("kann nur bearbeitet werden")),
                  geschuetzt);
        w->hide();
    }
}

// A save with no right ticked asks before the user gets capture and lists only: "Ja" stores
// that, "Nein" and Escape store nothing and keep everything typed. A right ticked, and the first
// user of an empty table (the administrator whatever is ticked), are saved without the question.
TEST_F(ZugangKeys, ASaveWithNoRightTickedAsksFirst)
{
    const auto rechteVon = [](const char* name) {
        for (const zugang::User& u : zugang::readUsers(testsupport::context()))
            if (u.name == QLatin1String(name))
                return u.rights.trimmed();
        return QString();
    };
    const auto ankreuzen = [this](const char* rechte) {
        for (int n = 1; n <= 4; ++n)
            if (w->box(n)->isChecked() != (rechte[n - 1] == 'J'))
                w->box(n)->click();
    };
    const QString frage = QString::fromUtf8(
        "Für den Benutzer „EVA“ ist kein Recht angekreuzt.\r\nEr erhält nur das Recht „2. nur "
        "Punkte erfassen“.\r\n\r\nSoll er so gespeichert werden ?");

    // The first user of an empty table.
    oeffnen();
    ASSERT_TRUE(w->enteringNewUser());
    ankreuzen("NNNN");
    tippe(w->form().SLE2, "Leitr#1");
    tippe(w->form().SLE3, "Leitr#1");
    w->form().PSHSAVE->click();
    EXPECT_TRUE(ui->boxes.empty()) << ui->log().join("\n").toStdString();
    EXPECT_EQ(rechteVon("LEITR"), QStringLiteral("JNNN"));
    w->hide();

    dreiBenutzer();
    struct Case {
        const char* what;
        const char* name; // EVA: a new user
        const char* rechte;
        ui::Reply antwort;
        bool gefragt;
        const char* gespeichert; // nullptr: nothing written
    } const cases[] = {
        {"new user, Nein", "EVA", "NNNN", ui::Reply::No, true, nullptr},
        {"new user, Escape", "EVA", "NNNN", ui::kEscape, true, nullptr},
        {"new user, Ja", "EVA", "NNNN", ui::Reply::Yes, true, "NJNN"},
        {"loaded user, Nein", "CARL", "NNNN", ui::Reply::No, true, nullptr},
        {"loaded user, Ja", "CARL", "NNNN", ui::Reply::Yes, true, "NJNN"},
        {"a right ticked", "FRIDA", "NNNJ", ui::Reply::No, false, "NNNJ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        oeffnen();
        const QString vorher = rechteVon(c.name);
        const size_t anzahl = zugang::readUsers(testsupport::context()).size();
        const bool neu = vorher.isEmpty();
        if (neu) {
            w->form().PSHNEU->click();
            tippe(w->form().SLE1, c.name);
        } else {
            doppelklick(c.name);
        }
        tippe(w->form().SLE2, "Neu#1234");
        tippe(w->form().SLE3, "Neu#1234");
        ankreuzen(c.rechte);
        ui->boxes.clear();
        ui->replies = {c.antwort};
        w->form().PSHSAVE->click();
        ASSERT_EQ(ui->boxes.size(), c.gefragt ? 1u : 0u) << ui->log().join("\n").toStdString();
        if (c.gefragt) {
            EXPECT_EQ(ui->boxes[0].defaultReply, ui::Reply::No);
            if (neu) {
                EXPECT_EQ(ui->boxes[0].text, frage);
            }
        }
        if (c.gespeichert) {
            EXPECT_EQ(rechteVon(c.name), QString::fromLatin1(c.gespeichert));
            EXPECT_FALSE(w->eingabeOffen());
        } else {
            EXPECT_EQ(rechteVon(c.name), vorher);
            EXPECT_EQ(zugang::readUsers(testsupport::context()).size(), anzahl);
            EXPECT_TRUE(w->eingabeOffen());
            EXPECT_EQ(w->form().SLE3->text(), QStringLiteral("Neu#1234"));
            for (int n = 1; n <= 4; ++n)
                EXPECT_FALSE(w->box(n)->isChecked()) << n;
        }
        w->hide();
    }
}

} // namespace
