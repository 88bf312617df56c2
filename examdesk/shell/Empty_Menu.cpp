/*
 * Builds the main window's menu bar and tool bar from one fixed table and keeps track of which
 * commands may be used. The constructor walks the table once, hangs each item under the popup
 * opened last and fills the hashes that later calls search by number. An item has two independent
 * flags, one set by enable(), one by setAvailable(); each setter stores its flag and then lets
 * refresh() write the combined result to the Qt action. The free functions at the end reach the
 * same flags by label name, through the list of registered items.
 */
#include "examdesk/shell/Empty_Menu.h"

#include "examdesk/shell/Icons.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace edk::shell
{

namespace
{
using T = MenuEntry::Type;

// The constructor reads only number, name, caption and help of a popup, so the other fields stay
// empty.
MenuEntry popup(int n, const char* name, const char* caption, const char* help = "")
{
    return {T::Popup, n, name, caption, "", help, "", 0, ""};
}
// The parameter order is not MenuEntry's field order: help comes last here but stands before key
// in the struct. The neighbouring texts are all const char*, so a swap in the return line would
// compile and show only in the running menu.
MenuEntry item(int n, const char* name, const char* caption, const char* status,
               const char* key = "", int image = 0, const char* tip = "", const char* help = "")
{
    return {T::Item, n, name, caption, status, help, key, image, tip};
}
// The repeated number 0 does no harm, because the constructor puts separators into none of its
// hashes.
MenuEntry separator()
{
    return {T::Separator, 0, "", "", "", "", "", 0, ""};
}
} // namespace

const QList<MenuEntry>& menuTable()
{
    // The order is the structure: an item or separator belongs to the nearest popup above it, so
    // the first entry must be a popup, and a line moved across a popup line changes its menu.
    // Numbers are hash keys and must be unique among popups and items alike, or a later entry
    // would replace the earlier one. They need not run in sequence: 32031 stands between 28808 and
    // 28813.
    static const QList<MenuEntry> table = {
        popup(28751, "FILE", "&Programm", "File"),
        item(28752, "GP1ERFASSEN", "GP&1-Daten erfassen\tF5", "Gesellenprüfung 1 - Daten erfassen",
             "F5", 31, "Gesellenprüfung 1 - Erfassen der Daten"),
        item(28753, "GP2ERFASSEN", "GP&2-Daten erfassen\tF6", "Gesellenprüfung 2 - Daten erfassen",
             "F6", 42, "Gesellenprüfung 2 - Erfassen der Daten"),
        separator(),
        item(28755, "FILEEXIT", "Programm b&eenden\tALT+F4", "Dann ist alles vorbei", "Alt+F4", 4,
             "Programm-Ende", "File_Exit"),
        popup(28756, "_PRÜFLINGSDATEN", "Prüflingsdaten"),
        item(28757, "PRUEFLINGDB", "&Prüfling-Datenbank öffnen\tF7",
             "Öffnet die Datenbank der Prüflinge", "F7", 40, "Prüflinge erfassen"),
        item(28758, "AVNRWECHSEL", "Änderung der &AVNR",
             "Datenübernahme bei Wechsel der Ausbildungsvertragsnummer"),
        item(28759, "DB_TOOLS", "Datenbank-&Werkzeuge",
             "stellt einige Werkzeuge zur Datenmanipulation zur Verfügung"),
        item(28760, "PUNKTEIMPORT", "Prü&ferpunkte und Tabellen übernehmen",
             "Prüferpunkte aus ausgelagerter Datenbank übernehmen"),
        item(28761, "PLAUSIBILITAET", "&Plausibilität prüfen", "Prüft die Prüflings-Datenbank"),
        popup(28762, "_DATENBANKEN", "D&atenbanken"),
        item(28763, "REINDEX", "&Index neu", "Baut die Datenbank-Indexe neu auf"),
        item(28764, "DBFNEU", "&Neue leere Datenbank/en erstellen", "Datenbanken neu erzeugen"),
        item(28765, "REORG", "&Reorganisieren der Datenbanken",
             "Datenbanken neu aufbauen oder Daten aus älteren Versionen übernehmen"),
        separator(),
        item(28767, "SICHERN", "Daten&sicherung (DBF oder kpl. Datenpfad)",
             "Datenbanken auf anderen Datenträger oder in anderes Verzeichnis sichern"),
        item(28768, "KPLSICHIMPORT", "&Wiederherstellung (Datensicherung kpl. einspielen)",
             "Importieren eines kompl. Datenpfades"),
        separator(),
        item(28770, "DELETETEMP", "&Temporäre Dateien löschen",
             "löscht die Protokoll-Dateien im Temporär-Verzeichnis"),
        item(28771, "DATAWINDOW", "Datenbanken &bearbeiten", ""),
        item(28772, "RECHERCHE", "Recherche-B&ool-Suche", ""),
        popup(28773, "_SCHNITTSTELLEN", "&Schnittstellen"),
        item(28774, "DBFIMPORT", "&DBASE-DBF-Import-Schnittstelle", ""),
        item(28775, "CSVIMPORT", "&CSV-Import-Schnittstelle",
             "Schnittstelle zum Import von Prüflingsdaten aus Excel-Tabellen"),
        item(28776, "ESCAPEIMPORT", "&ESCAPE-Import-Schnittstelle",
             "Import-Schnittstelle aus ESCAPE-Software"),
        item(28777, "ODAVIMPORT", "&ODAV-Import-Schnittstelle",
             "Schnittstelle zum Import von Prüflingsdaten aus der ODAV-Software"),
        item(28778, "BUEIMPORT", "&xHandwerk-Import-Schnittstelle",
             "Schnittstelle zum Import der Prüflinge aus einer xHandwerk-XML-Datei"),
        separator(),
        item(28780, "CSVEXPORT", "CSV-E&xport-Schnittstelle",
             "Schnittstelle zur Datenübergabe an Institutionen", "", 0, "", "Ergebnis"),
        item(28781, "ESCAPEOUT", "ESCAPE-Ex&port-Schnittstelle",
             "Export-Schnittstelle zur ESCAPE-Software"),
        item(28782, "ODAVOUT", "OD&AV-Export-Schnittstelle",
             "Export-Schnittstelle zur ODAV-Software"),
        item(28783, "BUEOUT", "&xHandwerk-Export-Schnittstelle",
             "Export-Schnittstelle zu einer xHandwerk-Software"),
        popup(28784, "_DRUCKEN", "&Drucken"),
        item(28785, "DRUCKEN", "&Ergebnislisten", "Druckt die Prüfungsergebnisse", "", 17,
             "Ergebnisse drucken"),
        item(28786, "DRUCKNIEDERZEUG", "Niederschriften / &Zeugnisse / Tabellen",
             "Druckt Niederschriften / Zeugnisse, gibt Tabellen aus"),
        item(28787, "LAUFZETTEL", "&Laufzettel zur Prüfung",
             "Laufzettel zur manuellen Eintragung der Prüfungsergebnisse"),
        item(28788, "DRUCKTABELLE", "&Tabelle(Ergebnis) zur Prüfung",
             "Tabellen zur manuellen Eintragung von Prüfungsergebnissen"),
        item(28789, "STATISTIK", "&Prüfungs-Berichtsbogen/Statistik",
             "Listet die Ergebnisse einer Prüfung auf"),
        separator(),
        item(28791, "PLISTE", "Prüflin&gsliste", "Druckt alle Prüflingsdaten"),
        separator(),
        item(28793, "FILEPRINTERSETUP", "Drucker &Setup\tF11", "Druckereinstellungen/Optionen",
             "F11", 0, "", "File_Printer_Setup"),
        popup(28794, "_OPTIONEN", "&Optionen"),
        item(28795, "DATENPFADSCHNELL", "&Datenpfad-Schnellwahl",
             "wählt direkt einen anderen Prüfungspfad"),
        item(28796, "PFAD_IN", "&System/Pfade - Parameter\tF4",
             "Systemdaten und Pfadangaben ändern", "F4", 32, "Systemeinstellungen"),
        item(28797, "KONFIG", "&Gruppenkonfiguration\tF3",
             "Erzeugt oder ändert die Gruppendefinitionsdateien", "F3"),
        separator(),
        item(28799, "PRUEFERDB", "P&rüfer-Datenbank\tF8", "Prüfer-Datenbank aufrufen / bearbeiten",
             "F8"),
        separator(),
        item(28801, "INTERNETSETUP", "&Internet-Setup-Einstellungen",
             "Dialog zur Einstellung der Internet-Setup-Parameter"),
        item(28802, "MANUELLUPDATE", "&direkte manuelle Update-Prüfung",
             "löst eine direkte Update/Setup-Prüfung aus"),
        separator(),
        item(28804, "ZUGANG", "&Zugang Nutzer", "Vergabe von Nutzerrechten"),
        popup(28805, "HELP", "&Hilfe"),
        item(28806, "STARTHILFE", "&Starthilfe", ""),
        item(28807, "HILFEMENUE", "&Hilfe-Menü\tSTRG+F1", "Menü-Übersicht der Hilfe", "Ctrl+F1", 33,
             "Hilfe-Übersicht"),
        item(28808, "HILFEINDEX", "&Index", "Hier finden Sie Hilfe", "", 18, "Hilfe-Index",
             "Help_Index"),
        separator(),
        item(32031, "HELPABOUTDIALOG", "&Programminfo\tF12", "Programm-Version/Copyright etc.",
             "F12", 22, "Info über ...."),
        item(28813, "INTERNETURL", "Internet-Seite des Torvex-Programms", ""),
    };
    return table;
}

const QList<int>& toolBarLayout()
{
    // Read from left to right: the button of 28755, two separators in a row, the buttons of 28752
    // and 28753, one separator, and so on. Each number other than 0 must be an item of menuTable()
    // with a toolImage above 0, since that is where its action and icon come from.
    static const QList<int> layout = {28755, 0,     0, 28752, 28753, 0, 28757, 0,
                                      0,     28796, 0, 0,     0,     0, 28785, 0,
                                      0,     0,     0, 28807, 28808, 0, 0,     32031};
    return layout;
}

// The window becomes the QObject parent and so deletes this object. The menus, actions and tool
// bar are created through the window's own widgets; the hashes only point to them.
EMPTYSHELLMENU::EMPTYSHELLMENU(QMainWindow* owner) : QObject(owner)
{
    QMenuBar* bar = owner->menuBar();
    QMenu* current = nullptr;
    for (const MenuEntry& e : menuTable()) {
        switch (e.type) {
        case T::Popup:
            current = bar->addMenu(QString::fromUtf8(e.caption));
            current->setObjectName(QString::fromUtf8(e.name));
            current->menuAction()->setProperty("helpContext", QString::fromUtf8(e.help));
            // A popup gets an entry in enabled_ but none in available_. That is why refresh()
            // handles it apart and isUsable() returns false for a popup's number.
            popups_.insert(e.number, current);
            enabled_.insert(e.number, true);
            break;
        case T::Separator:
            current->addSeparator();
            break;
        case T::Item: {
            auto* a = current->addAction(QString::fromUtf8(e.caption));
            a->setObjectName(QString::fromUtf8(e.name));
            a->setStatusTip(QString::fromUtf8(e.status));
            a->setProperty("helpContext", QString::fromUtf8(e.help));
            a->setProperty("command", e.number);
            // The key after the tab in the caption is display text only; the working shortcut is
            // set here. The two may be spelled differently, as with 28807: STRG+F1 in the caption,
            // Ctrl+F1 as the key.
            if (*e.key) {
                a->setShortcut(QKeySequence(QString::fromLatin1(e.key)));
                a->setShortcutContext(Qt::WindowShortcut);
            }
            if (e.toolImage > 0) {
                a->setIcon(toolBarImage(e.toolImage));
                // Menu and tool bar share this action, so without this line the tool-bar picture
                // could also appear beside the menu text.
                a->setIconVisibleInMenu(false);
                a->setToolTip(QString::fromUtf8(e.toolTip));
            }
            const int n = e.number;
            // Menu click, key and tool-bar button all end in this one connection. The number is
            // captured by value, so the lambda does not depend on the loop variable.
            connect(a, &QAction::triggered, this, [this, n] { emit triggered(n); });
            actions_.insert(n, a);
            enabled_.insert(n, true);
            // Commands start as available; whoever has no handler for one must report it through
            // setAvailable(number, false).
            available_.insert(n, true);
            // The stored caption keeps its ampersand and the key after the tab.
            items_.append({n, a->objectName(), a->text()});
            break;
        }
        }
    }

    toolBar_ = owner->addToolBar(QStringLiteral("Symbolleiste"));
    toolBar_->setObjectName(QStringLiteral("TOOLBGP1"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Runs after the table loop because it takes finished actions out of actions_.
    for (int n : toolBarLayout()) {
        if (n == 0)
            toolBar_->addSeparator();
        else
            toolBar_->addAction(actions_.value(n));
    }

    // Has to follow the loop, since enable() ignores a number that is not yet in enabled_.
    disable(28804);
}

// Without the contains() test, operator[] would insert an entry for an unknown number, and
// isEnabled() could then return true for it.
void EMPTYSHELLMENU::enable(int number, bool on)
{
    if (!enabled_.contains(number))
        return;
    enabled_[number] = on;
    refresh(number);
}

bool EMPTYSHELLMENU::isEnabled(int number) const
{
    return enabled_.value(number, false);
}

// Popup numbers are ignored here as well, having no entry in available_. The flag set by enable()
// is left alone, so a command made available again returns to whatever the rights decided
// meanwhile.
void EMPTYSHELLMENU::setAvailable(int number, bool on)
{
    if (!available_.contains(number))
        return;
    available_[number] = on;
    refresh(number);
}

bool EMPTYSHELLMENU::isAvailable(int number) const
{
    return available_.value(number, false);
}

bool EMPTYSHELLMENU::isUsable(int number) const
{
    return isEnabled(number) && isAvailable(number);
}

// Popups are looked up first and follow their enabled flag alone. An item needs both flags:
// enabled but not available stays grey, and so does available but not enabled.
void EMPTYSHELLMENU::refresh(int number)
{
    if (QMenu* m = popups_.value(number)) {
        m->menuAction()->setEnabled(enabled_.value(number));
        return;
    }
    if (QAction* a = actions_.value(number))
        a->setEnabled(isUsable(number));
}

// Only the popups' own flags change; an item greyed before, such as 28804, is still grey
// afterwards. enable() writes to enabled_ and not to popups_, so the iterator stays valid.
void EMPTYSHELLMENU::ENABLEALL()
{
    for (auto it = popups_.cbegin(); it != popups_.cend(); ++it)
        enable(it.key(), true);
}

// Items keep their flags, so isUsable() can still be true for an item under a greyed popup.
void EMPTYSHELLMENU::DISABLEALL()
{
    for (auto it = popups_.cbegin(); it != popups_.cend(); ++it)
        enable(it.key(), false);
}

// The comparison is exact, including case. Popup names are not found, because ITEMS() holds items
// only.
int MENUGETID(const EMPTYSHELLMENU& menu, const QString& name)
{
    for (const auto& it : menu.ITEMS())
        if (it.name == name)
            return it.number;
    return 0;
}

void MENUENABLEALL(EMPTYSHELLMENU& menu, bool enable, const QStringList& names,
                   const QStringList& exceptions)
{
    // With names given, the exceptions are not looked at. An empty list means every item rather
    // than none, so a caller that computes its list must handle the empty case itself.
    if (!names.isEmpty()) {
        for (const QString& name : names)
            if (const int n = MENUGETID(menu, name); n != 0)
                menu.enable(n, enable);
        return;
    }
    for (const auto& it : menu.ITEMS()) {
        if (exceptions.contains(it.name))
            continue;
        if (it.number != 0)
            menu.enable(it.number, enable);
    }
}

} // namespace edk::shell
