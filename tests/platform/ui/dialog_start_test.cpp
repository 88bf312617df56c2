// Where the file and folder dialogs open: the folder they are given where it exists, otherwise the
// user's home; never the working folder of the process, which is the program's folder. The rule
// itself, then the real dialogs of QtUi offscreen, looked at while they are open.
#include "platform/ui/qt_ui.h"
#include "platform/ui/start_folder.h"

#include "support/temp_env.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace
{

class DialogStart : public ::testing::Test
{
  protected:
    testsupport::TempDir root;
    QString program, kept, home;
    QString before;

    void SetUp() override
    {
        program = root.file(QStringLiteral("program"));
        kept = root.file(QStringLiteral("Sicherung"));
        ASSERT_TRUE(QDir().mkpath(program));
        ASSERT_TRUE(QDir().mkpath(kept));
        home = QDir::homePath();
        // The program runs in its own folder.
        before = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(program));
    }
    void TearDown() override { QDir::setCurrent(before); }
};

TEST_F(DialogStart, TheNamedFolderWhereItExistsElseTheHome)
{
    const struct {
        const char* what;
        QString named, start;
    } cases[] = {
        {"existing folder", kept + "/", kept + "/"},
        {"existing folder without separator", kept, kept},
        {"file pattern in an existing folder", kept + "/*.DBF", kept + "/*.DBF"},
        {"missing folder", root.file("fehlt/"), home},
        {"missing name in an existing folder", root.file("fehlt"), root.file("fehlt")},
        {"proposed file in a missing folder", root.file("fehlt/Tabelle.TAB"),
         home + "/Tabelle.TAB"},
        {"empty", QString(), home},
        {"blanks", QStringLiteral("   "), home},
        {"relative folder", QStringLiteral("Sicherung/"), home},
        {"relative file", QStringLiteral("Tabelle.TAB"), home + "/Tabelle.TAB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::dialogStartFolder(c.named).toStdString(), c.start.toStdString()) << c.what;
}

// Each real dialog, given a missing folder, nothing or an existing folder, shows the home, the
// home or that folder; it is closed on every path.
TEST_F(DialogStart, TheRealDialogsOpenThereAndNeverInTheProgramsFolder)
{
    ui::QtUi ui;
    using Dialog = std::function<void(const QString&)>;
    const QString filter = QStringLiteral("*.DBF");
    const std::pair<const char*, Dialog> dialogs[] = {
        {"open", [&](const QString& d) { (void)ui.openFileName(nullptr, "a", d, filter); }},
        {"open read-only",
         [&](const QString& d) {
             (void)ui.openFileNameReadOnly(nullptr, "a", d, filter, nullptr);
         }},
        {"open several",
         [&](const QString& d) { (void)ui.openFileNames(nullptr, "a", d, filter); }},
        {"save", [&](const QString& d) { (void)ui.saveFileName(nullptr, "a", d, filter); }},
        {"folder", [&](const QString& d) { (void)ui.folder(nullptr, "a", d); }},
        {"folder, read-only", [&](const QString& d) { (void)ui.folder(nullptr, "a", d, false); }},
    };
    const std::pair<QString, QString> starts[] = {
        {root.file("fehlt/"), home}, {QString(), home}, {kept + "/", kept}};
    for (const auto& [what, open] : dialogs)
        for (const auto& [named, shown] : starts) {
            SCOPED_TRACE(std::string(what) + " / " + named.toStdString());
            QString seen;
            std::function<void()> look;
            int tries = 0;
            look = [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!dialog) {
                    if (++tries < 200)
                        QTimer::singleShot(10, look);
                    return;
                }
                seen = dialog->directory().absolutePath();
                dialog->reject();
            };
            QTimer::singleShot(0, look);
            open(named);
            EXPECT_EQ(QDir::cleanPath(seen).toStdString(), QDir::cleanPath(shown).toStdString());
            EXPECT_NE(QDir::cleanPath(seen), QDir::cleanPath(program));
        }
}

} // namespace
