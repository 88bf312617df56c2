// The real message box: a box shows its caption as its title, and a box without a caption the
// word of its kind, never the name of the program's file.
#include "platform/ui/qt_ui.h"

#include <QApplication>
#include <QMessageBox>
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

} // namespace
