// The real folder choice: Qt's own dialog driven offscreen through its window, as the window
// system delivers clicks (an open pop-up list gets them first).
#include "platform/ui/qt_ui.h"

#include "file_dialog_driver.h"
#include "support/temp_env.h"

#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTest>
#include <gtest/gtest.h>

namespace
{

// A typed folder name and one click on the accept button choose the folder; so does the click
// with nothing typed (the folder shown). The dialog is closed on every path.
TEST(QtUiFolder, OneClickOnTheAcceptButtonTakesTheTypedOrShownFolder)
{
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("2026WI/Tabellen")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("2027SO")));
    const struct {
        const char* typed;
        QString chosen;
    } cases[] = {{"2026WI", dir.file(QStringLiteral("2026WI"))}, {"", dir.path()}};
    for (const auto& c : cases) {
        bool driven = false;
        uitest::amDateidialog([&](QFileDialog& dialog, QLineEdit& name, QPushButton& accept) {
            // The folder list is read in the background: wait until it holds both folders.
            auto* files = dialog.findChild<QFileSystemModel*>();
            if (!QTest::qWaitFor(
                    [&] { return files && files->rowCount(files->index(dir.path())) >= 2; }))
                return;
            name.setFocus();
            QTest::keyClicks(&name, QString::fromLatin1(c.typed));
            // Room for whatever the typing opens (a completion list) before the click.
            QTest::qWait(300);
            driven = true;
            uitest::klicke(dialog, accept);
        });
        ui::QtUi ui;
        const QString chosen =
            ui.folder(nullptr, QStringLiteral("Daten-Pfad auswählen"), dir.path(), true);
        EXPECT_TRUE(driven) << c.typed;
        EXPECT_EQ(QDir::cleanPath(chosen).toStdString(), QDir::cleanPath(c.chosen).toStdString())
            << c.typed;
    }
}

} // namespace
