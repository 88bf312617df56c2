// The menu command "Prü&ferpunkte und Tabellen übernehmen" opens the points import window with
// the main window as owner.
#include "examdesk/support/shell_fixture.h"

#include "common/foundation/Globals.h"
#include "examdesk/imports/Window_IN_CSV.h"
#include "examdesk/imports/Window_PUNKTEIMP.h"
#include "support/run_context.h"

#include <QAction>

using shelltest::ShellTest;

// Each test builds the shell, sets the rights string, fetches an action by its number and triggers
// it, then reads the dialog titles that ui recorded. A handler queued before the trigger answers
// the dialog with 0 and notes its parent widget.
TEST_F(ShellTest, PointsImportCommandOpensItsWindowFromTheMenu)
{
    makeShell();
    testsupport::context().RECHTESTRING = QStringLiteral("J ");
    QWidget* owner = nullptr;
    ui->dialogHandlers.push_back([&owner](QDialog& d) {
        owner = d.parentWidget();
        return 0;
    });
    QAction* a = shell->menu().action(28760);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isEnabled());
    a->trigger();
    // Stops the test before dialogs[0] is read from an empty list.
    ASSERT_EQ(ui->dialogs.size(), 1u);
    EXPECT_EQ(ui->dialogs[0], QStringLiteral("Punkte-Import"));
    EXPECT_EQ(owner, shell.get());
}

// The CSV and the ODAV import commands open their windows; without the right nothing opens.
TEST_F(ShellTest, CsvAndOdavImportCommandsOpenTheirWindowsFromTheMenu)
{
    makeShell();
    for (const auto& [befehl, titel, rechte, offen] :
         {std::tuple{28775, "CSV-Datei einlesen", "J ", true},
          {28775, "CSV-Datei einlesen", "N ", false},
          {28777, "ODAV-IRIS-Schnittstelle", "J ", true},
          {28777, "ODAV-IRIS-Schnittstelle", "N ", false}}) {
        // One shell serves all rounds, so the outcome has to follow the string in force at the
        // trigger.
        testsupport::context().RECHTESTRING = QString::fromLatin1(rechte);
        QWidget* owner = nullptr;
        // Titles pile up across rounds; emptied here, the size counts this round alone.
        ui->dialogs.clear();
        ui->dialogHandlers.push_back([&owner](QDialog& d) {
            owner = d.parentWidget();
            return 0;
        });
        QAction* a = shell->menu().action(befehl);
        ASSERT_TRUE(a);
        a->trigger();
        EXPECT_EQ(ui->dialogs.size(), offen ? 1u : 0u) << rechte;
        if (offen) {
            EXPECT_EQ(ui->dialogs[0], QString::fromUtf8(titel));
            EXPECT_EQ(owner, shell.get());
        }
        // In an "N " round no dialog uses up the handler. It refers to this round's owner, so it
        // must not survive into the next one.
        ui->dialogHandlers.clear();
    }
}
