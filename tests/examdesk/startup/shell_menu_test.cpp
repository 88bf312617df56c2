// The main menu: every command with its number, caption, status text and key; the popups under
// their own numbers; the tool bar's buttons in order; keys that start their command only while it
// is enabled; and a command table that covers every menu item.
#include "examdesk/support/program_commands.h"
#include "examdesk/support/shell_fixture.h"

#include "common/foundation/dialogs/Funktionen_Menue.h"
#include "support/run_context.h"

#include <QStatusBar>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <set>

using namespace edk::shell;
using shelltest::ShellTest;

namespace
{
// One row per command. The strings are UTF-8 literals and an empty string means that the menu is
// expected to hold no text or key there; no pointer in the table is null, which the first test
// relies on when it reads the first character of the key.
struct Expected {
    int number;
    // Holds the whole action text, with the ampersand of the mnemonic and, after a tab, the key as
    // the user reads it.
    const char* caption;
    const char* status;
    // The key in the spelling that QKeySequence parses, which can differ from the caption: 28807
    // shows "STRG+F1" but is compared as "Ctrl+F1".
    const char* key;
};

// The table has 44 rows, ten of them with a key. A new menu command needs a row here and a place
// in kPopups, and one with a key also raises the count that the first test expects. The order of
// the rows is not tested; the order in the menu is checked through kPopups. 32031 lies outside the
// run of the other numbers but belongs to the help popup.
const Expected kCommands[] = {
    {28752, "GP&1-Daten erfassen\tF5", "Gesellenprüfung 1 - Daten erfassen", "F5"},
    {28753, "GP&2-Daten erfassen\tF6", "Gesellenprüfung 2 - Daten erfassen", "F6"},
    {28755, "Programm b&eenden\tALT+F4", "Dann ist alles vorbei", "Alt+F4"},
    {28757, "&Prüfling-Datenbank öffnen\tF7", "Öffnet die Datenbank der Prüflinge", "F7"},
    {28758, "Änderung der &AVNR", "Datenübernahme bei Wechsel der Ausbildungsvertragsnummer", ""},
    {28759, "Datenbank-&Werkzeuge", "stellt einige Werkzeuge zur Datenmanipulation zur Verfügung",
     ""},
    {28760, "Prü&ferpunkte und Tabellen übernehmen",
     "Prüferpunkte aus ausgelagerter Datenbank übernehmen", ""},
    {28761, "&Plausibilität prüfen", "Prüft die Prüflings-Datenbank", ""},
    {28763, "&Index neu", "Baut die Datenbank-Indexe neu auf", ""},
    {28764, "&Neue leere Datenbank/en erstellen", "Datenbanken neu erzeugen", ""},
    {28765, "&Reorganisieren der Datenbanken",
     "Datenbanken neu aufbauen oder Daten aus älteren Versionen übernehmen", ""},
    {28767, "Daten&sicherung (DBF oder kpl. Datenpfad)",
     "Datenbanken auf anderen Datenträger oder in anderes Verzeichnis sichern", ""},
    {28768, "&Wiederherstellung (Datensicherung kpl. einspielen)",
     "Importieren eines kompl. Datenpfades", ""},
    {28770, "&Temporäre Dateien löschen", "löscht die Protokoll-Dateien im Temporär-Verzeichnis",
     ""},
    {28771, "Datenbanken &bearbeiten", "", ""},
    {28772, "Recherche-B&ool-Suche", "", ""},
    {28774, "&DBASE-DBF-Import-Schnittstelle", "", ""},
    {28775, "&CSV-Import-Schnittstelle",
     "Schnittstelle zum Import von Prüflingsdaten aus Excel-Tabellen", ""},
    {28776, "&ESCAPE-Import-Schnittstelle", "Import-Schnittstelle aus ESCAPE-Software", ""},
    {28777, "&ODAV-Import-Schnittstelle",
     "Schnittstelle zum Import von Prüflingsdaten aus der ODAV-Software", ""},
    {28778, "&xHandwerk-Import-Schnittstelle",
     "Schnittstelle zum Import der Prüflinge aus einer xHandwerk-XML-Datei", ""},
    {28780, "CSV-E&xport-Schnittstelle", "Schnittstelle zur Datenübergabe an Institutionen", ""},
    {28781, "ESCAPE-Ex&port-Schnittstelle", "Export-Schnittstelle zur ESCAPE-Software", ""},
    {28782, "OD&AV-Export-Schnittstelle", "Export-Schnittstelle zur ODAV-Software", ""},
    {28783, "&xHandwerk-Export-Schnittstelle", "Export-Schnittstelle zu einer xHandwerk-Software",
     ""},
    {28785, "&Ergebnislisten", "Druckt die Prüfungsergebnisse", ""},
    {28786, "Niederschriften / &Zeugnisse / Tabellen",
     "Druckt Niederschriften / Zeugnisse, gibt Tabellen aus", ""},
    {28787, "&Laufzettel zur Prüfung", "Laufzettel zur manuellen Eintragung der Prüfungsergebnisse",
     ""},
    {28788, "&Tabelle(Ergebnis) zur Prüfung",
     "Tabellen zur manuellen Eintragung von Prüfungsergebnissen", ""},
    {28789, "&Prüfungs-Berichtsbogen/Statistik", "Listet die Ergebnisse einer Prüfung auf", ""},
    {28791, "Prüflin&gsliste", "Druckt alle Prüflingsdaten", ""},
    {28793, "Drucker &Setup\tF11", "Druckereinstellungen/Optionen", "F11"},
    {28795, "&Datenpfad-Schnellwahl", "wählt direkt einen anderen Prüfungspfad", ""},
    {28796, "&System/Pfade - Parameter\tF4", "Systemdaten und Pfadangaben ändern", "F4"},
    {28797, "&Gruppenkonfiguration\tF3", "Erzeugt oder ändert die Gruppendefinitionsdateien", "F3"},
    {28799, "P&rüfer-Datenbank\tF8", "Prüfer-Datenbank aufrufen / bearbeiten", "F8"},
    {28801, "&Internet-Setup-Einstellungen", "Dialog zur Einstellung der Internet-Setup-Parameter",
     ""},
    {28802, "&direkte manuelle Update-Prüfung", "löst eine direkte Update/Setup-Prüfung aus", ""},
    {28804, "&Zugang Nutzer", "Vergabe von Nutzerrechten", ""},
    {28806, "&Starthilfe", "", ""},
    {28807, "&Hilfe-Menü\tSTRG+F1", "Menü-Übersicht der Hilfe", "Ctrl+F1"},
    {28808, "&Index", "Hier finden Sie Hilfe", ""},
    {32031, "&Programminfo\tF12", "Programm-Version/Copyright etc.", "F12"},
    {28813, "Internet-Seite des Torvex-Programms", "", ""},
};

// Popups: number, title, and the commands they hold (separators as 0), in order.
struct ExpectedPopup {
    int number;
    const char* title;
    // A 0 stands for a separator, so the position and the number of separators are compared along
    // with the commands.
    std::vector<int> content;
};
// The rows stand in the order of the menu bar, because the popup test pairs row i with bar entry
// i. The popup numbers fill gaps in the command numbers: 28756 is the popup that holds 28757 to
// 28761. Together the seven popups list 44 commands, the same number as kCommands.
const ExpectedPopup kPopups[] = {
    {28751, "&Programm", {28752, 28753, 0, 28755}},
    {28756, "Prüflingsdaten", {28757, 28758, 28759, 28760, 28761}},
    {28762, "D&atenbanken", {28763, 28764, 28765, 0, 28767, 28768, 0, 28770, 28771, 28772}},
    {28773, "&Schnittstellen", {28774, 28775, 28776, 28777, 28778, 0, 28780, 28781, 28782, 28783}},
    {28784, "&Drucken", {28785, 28786, 28787, 28788, 28789, 0, 28791, 0, 28793}},
    {28794, "&Optionen", {28795, 28796, 28797, 0, 28799, 0, 28801, 28802, 0, 28804}},
    {28805, "&Hilfe", {28806, 28807, 28808, 0, 32031, 28813}},
};
} // namespace

TEST_F(ShellTest, MenuHoldsEveryCommandWithNumberCaptionStatusAndKey)
{
    makeShell();
    EMPTYSHELLMENU& menu = shell->menu();
    // Equal sizes close the check in the other direction: the loop below proves that each listed
    // command exists, and this line that the menu holds no further one.
    ASSERT_EQ(menu.ITEMS().size(), static_cast<qsizetype>(std::size(kCommands)));
    int withKey = 0;
    for (const Expected& e : kCommands) {
        SCOPED_TRACE(e.number);
        QAction* a = menu.action(e.number);
        // A number without an action ends the test here, before the pointer is used.
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(), QString::fromUtf8(e.caption));
        EXPECT_EQ(a->statusTip(), QString::fromUtf8(e.status));
        // An empty key gives an empty QKeySequence, so this line also proves that a command
        // without a key in the table has no shortcut.
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(e.key)));
        // Looks at the first character: it is the terminating zero for an empty key, which adds 0,
        // and a letter otherwise, which adds 1.
        withKey += *e.key ? 1 : 0;
    }
    EXPECT_EQ(withKey, 10);
    // MENUGETID turns a method name into the command number; a name that the menu does not know
    // gives 0 and no error.
    EXPECT_EQ(MENUGETID(menu, QStringLiteral("HELPABOUTDIALOG")), 32031);
    EXPECT_EQ(MENUGETID(menu, QStringLiteral("NIRGENDS")), 0);
}

TEST_F(ShellTest, PopupsAreRegisteredUnderTheirNumbersInMenuOrder)
{
    makeShell();
    const QList<QAction*> bar = shell->menuBar()->actions();
    // Has to be fatal, since the loop indexes the bar with positions taken from kPopups.
    ASSERT_EQ(bar.size(), static_cast<qsizetype>(std::size(kPopups)));
    for (size_t i = 0; i < std::size(kPopups); ++i) {
        const ExpectedPopup& p = kPopups[i];
        SCOPED_TRACE(p.number);
        QMenu* popup = shell->menu().popup(p.number);
        ASSERT_NE(popup, nullptr);
        // Compares the action objects and not their texts, so the popup found by number must be
        // the very one that hangs at this place in the bar.
        EXPECT_EQ(bar[static_cast<qsizetype>(i)], popup->menuAction());
        EXPECT_EQ(popup->title(), QString::fromUtf8(p.title));
        std::vector<int> content;
        // Rebuilds the popup as a list of numbers in the form of the table: the first popup
        // becomes 28752, 28753, 0, 28755. The number is read from the action's "command" property.
        for (QAction* a : popup->actions())
            content.push_back(a->isSeparator() ? 0 : a->property("command").toInt());
        EXPECT_EQ(content, p.content);
    }
    // A whole popup greys by its number; an unknown number changes nothing.
    shell->menu().disable(28784);
    // A popup has no enabled state of its own in the bar; its menuAction is what greys there.
    EXPECT_FALSE(shell->menu().popup(28784)->menuAction()->isEnabled());
    shell->menu().disable(12345);
    // An unknown number reads as not enabled, so the answer false does not prove that the command
    // exists.
    EXPECT_FALSE(shell->menu().isEnabled(12345));
}

TEST_F(ShellTest, ToolBarCarriesTheMenuCommandsInOrderAndFollowsTheirState)
{
    makeShell();
    fillHandlers();
    // Each 0 is one separator, and neighbouring separators are counted one by one: 28755 is
    // followed by two, 28796 by four. Dropping or merging one of them shifts the list and fails
    // the comparison.
    const std::vector<int> expected = {28755, 0,     0, 28752, 28753, 0, 28757, 0,
                                       0,     28796, 0, 0,     0,     0, 28785, 0,
                                       0,     0,     0, 28807, 28808, 0, 0,     32031};
    QToolBar* bar = shell->menu().toolBar();
    std::vector<int> layout;
    // Reads the bar by the same rule as the popups, which works because its buttons are made from
    // actions that carry the "command" property.
    for (QAction* a : bar->actions())
        layout.push_back(a->isSeparator() ? 0 : a->property("command").toInt());
    EXPECT_EQ(layout, expected);
    // The tool tip is a text of its own and differs from the status text, which for this command
    // reads "Gesellenprüfung 1 - Daten erfassen".
    EXPECT_EQ(shell->menu().action(28752)->toolTip(),
              QStringLiteral("Gesellenprüfung 1 - Erfassen der Daten"));
    EXPECT_EQ(shell->menu().action(32031)->toolTip(), QStringLiteral("Info über ...."));

    // The lookup with the menu's action succeeds only if the bar holds that same action object.
    // Sharing it is what lets one call of disable grey the menu item and the button together.
    auto* button = bar->widgetForAction(shell->menu().action(28752));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    shell->menu().disable(28752);
    // The state is read from the button itself, so the change must have travelled from the menu
    // through the shared action to the widget.
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(ShellTest, UserAdministrationStartsGreyAndTableCommandsAreUsable)
{
    makeShell();
    EMPTYSHELLMENU& menu = shell->menu();
    // 28804 is grey in a fresh shell, before any rights have been applied by the test.
    EXPECT_FALSE(menu.isEnabled(28804));
    // The command table binds every command, the backup, restore, result-list and about-box
    // commands too; no command waits for a window installed later.
    for (int command : {28755, 28767, 28768, 28785, 32031})
        EXPECT_TRUE(menu.action(command)->isEnabled()) << command;
}

TEST_F(ShellTest, CommandTableCoversEveryMenuItemOnce)
{
    makeShell();
    // A multiset keeps duplicates. With a plain set, a command bound twice would look the same as
    // one bound once.
    std::multiset<int> bound;
    // Stays alive for the whole loop, since the table is built from it.
    edk::startup::Composition composition(testsupport::context());
    for (const CommandBinding& b : edk::startup::commandTable(composition)) {
        bound.insert(b.number);
        // A binding may start its command through either of two functions; at least one of them
        // has to be filled.
        EXPECT_TRUE(b.run || b.runOwned) << b.number;
        // Ties the two names of a command together: the method name in the binding must lead
        // through the menu to the number in the same binding.
        EXPECT_EQ(MENUGETID(shell->menu(), QString::fromLatin1(b.method)), b.number) << b.method;
    }
    for (const auto& item : shell->menu().ITEMS())
        EXPECT_EQ(bound.count(item.number), 1u) << item.number;
    // With each menu item bound exactly once, equal totals leave no room for a binding whose
    // number is missing from the menu.
    EXPECT_EQ(bound.size(), static_cast<size_t>(shell->menu().ITEMS().size()));
}

TEST_F(ShellTest, KeyStartsItsCommandOnlyWhileEnabled)
{
    makeShell();
    int runs = 0;
    // Puts a counter in the place of the program's own command, so the key press opens no window
    // and each start can be counted.
    shell->setHandler(28752, [&runs] { ++runs; });
    // The window has to appear for real in this test. A window that is kept off the screen does
    // not become active, and a shortcut of the window needs an active window.
    shell->setAttribute(Qt::WA_DontShowOnScreen, false);
    shell->show();
    shell->activateWindow();
    // Activation is up to the window system and comes later, so the test waits for it; a key sent
    // earlier could be lost and look like a broken shortcut.
    ASSERT_TRUE(QTest::qWaitForWindowActive(shell.get()));
    QTest::keyClick(shell.get(), Qt::Key_F5);
    EXPECT_EQ(runs, 1);
    shell->menu().disable(28752);
    QTest::keyClick(shell.get(), Qt::Key_F5);
    // The count is still 1 because Qt does not trigger a disabled action through its shortcut.
    EXPECT_EQ(runs, 1);
    shell->endWithoutQuestions(); // close without questions
}

TEST_F(ShellTest, CaptionBackgroundAndStatusBarClock)
{
    makeShell();
    EXPECT_EQ(shell->windowTitle(),
              QStringLiteral("Zivavevedezariz OZ21 Udev 1+2 Version 23/11/20"));
    EXPECT_EQ(shell->objectName(), QStringLiteral("STANDARDSHELLWINDOW"));
    EXPECT_EQ(shell->minimumSize(), QSize(820, 500));
    // Checks the form of the time and not its value, which changes while the test runs. The
    // anchors make the whole text count: "09:05:00" passes, while a date in front of it would
    // fail.
    EXPECT_TRUE(shell->clock()->text().contains(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))));
}

TEST_F(ShellTest, HighlightedItemShowsItsDescriptionInTheStatusBar)
{
    makeShell();
    // Sends the status tip to the window directly, as hovering over the item would do, so no menu
    // has to be opened and no mouse moved.
    shell->menu().action(28808)->showStatusText(shell.get());
    EXPECT_EQ(shell->statusBar()->currentMessage(), QStringLiteral("Hier finden Sie Hilfe"));
}

TEST_F(ShellTest, DataChangingFeaturesGreyTheirCommandsThroughTheMainWindow)
{
    makeShell();
    fillHandlers();
    edk::MENUE(false, *shell);
    // These numbers come from several popups. 28757 also lies in popup 28756, which is greyed as a
    // whole and checked separately below.
    for (int n : {28752, 28753, 28757, 28796, 28797, 28764, 28765, 28767})
        EXPECT_FALSE(shell->menu().action(n)->isEnabled()) << n;
    EXPECT_FALSE(shell->menu().popup(28756)->menuAction()->isEnabled());
    // 28755 shares popup 28751 with 28752 and 28753 but stays enabled, so the program can still be
    // ended while the data commands are grey.
    EXPECT_TRUE(shell->menu().action(28755)->isEnabled());
    edk::MENUE(true, *shell);
    // The same function with true takes the greying back, for single commands and for the popup
    // alike.
    EXPECT_TRUE(shell->menu().action(28752)->isEnabled());
    EXPECT_TRUE(shell->menu().popup(28756)->menuAction()->isEnabled());
}
