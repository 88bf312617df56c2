// The real message box: a box shows its caption as its title, and a box without a caption the
// word of its kind, never the name of the program's file. Escape and the close box answer a box
// with its escape button, except a question that decides over unsaved input: that one stays
// until Yes or No is clicked.
#include "platform/ui/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace
{

TEST(QtUiBox, TheTitleIsTheCaptionOrTheWordOfTheBoxsKind)
{
    const struct {
        ui::Kind kind;
        const char* caption;
        const char* title;
    } cases[] = {
        {ui::Kind::Information, "Datenpfad-Schnellwahl", "Datenpfad-Schnellwahl"},
        {ui::Kind::Information, "", "Hinweis"},
        {ui::Kind::Warning, "", "Warnung"},
        {ui::Kind::Error, " ", "Fehler"},
        {ui::Kind::Question, "", "Anfrage"},
    };
    QApplication::setApplicationName(QStringLiteral("examdesk"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        QString seen;
        // The box is modal: it is read and closed from the event loop it runs.
        QTimer::singleShot(0, [&seen] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    seen = box->windowTitle();
                    box->done(QMessageBox::Ok);
                }
        });
        ui::QtUi qt;
        qt.box(nullptr, c.kind, QString::fromUtf8(c.caption), QStringLiteral("Text"),
               ui::Buttons::Ok, ui::Reply::Ok);
        EXPECT_EQ(seen, QString::fromUtf8(c.title));
    }
}

// Escape, then the close box, then (when the box is still open) a click on No.
TEST(QtUiBox, EscapeAndTheCloseBoxAnswerOnlyBoxesThatHaveAnEscape)
{
    const struct {
        const char* name;
        ui::Buttons buttons;
        ui::Reply escape; // what Escape answers; Ok here: the box stayed and No was clicked
        bool stays;
    } cases[] = {
        {"Yes/No", ui::Buttons::YesNo, ui::Reply::No, false},
        {"Yes/No/Cancel", ui::Buttons::YesNoCancel, ui::Reply::Cancel, false},
        {"unsaved input", ui::Buttons::YesNoOnly, ui::Reply::No, true},
    };
    for (const auto& c : cases) {
        for (const bool closeBox : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (closeBox ? ", close box" : ", Escape"));
            bool stayed = false;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_TRUE(box);
                if (closeBox) {
                    QCloseEvent e;
                    QApplication::sendEvent(box, &e);
                } else {
                    QTest::keyClick(box, Qt::Key_Escape);
                }
                QCoreApplication::processEvents();
                stayed = box->isVisible();
                if (stayed)
                    box->button(QMessageBox::No)->click();
            });
            ui::QtUi qt;
            const ui::Reply r = qt.box(nullptr, ui::Kind::Question, QStringLiteral("Anfrage"),
                                       QStringLiteral("Möchten Sie die Daten speichern ?"),
                                       c.buttons, ui::Reply::Yes);
            EXPECT_EQ(stayed, c.stays);
            EXPECT_EQ(r, c.escape);
        }
    }
}

// Return answers the reply the caller named, and that button has the focus when the box opens.
TEST(QtUiBox, ReturnAnswersTheNamedDefaultWhichHasTheFocus)
{
    const struct {
        ui::Buttons buttons;
        ui::Reply def;
    } cases[] = {
        {ui::Buttons::YesNo, ui::Reply::No},           {ui::Buttons::YesNo, ui::Reply::Yes},
        {ui::Buttons::YesNoOnly, ui::Reply::No},       {ui::Buttons::YesNoCancel, ui::Reply::No},
        {ui::Buttons::YesNoCancel, ui::Reply::Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.def));
        bool focused = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            QCoreApplication::processEvents();
            focused = box->focusWidget() == box->defaultButton();
            QTest::keyClick(box, Qt::Key_Return);
        });
        ui::QtUi qt;
        EXPECT_EQ(qt.box(nullptr, ui::Kind::Question, QStringLiteral("Anfrage"),
                         QStringLiteral("Sollen die Daten gelöscht werden ?"), c.buttons, c.def),
                  c.def);
        EXPECT_TRUE(focused);
    }
}

// A box with a short text is as wide as its whole caption needs: the title bar does not cut it.
TEST(QtUiBox, TheBoxIsWideEnoughForItsWholeCaption)
{
    for (const char* caption : {"Anforderungen prüfen", "Hinweis zur Prüfung der Wichtungs-Dateien",
                                "Temporäre Protokoll-TXT-Dateien löschen"}) {
        SCOPED_TRACE(caption);
        int width = 0, needed = 0;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(box);
            QCoreApplication::processEvents();
            width = box->width();
            needed = ui::minimumBoxWidth(box->windowTitle(), box->font());
            box->done(QMessageBox::Ok);
        });
        ui::QtUi qt;
        qt.box(nullptr, ui::Kind::Information, QString::fromUtf8(caption),
               QStringLiteral("Satz >3<"), ui::Buttons::Ok, ui::Reply::Ok);
        EXPECT_GE(width, needed);
        EXPECT_GT(needed, 160);
    }
}

} // namespace
