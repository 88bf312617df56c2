// EMPTYSHELLMENU: the main window's menu bar with its seven popups, the tool bar and the
// keyboard accelerators. Every command carries its number, the name of the main-window method it
// calls, its caption (with the key shown after a tab), its status-bar text and its help context.
//
// Enablement has two layers: "enabled" is what the rights and the menu lock decide (by command
// number, the state RECHTE/HAUPTMENUE read and write), "available" says whether the command's
// handler exists yet. The menu item, its key and its tool-bar button are usable only when both
// hold. Tool-bar buttons share the menu item's action, so they always follow the menu.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace edk::shell
{

// One line of the menu table.
struct MenuEntry {
    enum class Type { Popup, Item, Separator };
    Type type;
    int number;          // command number (popups: their own number); 0 for separators
    const char* name;    // label name: the method the item calls (popups: their own name)
    const char* caption; // menu text, "\t" before the key shown at the right edge
    const char* status;  // status-bar text ("" = none)
    const char* help;    // help context ("" = none)
    const char* key;     // accelerator as QKeySequence text ("" = none)
    int toolImage;       // image number in the tool-bar strip (0 = no button)
    const char* toolTip; // tip of the tool-bar button
};

// The whole menu in order, and the tool bar's layout (command number, 0 = separator).
const QList<MenuEntry>& menuTable();
const QList<int>& toolBarLayout();

class EMPTYSHELLMENU : public QObject
{
    Q_OBJECT
  public:
    // Builds menu bar, tool bar and keys into the window. "&Zugang Nutzer" starts greyed.
    explicit EMPTYSHELLMENU(QMainWindow* owner);

    struct Item {
        int number;
        QString name; // label name (method)
        QString caption;
    };
    // The registered command items in menu order (popups and separators are not among them).
    const QList<Item>& ITEMS() const { return items_; }

    // Enables or greys a command or a whole popup by its number; unknown numbers change nothing.
    void enable(int number, bool on = true);
    void disable(int number) { enable(number, false); }
    // The rights/lock state of a command or popup (false for unknown numbers).
    bool isEnabled(int number) const;
    // Whether the command's handler exists; an unavailable command stays grey.
    void setAvailable(int number, bool on);
    bool isAvailable(int number) const;
    // True when the user can use the command now (enabled and available).
    bool isUsable(int number) const;

    // Enables or greys the seven popups of the bar as a whole.
    void ENABLEALL();
    void DISABLEALL();

    QAction* action(int number) const { return actions_.value(number); }
    QMenu* popup(int number) const { return popups_.value(number); }
    QToolBar* toolBar() const { return toolBar_; }

  signals:
    // A command was chosen (menu, key or tool-bar button).
    void triggered(int number);

  private:
    void refresh(int number);

    QList<Item> items_;
    QHash<int, QAction*> actions_;
    QHash<int, QMenu*> popups_;
    QHash<int, bool> enabled_;
    QHash<int, bool> available_;
    QToolBar* toolBar_ = nullptr;
};

// MENUGETID: the number of the first registered item whose label name equals `name`; 0 if none.
int MENUGETID(const EMPTYSHELLMENU& menu, const QString& name);

// MENUENABLEALL: with `names` given, enables/greys those items (unknown names are skipped);
// without, every registered item except those whose label name is in `exceptions`.
void MENUENABLEALL(EMPTYSHELLMENU& menu, bool enable = true, const QStringList& names = {},
                   const QStringList& exceptions = {});

} // namespace edk::shell
