// The login of examdesk: at start-up when the setting `PWStart` is on, and before the commands
// that ask for one (table editor, group configuration, research); and the user-administration
// command of the menu.
//
// Rules kept here:
// - rights come only from a successful password check: with `PWStart` on, a missing user table,
//   one without users or one whose first administrator has no password never lets the program
//   start; the user administration opens to create the first administrator (with a password),
//   then the login follows; if that is not done, the program ends;
// - a user table of the data path that holds a usable first administrator asks for the login at
//   every start, whatever the user's own `PWStart` says;
// - a data path that the machine's installation values name as protected (zugang::
//   protectedDataPath) asks for the login at every start too, and without a readable user table
//   holding a usable first administrator it refuses the start with a box naming the file: removing
//   the file never switches the protection off, nor opens the first set-up to whoever starts;
// - a user table that exists but cannot be read (another workstation holds it) is never taken
//   as one without an administrator: the start and the administration are refused with a box;
// - a command's login is followed by the check of the right that command needs; a user without
//   it is refused with the box "Zugriffsrechte";
// - the user administration is refused to anybody without the administrator right, however it
//   is reached, except to create the first administrator of a table that has none.
//
// The user table is ZUGANG.DBF in the data path of the run (setting UserPath); its records are
// kept by Login_Benutzer.h. Every dialog runs through the message-box layer of the run context.
#pragma once

class QWidget;

namespace edk
{
class RunContext;
}

namespace edk::shell
{

class STANDARDSHELLWINDOW;

// The login of the start-up; call it after the settings are read and the main window is created
// (hidden), before the other start checks. Does nothing and returns true while `PWStart` is off
// and the data path has no user table with a usable first administrator. Otherwise the rights
// of the run (RECHTESTRING) are emptied first and then set by the login.
// Returns false when the program must end: the login was cancelled, or no first administrator
// with a password exists and none was created. The main window then closes without its
// questions.
bool loginAtStart(STANDARDSHELLWINDOW& shell);

// The login before command `command` (28771, 28772, 28797): shows the login dialog and returns
// true when a user logged in and holds the right the command needs. A cancelled login returns
// false silently; a user without the right is told and refused. The login replaces the rights
// of the run, as every login does; the menu follows them at its next release.
bool loginForCommand(STANDARDSHELLWINDOW& shell, int command);

// Menu command 28804 "&Zugang Nutzer": opens the user administration for a user with the
// administrator right, and for anybody while the user table has no usable first administrator
// (so that one can be created); refuses everybody else with the box "Zugriffsrechte".
void ZUGANG(STANDARDSHELLWINDOW& shell);

// Opens the user administration without a rights check when the user table was read and has no
// usable first administrator (missing, empty, or record 1 without a password), so that one can
// be created; refused with the rights box otherwise, unless the run holds the administrator
// right; refused with the box of a table in use when the table cannot be read.
void openUserAdministration(edk::RunContext& context, QWidget* owner);

} // namespace edk::shell
