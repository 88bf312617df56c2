// The user rights on the main menu. A rights text grants one right per position 1 to 4, and only
// an upper-case "J" grants: 1 administrator (every command), 2 capture and lists, 3 candidate
// database, 4 backup. RECHTE applies the current rights to the menu; HAUPTMENUE locks the menu
// down to the commands every user keeps (while a capture window or the index rebuild runs) and
// releases it again.
//
// Greying the menu is not the protection: every command that writes or deletes calls
// requireRight() itself, so a command reached another way is still refused.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::shell
{

class EMPTYSHELLMENU;
class STANDARDSHELLWINDOW;

enum class Right { Administrator = 1, Capture = 2, Candidates = 3, Backup = 4 };

// True when position `right` of the rights text is an upper-case "J".
bool hasRight(const QString& rights, Right right);

// Label names of the commands every user keeps, in order.
const QStringList& keptCommandNames();
// Command numbers each of the positions 2 to 4 gives back, in order.
const QList<int>& commandsOfRight(Right right);

// True when the rights text lets the user run the command: administrators everything, the kept
// commands for everyone, the commands of positions 2 to 4 for those who hold the position.
bool commandGranted(const QString& rights, int command);
// True when the user holds the right itself or the administrator right.
bool rightGranted(const QString& rights, Right right);

// Checks inside a command: when `rights` do not grant it, an error box (through the message
// boxes of `context`) tells the user and the result is false.
bool requireRight(edk::RunContext& context, QWidget* owner, const QString& rights, int command);
bool requireRight(edk::RunContext& context, QWidget* owner, const QString& rights, Right right);
// The same with the rights of the run `context` (RECHTESTRING).
bool requireRight(edk::RunContext& context, QWidget* owner, int command);
bool requireRight(edk::RunContext& context, QWidget* owner, Right right);

// The rules on a menu, with the rights text and whether the print program exists.
void applyRights(EMPTYSHELLMENU& menu, const QString& rights, bool printProgramPresent);
void lockMenu(EMPTYSHELLMENU& menu, const QString& rights, bool release, bool printProgramPresent);

// RECHTE and HAUPTMENUE on the main window, with the rights of the run.
void RECHTE(STANDARDSHELLWINDOW& shell);
void HAUPTMENUE(STANDARDSHELLWINDOW& shell, bool release);

} // namespace edk::shell
